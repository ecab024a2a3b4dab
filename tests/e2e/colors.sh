#!/bin/bash
# Drives the real program in tmux: the Default colour is changed in the colour dialog and
# saved; after a restart the list is drawn in the new colour, as capture-pane -e shows.
# With "truecolor" as the second argument the terminal says it shows 24-bit colour, and the
# colour must be the exact VGA one.
set -u
prog="$1"
depth="${2:-16}"
sock="mervo-clr-$$-$RANDOM"
pane=clr
. "$(dirname "$0")/tmux_lib.sh"

mkdir -p "$work/disk" "$work/home/mervo"
echo "; no settings" > "$work/home/mervo/MERVO.PRO"
for i in 01 02 03; do echo "$i" > "$work/disk/FILE$i.DAT"; done

# Attribute 1Eh is yellow on blue: bright yellow (93) on blue (44) in sixteen colours, VGA's
# FFFF55h on 0000AAh in 24-bit colour.
if [ "$depth" = truecolor ]; then
    colorterm=(COLORTERM=truecolor)
    fg='38;2;255;255;85'
    bg='48;2;0;0;170'
else
    colorterm=()
    fg='93'
    bg='44'
fi
start_shell 80 25 "MERVO_DRIVES=C=$work/disk;D=$work/home" "${colorterm[@]}"

start_program() {
    run_prog
    pass_logo "FILE03"
}

exit_program() {
    exit_from_root
    t send-keys -t clr "clear" Enter
    # The screen is clear once the exit code of this run has gone.
    deadline=$((SECONDS + 15))
    while t capture-pane -p -t clr | grep -q "EXIT-CODE"; do
        [ $SECONDS -lt $deadline ] || fail "the shell's screen did not clear"
        sleep 0.05
    done
}

# The line of FILE02 with its colours; FILE02 is never the cursor row here.
file_line() { t capture-pane -e -p -t clr | grep "FILE02" | head -1; }
has_colour() { file_line | grep -q $'\e\\[\\([0-9;]*;\\)\\?'"$1"'[;m]'; }
has_new_colour() { has_colour "$fg" && has_colour "$bg"; }

start_program
has_new_colour && fail "the list already had the new colour"
t send-keys -t clr M-c
expect_screen "Screen Colors"
t send-keys -t clr Down 1 E
expect_screen " 1E Default"
t send-keys -t clr Escape
expect_screen "Save Colors (Yes/No/Reset)?"
t send-keys -t clr y
deadline=$((SECONDS + 15))
while t capture-pane -p -t clr | grep -q "Screen Colors"; do
    [ $SECONDS -lt $deadline ] || fail "the dialog did not close"
    sleep 0.05
done
# Drawn in the new colour at once.
deadline=$((SECONDS + 15))
until has_new_colour; do
    [ $SECONDS -lt $deadline ] || fail "the list was not drawn in the new colour"
    sleep 0.05
done
[ -s "$work/home/mervo/MERVO.CNF" ] || fail "MERVO.CNF was not written"
exit_program

start_program
deadline=$((SECONDS + 15))
until has_new_colour; do
    [ $SECONDS -lt $deadline ] || { echo "--- line"; file_line | cat -v; fail "the saved colour did not come back"; }
    sleep 0.05
done
[ -n "${E2E_SHOW:-}" ] && file_line | cat -v
exit_program
exit 0
