#!/bin/bash
# Drives a MERVO program in a private tmux server: commands typed into three rows run with
# one Enter through the command processor, and each row shows its result.
set -u
prog="$1"
sock="mervo-cmd-$$-$RANDOM"
pane=cmd
. "$(dirname "$0")/tmux_lib.sh"

mkdir -p "$work/disk" "$work/home/mervo"
echo "; settings of the test" > "$work/home/mervo/MERVO.PRO"
for n in ALPHA.TXT BETA.TXT GAMMA.TXT; do echo "$n" > "$work/disk/$n"; done

start_shell 80 25 "MERVO_DRIVES=C=$work/disk;D=$work/home"
run_prog
pass_logo "GAMMA"
for row in 1 2 3; do
    t send-keys -t cmd -l 'echo $N >> out.txt'
    [ $row -lt 3 ] && t send-keys -t cmd Down
done
expect_screen "echo \$N >> out.txt"
t send-keys -t cmd Enter
# The list comes back with every row's result in its command field.
deadline=$((SECONDS + 15))
until [ "$(t capture-pane -p -t cmd | grep -c '\*cho \$N >> out.txt')" -eq 3 ]; do
    [ $SECONDS -lt $deadline ] || fail "the three rows do not show their results"
    sleep 0.1
done
[ -f "$work/disk/out.txt" ] || fail "out.txt was not written"
# $N is the name without its extension.
for n in ALPHA BETA GAMMA; do
    grep -qx "$n" "$work/disk/out.txt" || fail "$n is missing from out.txt: $(cat "$work/disk/out.txt")"
done
[ "$(wc -l < "$work/disk/out.txt")" -eq 3 ] || fail "out.txt: $(cat "$work/disk/out.txt")"
# Ctrl+C while a program runs ends it, and its row says so. The typed text covers the
# result left in the field; the comment swallows the appended path.
# The nap's length is unique to this run, so that the wait below sees its own program.
nap="30.$$"
t send-keys -t cmd -l "sleep $nap; true #xxxxxxxxxxxxxxx"
t send-keys -t cmd Enter
deadline=$((SECONDS + 15))
until pgrep -fx "sleep $nap" >/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the program did not start"
    sleep 0.05
done
t send-keys -t cmd C-c
expect_screen "*rc=-5 User Interrupted"
exit_from_root
exit 0
