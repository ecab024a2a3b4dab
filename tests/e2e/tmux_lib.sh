# Shared helpers of the tmux-driven tests: a private tmux server, polling its pane, and
# failing with the screen shown. Set `sock` (the server's name) and `pane` (the session)
# before sourcing; a script that sources this without tmux installed exits 77 (skipped).
command -v tmux >/dev/null 2>&1 || exit 77

t() { tmux -L "$sock" "$@"; }
fail() { echo "FAIL: $*"; echo "--- screen"; t capture-pane -p -t "$pane" 2>/dev/null; exit 1; }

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
