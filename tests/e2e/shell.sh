#!/bin/bash
# Drives a MERVO program in a private tmux server: the main menu's OS/2 Shell, a file made
# in the shell, exit, and the list back with the new file in it; then the command window
# with a command's output under its prompt.
set -u
prog="$1"
sock="mervo-shell-$$-$RANDOM"
pane=sh
. "$(dirname "$0")/tmux_lib.sh"

mkdir -p "$work/disk" "$work/home/mervo"
echo "; settings of the test" > "$work/home/mervo/MERVO.PRO"
echo readme > "$work/disk/README.TXT"

start_shell 80 25 "MERVO_DRIVES=C=$work/disk;D=$work/home" 'PS1=SH-PROMPT$ '
run_prog
pass_logo "README"
# Esc at the root opens the main menu on Exit; the shell is the item above it.
t send-keys -t sh Escape
expect_screen "OS/2 Shell"
t send-keys -t sh Up Enter
expect_screen "Enter 'Exit' to return to MERVO"
expect_screen "SH-PROMPT"
t send-keys -t sh -l 'echo hi > shell.txt'
t send-keys -t sh Enter
t send-keys -t sh -l 'exit'
t send-keys -t sh Enter
# The list is back, read again, with the file the shell made.
expect_screen "README"
expect_screen "[Ss][Hh][Ee][Ll][Ll](\.| +)[Tt][Xx][Tt]" -E
[ "$(cat "$work/disk/shell.txt" 2>/dev/null)" = hi ] || fail "shell.txt was not written"
t capture-pane -p -t sh | grep -q "SH-PROMPT" && fail "the shell's screen still shows"
# The command window: its prompt at the top, a command's output below it, Esc back.
t send-keys -t sh -l '/EXE'
t send-keys -t sh Enter
expect_screen "Press ESC to return to MERVO"
t send-keys -t sh -l 'echo window-out-$((6*7))'
t send-keys -t sh Enter
expect_screen "^window-out-42" -E
t capture-pane -p -t sh | head -1 | grep -q "OS/2 Commands" || fail "the window's top line is gone"
t send-keys -t sh Escape
expect_screen "README"
t capture-pane -p -t sh | grep -q "window-out" && fail "the command's output still shows over the list"
exit_from_root
exit 0
