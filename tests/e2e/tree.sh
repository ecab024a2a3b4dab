#!/bin/bash
# Drives a MERVO program in a private tmux server: the main menu's Directory Tree, a move to
# a directory, Enter, and that directory's files listed; the drive is left untouched.
set -u
prog="$1"
sock="mervo-tree-$$-$RANDOM"
pane=tr
. "$(dirname "$0")/tmux_lib.sh"

mkdir -p "$work/disk/DOCS" "$work/disk/SRC/LIB" "$work/home"
use_prog_copy
echo hello > "$work/disk/README.TXT"
echo note > "$work/disk/DOCS/NOTE.TXT"
echo code > "$work/disk/SRC/MAIN.C"

start_shell 80 25
run_prog
# Without a profile the start-up warning waits for a key on the shell's screen.
pass_warning_and_logo "README"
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
exit_from_root
exit 0
