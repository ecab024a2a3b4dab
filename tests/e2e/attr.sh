#!/bin/bash
# Sets the read-only attribute of a file through the attribute dialog (Alt+A) with a real
# MERVO program (either build) in a private tmux server: the row's attribute column shows
# it and the owner may no longer write the file; the other file keeps its mode.
set -u
prog="$1"
sock="mervo-attr-$$-$RANDOM"
pane=attr
. "$(dirname "$0")/tmux_lib.sh"

mkdir -p "$work/disk" "$work/home"
use_prog_copy
echo "alpha data" > "$work/disk/ALPHA.TXT"
echo "bravo data" > "$work/disk/BRAVO.TXT"
chmod 0644 "$work/disk/ALPHA.TXT" "$work/disk/BRAVO.TXT"

# The attribute column (the last word) of a file's row.
attr_of() { t capture-pane -p -t attr | grep "^$1" | head -1 | sed 's/ *$//' | awk '{print $NF}'; }

start_shell 100 25
t set-option -s escape-time 0
run_prog
pass_warning_and_logo "BRAVO"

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

exit_from_root
echo "PASS"
exit 0
