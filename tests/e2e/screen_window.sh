#!/usr/bin/env bash
# Runs the screen demo in a detached tmux session of 80x25 and checks the box characters,
# the title, the shadow's colour and that the shell's screen comes back after the program.
# Exits 77 (skipped) when tmux is missing.
set -u
demo="$1"
sock="mervo-screen-$$-$RANDOM"
pane=e2e
. "$(dirname "$0")/tmux_lib.sh"

t -f /dev/null new-session -d -s e2e -x 80 -y 25 \
  "env TERM=xterm-256color COLORTERM=truecolor sh -c 'echo SHELL-BEFORE; \"$demo\"; echo SHELL-AFTER; exec sleep 60'" \
  || fail "tmux did not start"
wait_for "Shadowed pop-up" || fail "the window never appeared"
screen="$(t capture-pane -p -t e2e)"
rows() { printf '%s\n' "$screen" | sed -n "$1p"; }
# The frame is rows 6-13, columns 21-50 (1-based); popup_open moves its border in.
rows 7 | grep -qF "╔ Demo ═" || fail "top border with title missing"
rows 8 | grep -qF "║Shadowed pop-up" || fail "window text missing"
rows 12 | grep -qF "╚════" || fail "bottom border missing"
rows 14 | grep -qF "░░░░" || fail "the cells under the shadow are not kept"
# The shadow: the VGA dark grey (85,85,85) on black, right of and under the window.
colours="$(t capture-pane -p -e -t e2e | sed -n 14p)"
printf '%s' "$colours" | grep -qE '38;2;85;85;85|38:2::85:85:85' || fail "no shadow colour under the window"
printf '%s' "$(t capture-pane -p -e -t e2e | sed -n 5p)" | grep -qE '38;2;85;85;85' && fail "shadow above the window"

t send-keys -t e2e q
wait_for "SHELL-AFTER" || fail "the program did not end"
after="$(t capture-pane -p -t e2e)"
printf '%s\n' "$after" | grep -qF "SHELL-BEFORE" || fail "the shell screen was not restored"
printf '%s\n' "$after" | grep -qE '[╔═║░]' && fail "the program's screen was left behind"
echo "PASS"
exit 0
