#!/bin/bash
# An archive walked in the real program (either build) in a private tmux server: /EXP typed
# into the row of a ZIP lists its members with the archive's name on the status line,
# Enter opens a subdirectory of it, Esc goes back up, and Esc at the top returns to the
# directory with the cursor on the archive.
set -u
prog="$1"
zip="$2"
sock="mervo-arc-$$-$RANDOM"
pane=arc
. "$(dirname "$0")/tmux_lib.sh"

work=$(mktemp -d)
cleanup() { t kill-server >/dev/null 2>&1; rm -rf "$work" 2>/dev/null; }
trap cleanup EXIT

mkdir -p "$work/disk" "$work/home"
# A profile in the current directory: the start needs no warning to be answered.
echo "; the test's profile" > "$work/disk/MERVO.PRO"
cp "$zip" "$work/disk/TEST.ZIP"
for i in 01 02 03; do echo "$i" > "$work/disk/FILE$i.DAT"; done

# The name of the cursor entry: the status line gives its index.
cursor_name() {
    local row
    row=$(t capture-pane -p -t "$pane" | head -1 | sed -n 's/.* \([0-9]\+\) OF .*/\1/p')
    t capture-pane -p -t "$pane" | sed -n "$((row + 1))p"
}
# Moves the cursor down until its row starts with $1.
cursor_to() {
    for step in $(seq 1 10); do
        case "$(cursor_name)" in "$1"*) return 0 ;; esac
        t send-keys -t "$pane" Down
        sleep 0.1
    done
    fail "no row starts with $1"
}

t -f /dev/null new-session -d -s "$pane" -x 80 -y 25 \
    "env -i PATH=/usr/bin:/bin TERM=xterm-256color HOME=$work/home XDG_CONFIG_HOME=$work/home \
     MERVO_DRIVES='C=$work/disk' COMSPEC=/bin/sh bash --norc --noprofile"
t set-option -t "$pane" remain-on-exit on >/dev/null
t send-keys -t "$pane" "cd '$work/disk' && echo SHELL-READY" Enter
expect_screen "SHELL-READY"
t send-keys -t "$pane" "'$prog'; echo EXIT-CODE=\$?" Enter
expect_screen "Press any key to continue"
t send-keys -t "$pane" Space
expect_screen "FILE01"
cursor_to "TEST"
t send-keys -t "$pane" "/EXP" Enter
expect_screen "README"
expect_screen "Docs"
expect_screen "^. LVL  0 . TEST.ZIP" -E
cursor_to "src"
t send-keys -t "$pane" Enter
expect_screen "main"
expect_screen "lib"
t send-keys -t "$pane" Escape
expect_screen "Docs"
t send-keys -t "$pane" Escape
expect_screen "FILE01"
t capture-pane -p -t "$pane" | head -1 | grep -q "TEST.ZIP" &&
    fail "the archive's name stayed on the status line"
case "$(cursor_name)" in TEST*) ;; *) fail "the cursor is not on the archive" ;; esac
t send-keys -t "$pane" Escape
expect_screen "Exit"
t send-keys -t "$pane" Enter
expect_screen "EXIT-CODE=0"
exit 0
