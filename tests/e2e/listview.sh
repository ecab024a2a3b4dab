#!/bin/bash
# Drives a MERVO program (either build) in a private tmux server on a fixture directory
# mapped as C:.
set -u
prog="$1"
sock="mervo-lv-$$-$RANDOM"
pane=lv
. "$(dirname "$0")/tmux_lib.sh"

work=$(mktemp -d)
cleanup() { t kill-server >/dev/null 2>&1; rm -rf "$work" 2>/dev/null; }
trap cleanup EXIT

mkdir -p "$work/disk/SUBDIR" "$work/home"
# A copy of the program beside no shipped profile: this run is the one without any profile.
mkdir -p "$work/bin" && cp "$prog" "$work/bin/" && prog="$work/bin/$(basename "$prog")"
echo hello > "$work/disk/README.TXT"
echo inner > "$work/disk/SUBDIR/INNER.TXT"
for i in 01 02 03 04 05; do echo "$i" > "$work/disk/FILE$i.DAT"; done


t -f /dev/null new-session -d -s lv -x 80 -y 25 \
    "env -i PATH=/usr/bin:/bin TERM=xterm-256color HOME=$work/home XDG_CONFIG_HOME=$work/home \
     MERVO_DRIVES='C=$work/disk' COMSPEC=/bin/sh bash --norc --noprofile"
t set-option -t lv remain-on-exit on >/dev/null
t send-keys -t lv "cd '$work/disk' && echo SHELL-READY" Enter
expect_screen "SHELL-READY"
t send-keys -t lv "'$prog'; echo EXIT-CODE=\$?" Enter
# Without a profile the start-up warning waits for a key on the shell's screen.
expect_screen "MERVO.PRO not found!"
t send-keys -t lv Space
expect_screen "Press any key to continue"
t send-keys -t lv Space
expect_screen "README"
expect_screen "LVL  0"
expect_screen "SUBDIR"
# Walk down until the cursor entry (its index is on the status line) is SUBDIR.
for step in $(seq 1 8); do
    row=$(t capture-pane -p -t lv | head -1 | sed -n 's/.* \([0-9]\+\) OF .*/\1/p')
    name=$(t capture-pane -p -t lv | sed -n "$((row + 1))p")
    case "$name" in SUBDIR*) break ;; esac
    t send-keys -t lv Down
    expect_screen " $((row + 1)) OF "
done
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
t send-keys -t lv Escape
expect_screen "Exit"
t send-keys -t lv Enter
expect_screen "EXIT-CODE=0"
screen=$(t capture-pane -p -t lv)
echo "$screen" | grep -q "SHELL-READY" || fail "the shell's screen was not restored"
exit 0
