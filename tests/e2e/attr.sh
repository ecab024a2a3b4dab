#!/bin/bash
# Sets the read-only attribute of a file through the attribute dialog (Alt+A) with a real
# MERVO program (either build) in a private tmux server: the row's attribute column shows
# it and the owner may no longer write the file; the other file keeps its mode.
set -u
prog="$1"
sock="mervo-attr-$$-$RANDOM"
pane=attr
. "$(dirname "$0")/tmux_lib.sh"

work=$(mktemp -d)
cleanup() { t kill-server >/dev/null 2>&1; chmod -R u+w "$work" 2>/dev/null; rm -rf "$work" 2>/dev/null; }
trap cleanup EXIT

mkdir -p "$work/disk" "$work/home"
echo "alpha data" > "$work/disk/ALPHA.TXT"
echo "bravo data" > "$work/disk/BRAVO.TXT"
chmod 0644 "$work/disk/ALPHA.TXT" "$work/disk/BRAVO.TXT"

# The attribute column (the last word) of a file's row.
attr_of() { t capture-pane -p -t attr | grep "^$1" | head -1 | sed 's/ *$//' | awk '{print $NF}'; }

t -f /dev/null new-session -d -s attr -x 100 -y 25 \
    "env -i PATH=/usr/bin:/bin TERM=xterm-256color HOME=$work/home XDG_CONFIG_HOME=$work/home \
     MERVO_DRIVES='C=$work/disk' COMSPEC=/bin/sh bash --norc --noprofile"
t set-option -t attr remain-on-exit on >/dev/null
t set-option -s escape-time 0
t send-keys -t attr "cd '$work/disk' && echo SHELL-READY" Enter
expect_screen "SHELL-READY"
t send-keys -t attr "'$prog'; echo EXIT-CODE=\$?" Enter
expect_screen "MERVO.PRO not found!"
t send-keys -t attr Space
expect_screen "Press any key to continue"
t send-keys -t attr Space
expect_screen "BRAVO"

before=$(attr_of ALPHA)
case "$before" in r*) fail "ALPHA shows read-only before the change: $before" ;; esac
[ -n "$before" ] || fail "no row of ALPHA"

# The cursor starts on the first row, ALPHA's. Alt+A, Read/only by its letter, Change.
t send-keys -t attr M-a
expect_screen "Change ALPHA.TXT Attributes"
t send-keys -t attr r
t send-keys -t attr c
deadline=$((SECONDS + 20))
until [ "$(attr_of ALPHA)" = "r${before:1}" ]; do
  [ $SECONDS -lt $deadline ] || fail "the attribute column of ALPHA did not change (was $before)"
  sleep 0.1
done
[ "$(stat -c %A "$work/disk/ALPHA.TXT" | cut -c3)" = "-" ] || fail "ALPHA is still writable by its owner"
[ "$(stat -c %A "$work/disk/BRAVO.TXT" | cut -c3)" = "w" ] || fail "BRAVO lost its write bit"
[ "$(attr_of BRAVO)" = "$before" ] || fail "BRAVO shows $(attr_of BRAVO)"

t send-keys -t attr Escape
expect_screen "Exit"
t send-keys -t attr Enter
expect_screen "EXIT-CODE=0"
echo "PASS"
exit 0
