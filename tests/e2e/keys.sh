#!/usr/bin/env bash
# Sends real keys through tmux to the key demo and checks the key codes it reads: cursor
# and function keys with modifiers, Alt+letter and a lone Esc. Exits 77 (skipped) when
# tmux is missing.
set -u
demo="$1"
sock="mervo-keys-$$-$RANDOM"
pane=e2e
. "$(dirname "$0")/tmux_lib.sh"

t -f /dev/null new-session -d -s e2e -x 80 -y 50 \
  "env TERM=xterm-256color sh -c '\"$demo\"; echo DEMO-ENDED; exec sleep 60'" \
  || fail "tmux did not start"
# tmux passes keys on in its own forms; extended keys would turn them into CSI u.
t set-option -g extended-keys off
t set-option -s escape-time 0
wait_for "^ready" -E || fail "the demo did not start"

# tmux key name and the key code expected for it.
cases=(
  "Up -72" "Down -80" "Left -75" "Right -77" "Home -71" "End -79" "PPage -73" "NPage -81"
  "IC -82" "DC -83" "F1 -59" "F5 -63" "F10 -68" "F11 -133" "F12 -134"
  "S-F5 -88" "C-F2 -95" "M-F3 -106" "S-F12 -136" "C-Up -141" "C-End -117" "C-PPage -132"
  "C-NPage -118" "M-x -45" "M-a -30" "Escape 27" "BTab -15" "Enter 13" "Tab 9" "BSpace 8"
  "a 97" "C-a 1"
)
n=0
for c in "${cases[@]}"; do
  key="${c% *}"
  want="${c#* }"
  n=$((n + 1))
  t send-keys -t e2e "$key"
  # One key at a time: the next is sent once this one has been read, so a lone Esc is
  # never taken for the start of the next key's sequence.
  wait_for "^$n: key " -E || fail "no code for $key"
  got="$(t capture-pane -p -t e2e | sed -n "s/^$n: key //p")"
  [ "$got" = "$want" ] || fail "$key gave $got, expected $want"
done

t send-keys -t e2e q
wait_for "DEMO-ENDED" || fail "the demo did not end"
echo "PASS ($n keys)"
exit 0
