#!/bin/bash
# A new user's first minutes with a MERVO program (either build) in a private tmux server:
# a home directory on no drive, a malformed drive entry, odd names, a deep path and a
# directory of 3,000 files. Checks the start-up messages, the list, the menus, the space
# window, resizes and the way out.
set -u
prog="$1"
case "$(basename "$prog")" in mervo) fat=1 ;; *) fat=0 ;; esac
sock="mervo-fr-$$-$RANDOM"
pane=fr
. "$(dirname "$0")/tmux_lib.sh"

# The profile lies in ~/.config/mervo, and the home directory on no drive of the map.
mkdir -p "$work/home/.config/mervo" "$work/disk/BIG" "$work/disk/dir with blanks"
echo '; settings' > "$work/home/.config/mervo/MERVO.PRO"
echo hello > "$work/disk/README.TXT"
echo inner > "$work/disk/dir with blanks/INNER.TXT"
echo long > "$work/disk/a_very_long_file_name_that_is_cut.txt"
echo red > "$work/disk/$(printf 'red\033[31mname')"
for i in $(seq 1 3000); do : > "$work/disk/BIG/F$i.DAT"; done
# Five names of 48 characters: a path of 247 characters, with room for no sixth level.
deep="$work/disk"
for letter in b c d e f; do
    deep="$deep/LEVEL$(printf "$letter%.0s" $(seq 43))"
done
mkdir -p "$deep/SIXTHDIR"

# The configuration directory is found through HOME alone.
start_shell 80 25 "MERVO_DRIVES=C=$work/disk;Z" -XDG_CONFIG_HOME

# A host path outside every drive is a file specification that cannot be listed.
run_prog /etc
expect_screen 'MERVO_DRIVES "Z" invalid drive entry!'
t send-keys -t fr Space
expect_screen 'Invalid file specified: /etc'
expect_screen "EXIT-CODE=1"
t send-keys -t fr "clear" Enter

# The bad entry is reported once; the profile in ~/.config/mervo is found.
run_prog
expect_screen 'MERVO_DRIVES "Z" invalid drive entry!'
t capture-pane -p -t fr | grep -q "MERVO.PRO not found" && fail "the profile was not found"
t send-keys -t fr Space
pass_logo "README"
expect_screen "LVL  0"
# A cut name ends in the cut mark; a name's control bytes never reach the terminal raw.
if [ $fat = 0 ]; then
    expect_screen "a_very_long_file_name_that_is_cu»"
fi
t capture-pane -p -e -t fr | grep -q $'\033\\[31mname' && fail "a name's escape reached the terminal"

# The cursor onto an entry of page one, from the first row.
cursor_from_top_to() {
    # Home twice: the text cursor to the field start, then the cursor to the first row.
    t send-keys -t fr Home Home
    expect_screen " 1 OF "
    cursor_to "$1"
}

# Into the directory with blanks and back: the status line names it the way the list
# does, and Esc puts the cursor back on it.
if [ $fat = 1 ]; then shown="DIR~"; else shown="dir with blanks"; fi
cursor_from_top_to "$shown"
index=$(cursor_index)
t send-keys -t fr Enter
expect_screen "INNER"
expect_screen "C:\\$shown"
t send-keys -t fr Escape
expect_screen "README"
expect_screen " $index OF "

# The directory of 3,000 files is listed whole.
cursor_from_top_to "BIG"
t send-keys -t fr Enter
expect_screen "OF 3000"
t send-keys -t fr Escape
expect_screen "README"

# Esc at the root opens the main menu on Exit; a double click on the list behind it closes
# the menu and never ends the program.
t send-keys -t fr Escape
expect_screen "Exit"
t send-keys -t fr -l $'\033[<0;60;18M\033[<0;60;18m\033[<0;60;18M\033[<0;60;18m'
deadline=$((SECONDS + 15))
while t capture-pane -p -t fr | grep -q "Space Utilization"; do
    [ $SECONDS -lt $deadline ] || fail "the click beside the menu did not close it"
    sleep 0.05
done
t capture-pane -p -t fr | grep -q "EXIT-CODE" && fail "a click beside the menu ended the program"
expect_screen "README"

# The space window beside the menu keeps the menu's frame in view.
t send-keys -t fr Escape
expect_screen "Exit"
t send-keys -t fr S
expect_screen "bytes total disk space."
# Every item row still ends in the menu's right frame.
rows=$(t capture-pane -p -t fr | grep -c -E '│  (Files|Change Drive|Space Utilization|Exit) +│')
[ "$rows" -eq 4 ] || fail "the space window covers the menu's frame"
t send-keys -t fr Escape
deadline=$((SECONDS + 15))
while t capture-pane -p -t fr | grep -q "Space Utilization"; do
    [ $SECONDS -lt $deadline ] || fail "Esc did not close the menu"
    sleep 0.05
done

# A resize while the menu is open redraws the list and the menu at once.
t send-keys -t fr Escape
expect_screen "Exit"
t resize-window -t fr -x 100 -y 30
deadline=$((SECONDS + 15))
until [ "$(t capture-pane -p -t fr | sed -n '30p' | grep -c '1=')" -ge 1 ] &&
      t capture-pane -p -t fr | grep -q "Space Utilization"; do
    [ $SECONDS -lt $deadline ] || fail "the list and the menu did not follow the resize"
    sleep 0.1
done
t send-keys -t fr Escape
t resize-window -t fr -x 80 -y 25
expect_screen "README"

# Deep down: the status line keeps the directory's own name, and a directory too deep for
# a path says so (the FAT build's aliases never get that long).
t send-keys -t fr Escape
expect_screen "Exit"
t send-keys -t fr Enter
expect_screen "EXIT-CODE=0"
t send-keys -t fr "clear" Enter
run_prog "'$deep'"
expect_screen 'MERVO_DRIVES "Z" invalid drive entry!'
t send-keys -t fr Space
pass_logo "SIXTH"
if [ $fat = 0 ]; then
    expect_screen "─ ...fffff"
    cursor_from_top_to "SIXTHDIR"
    t send-keys -t fr Enter
    expect_screen "File name too long"
    # The box stands for its three seconds.
    deadline=$((SECONDS + 15))
    while t capture-pane -p -t fr | grep -q "File name too long"; do
        [ $SECONDS -lt $deadline ] || fail "the message box stayed"
        sleep 0.1
    done
fi

# Out: Esc up to the root, then Exit.
for n in 1 2 3 4 5 6 7 8; do
    t capture-pane -p -t fr | grep -q "Space Utilization" && break
    before=$(t capture-pane -p -t fr | head -1)
    t send-keys -t fr Escape
    deadline=$((SECONDS + 5))
    while [ "$(t capture-pane -p -t fr | head -1)" = "$before" ] && [ $SECONDS -lt $deadline ] &&
          ! t capture-pane -p -t fr | grep -q "Space Utilization"; do
        sleep 0.05
    done
done
expect_screen "Exit"
t send-keys -t fr Enter
expect_screen "EXIT-CODE=0"
exit 0
