#!/bin/bash
# Drives a MERVO program in a private tmux server: the main menu's Directory Tree, a move to
# a directory, Enter, and that directory's files listed; the drive is left untouched.
set -u
prog="$1"
sock="mervo-tree-$$-$RANDOM"
pane=tr
. "$(dirname "$0")/tmux_lib.sh"

work=$(mktemp -d)
cleanup() { t kill-server >/dev/null 2>&1; rm -rf "$work" 2>/dev/null; }
trap cleanup EXIT

mkdir -p "$work/disk/DOCS" "$work/disk/SRC/LIB" "$work/home"
echo hello > "$work/disk/README.TXT"
echo note > "$work/disk/DOCS/NOTE.TXT"
echo code > "$work/disk/SRC/MAIN.C"

t -f /dev/null new-session -d -s tr -x 80 -y 25 \
    "env -i PATH=/usr/bin:/bin TERM=xterm-256color HOME=$work/home XDG_CONFIG_HOME=$work/home \
     MERVO_DRIVES='C=$work/disk' COMSPEC=/bin/sh bash --norc --noprofile"
t set-option -t tr remain-on-exit on >/dev/null
t send-keys -t tr "cd '$work/disk' && echo SHELL-READY" Enter
expect_screen "SHELL-READY"
t send-keys -t tr "'$prog'; echo EXIT-CODE=\$?" Enter
# Without a profile the start-up warning waits for a key on the shell's screen.
expect_screen "MERVO.PRO not found!"
t send-keys -t tr Space
expect_screen "Press any key to continue"
t send-keys -t tr Space
expect_screen "README"
# Esc at the root opens the main menu; T is the hot key of "Directory Tree".
t send-keys -t tr Escape
expect_screen "Directory Tree"
t send-keys -t tr t
expect_screen "Esc to Quit"
expect_screen "(L)og (M)kdir (R)mdir"
expect_screen "SRC"
# The bar starts on the root: one step down is DOCS.
t send-keys -t tr Down
t send-keys -t tr Enter
expect_screen "NOTE"
expect_screen "LVL  1"
screen=$(t capture-pane -p -t tr)
echo "$screen" | grep -q "Esc to Quit" && fail "the tree window stayed open"
# Nothing was written into the drive; the tree log is in the cache directory.
[ -z "$(find "$work/disk" -name 'MERVO*')" ] || fail "a file was written into the drive"
t send-keys -t tr Escape
expect_screen "README"
t send-keys -t tr Escape
expect_screen "Exit"
t send-keys -t tr Enter
expect_screen "EXIT-CODE=0"
exit 0
