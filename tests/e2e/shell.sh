#!/bin/bash
# Drives a MERVO program in a private tmux server: the main menu's OS/2 Shell, a file made
# in the shell, exit, and the list back with the new file in it; then the command window
# with a command's output under its prompt.
set -u
prog="$1"
sock="mervo-shell-$$-$RANDOM"
pane=sh
. "$(dirname "$0")/tmux_lib.sh"

work=$(mktemp -d)
cleanup() { t kill-server >/dev/null 2>&1; rm -rf "$work" 2>/dev/null; }
trap cleanup EXIT

mkdir -p "$work/disk" "$work/home/mervo"
echo "; settings of the test" > "$work/home/mervo/MERVO.PRO"
echo readme > "$work/disk/README.TXT"

t -f /dev/null new-session -d -s sh -x 80 -y 25 \
    "env -i PATH=/usr/bin:/bin TERM=xterm-256color HOME=$work/home XDG_CONFIG_HOME=$work/home \
     MERVO_DRIVES='C=$work/disk;D=$work/home' COMSPEC=/bin/sh PS1='SH-PROMPT\$ ' \
     bash --norc --noprofile"
t set-option -t sh remain-on-exit on >/dev/null
t send-keys -t sh "cd '$work/disk' && echo SHELL-READY" Enter
expect_screen "SHELL-READY"
t send-keys -t sh "'$prog'; echo EXIT-CODE=\$?" Enter
expect_screen "Press any key to continue"
t send-keys -t sh Space
expect_screen "README"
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
t send-keys -t sh Escape
expect_screen "Exit"
t send-keys -t sh Enter
expect_screen "EXIT-CODE=0"
exit 0
