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

mkdir -p "$work/disk" "$work/home"
# A profile in the current directory: the start needs no warning to be answered.
echo "; the test's profile" > "$work/disk/MERVO.PRO"
cp "$zip" "$work/disk/TEST.ZIP"
for i in 01 02 03; do echo "$i" > "$work/disk/FILE$i.DAT"; done

start_shell 80 25
run_prog
pass_logo "FILE01"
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
exit_from_root
exit 0
