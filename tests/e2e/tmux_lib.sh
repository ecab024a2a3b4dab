# Shared helpers of the tmux-driven tests: a private tmux server with a scratch directory,
# a clean shell to start the program from, polling its pane, and failing with the screen
# shown. Set `sock` (the server's name) and `pane` (the session) before sourcing; a script
# that sources this without tmux installed exits 77 (skipped).
command -v tmux >/dev/null 2>&1 || exit 77

t() { tmux -L "$sock" "$@"; }
fail() { echo "FAIL: $*"; echo "--- screen"; t capture-pane -p -t "$pane" 2>/dev/null; exit 1; }

# Every run has a scratch directory `work`, removed with the server when the script ends
# (write permission a test took away is given back first, so that all of it goes).
work=$(mktemp -d) || exit 1
cleanup() { t kill-server >/dev/null 2>&1; chmod -R u+w "$work" 2>/dev/null; rm -rf "$work" 2>/dev/null; }
trap cleanup EXIT

# Polls the pane until a line matches (grep -F by default, or the grep mode given as $2,
# e.g. -E), for at most 15 seconds. Returns 1 when it never does.
wait_for() {
  local text="$1" mode="${2:--F}" deadline=$((SECONDS + 15))
  while [ $SECONDS -lt $deadline ]; do
    t capture-pane -p -t "$pane" 2>/dev/null | grep -q "$mode" -- "$text" && return 0
    sleep 0.05
  done
  return 1
}

# wait_for, failing the test when the text never shows.
expect_screen() { wait_for "$@" || fail "\"$1\" did not show"; }

# Runs the program from a copy in $work/bin, beside no shipped profile, so that only the
# profiles the test makes are found: `prog` names the copy afterwards.
use_prog_copy() {
  mkdir -p "$work/bin" && cp "$prog" "$work/bin/" && prog="$work/bin/$(basename "$prog")" ||
    fail "the program could not be copied"
}

# Starts the session `pane` of COLS x ROWS ($1, $2) with a bash of nothing but the
# environment below, in $work/disk, and waits for its prompt. Each further NAME=VALUE
# replaces the variable of that name or adds it; a -NAME leaves the variable out.
start_shell() {
  local cols="$1" rows="$2" arg name i
  shift 2
  local -a vars=("PATH=/usr/bin:/bin" "TERM=xterm-256color" "HOME=$work/home"
                 "XDG_CONFIG_HOME=$work/home" "MERVO_DRIVES=C=$work/disk" "COMSPEC=/bin/sh")
  for arg in "$@"; do
    name="${arg#-}"
    name="${name%%=*}"
    for i in "${!vars[@]}"; do
      [ "${vars[i]%%=*}" = "$name" ] && unset 'vars[i]'
    done
    [ "${arg#-}" = "$arg" ] && vars+=("$arg")
  done
  t -f /dev/null new-session -d -s "$pane" -x "$cols" -y "$rows" \
      "env -i $(printf '%q ' "${vars[@]}")bash --norc --noprofile" || fail "tmux did not start"
  t set-option -t "$pane" remain-on-exit on >/dev/null
  t send-keys -t "$pane" "cd '$work/disk' && echo SHELL-READY" Enter
  expect_screen "SHELL-READY"
}

# Runs `prog` at the shell's prompt with the arguments given (already quoted for the
# shell); the shell prints EXIT-CODE=n when it ends.
run_prog() { t send-keys -t "$pane" "'$prog'${*:+ $*}; echo EXIT-CODE=\$?" Enter; }

# Takes the program past its logo with a key, and waits for $1 in the list.
pass_logo() {
  expect_screen "Press any key to continue"
  t send-keys -t "$pane" Space
  expect_screen "$1"
}

# The same for a run without a profile, whose warning waits for a key first.
pass_warning_and_logo() {
  expect_screen "MERVO.PRO not found!"
  t send-keys -t "$pane" Space
  pass_logo "$1"
}

# At the root of the list: Esc opens the main menu on Exit, and Enter ends the program
# with code 0.
exit_from_root() {
  t send-keys -t "$pane" Escape
  expect_screen "Exit"
  t send-keys -t "$pane" Enter
  expect_screen "EXIT-CODE=0"
}

# The index of the cursor entry, as the status line gives it.
cursor_index() { t capture-pane -p -t "$pane" | head -1 | sed -n 's/.* \([0-9]\+\) OF .*/\1/p'; }

# The row of the cursor entry (the first page of a list).
cursor_name() { t capture-pane -p -t "$pane" | sed -n "$(($(cursor_index) + 1))p"; }

# Moves the cursor down, one entry at a time, until its row starts with $1 (at most 12).
cursor_to() {
  local step index
  for step in $(seq 1 12); do
    index=$(cursor_index)
    case "$(cursor_name)" in "$1"*) return 0 ;; esac
    t send-keys -t "$pane" Down
    expect_screen " $((index + 1)) OF "
  done
  fail "the cursor never reached $1"
}
