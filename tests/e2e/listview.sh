#!/bin/bash
# Drives a MERVO program (either build) in a private tmux server on a fixture directory
# mapped as C:.
set -u
prog="$1"
sock="mervo-lv-$$-$RANDOM"
pane=lv
. "$(dirname "$0")/tmux_lib.sh"

mkdir -p "$work/disk/SUBDIR" "$work/home"
use_prog_copy
echo hello > "$work/disk/README.TXT"
echo inner > "$work/disk/SUBDIR/INNER.TXT"
for i in 01 02 03 04 05; do echo "$i" > "$work/disk/FILE$i.DAT"; done

start_shell 80 25
run_prog
# Without a profile the start-up warning waits for a key on the shell's screen.
pass_warning_and_logo "README"
expect_screen "LVL  0"
expect_screen "SUBDIR"
cursor_to SUBDIR
t send-keys -t lv Enter
expect_screen "INNER"
expect_screen "LVL  1"
t send-keys -t lv Escape
expect_screen "README"
t resize-window -t lv -x 100 -y 30
# The status line is laid out again across the wider window.
deadline=$((SECONDS + 15))
until [ "$(t capture-pane -p -t lv | head -1 | sed 's/ *$//' | wc -m)" -ge 100 ]; do
    [ $SECONDS -lt $deadline ] || fail "the list did not follow the resize"
    sleep 0.1
done
expect_screen "README"
exit_from_root
screen=$(t capture-pane -p -t lv)
echo "$screen" | grep -q "SHELL-READY" || fail "the shell's screen was not restored"
exit 0
