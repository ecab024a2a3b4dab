#!/bin/bash
# The shipped profile's file keys in the real HPFS program, in a private tmux server at
# 80x25, on names with blanks, accents, CJK and emoji: F5 copies through MERVO's copy dialog
# to a drive path with a backslash (D:\Backup) and asks Replace/Skip/All for a file that is
# there, F6 moves, F7 makes a directory and goes to it, F8 erases after its question, F3 and
# F4 hand the file to PAGER and EDITOR (a recorder), and a key pressed with a tagged row,
# after an older command ran and while another waits in a row, runs the key's command for
# the tagged file, not an older one.
set -u
prog="$1"
sock="mervo-fk-$$-$RANDOM"
pane=fk
. "$(dirname "$0")/tmux_lib.sh"

blank="meeting notes.txt"
accent="café crème.txt"
cjk="日本語.txt"
emoji="😀 smile.txt"
newdir="nouveau 目录"
mkdir -p "$work/home" "$work/disk/archive" "$work/backup/Backup" "$work/bin"
for f in "$blank" "$accent" "$cjk" "$emoji"; do
  printf 'data of %s\n' "$f" > "$work/disk/$f"
done
# The pager and the editor: each argument on a line of rec.out.
cat > "$work/bin/rec" <<EOF
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a" >> '$work/rec.out'; done
EOF
chmod +x "$work/bin/rec"
: > "$work/rec.out"

# Polls for at most 15 seconds until the command given succeeds; fails with $1 otherwise.
wait_until() {
  local why="$1" deadline=$((SECONDS + 15))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "$why"
    sleep 0.05
  done
}
recorded() { grep -qxF -- "$1" "$work/rec.out"; }
screen_lacks() { ! t capture-pane -p -t "$pane" | grep -qF -- "$1"; }
cursor_on() { case "$(cursor_name)" in "$1"*) return 0 ;; esac; return 1; }
# Input arriving in the moment the terminal changes hands is dropped, so after a program a
# key is sent again until its effect shows: presses key $1 until $2 is on the screen, at
# most 10 times, each followed by about a second of polling; fails with $3 otherwise.
press_until() {
  local i d
  for i in $(seq 1 10); do
    t send-keys -t "$pane" "$1"
    d=$((SECONDS + 1))
    while [ $SECONDS -le $d ]; do
      t capture-pane -p -t "$pane" | grep -qF -- "$2" && return 0
      sleep 0.05
    done
  done
  fail "$3"
}
# Back at the list after a program: Home puts the cursor on the first entry once the list
# has the terminal again.
settle() { press_until Home " 1 OF " "the list did not come back after a program"; }
# Types text into a dialog's field, byte for byte, and Enter.
answer() { t send-keys -t "$pane" -l -- "$1"; t send-keys -t "$pane" Enter; }

start_shell 80 25 "LANG=C.UTF-8" "MERVO_DRIVES=C=$work/disk;D=$work/backup" \
    "PAGER=$work/bin/rec" "EDITOR=$work/bin/rec"
t set-option -s escape-time 0
run_prog
pass_logo "$blank"

# F5: the copy dialog takes a drive path with its backslash.
cursor_to "$blank"
t send-keys -t "$pane" F5
expect_screen "Copy to Where:"
answer 'D:\Backup'
wait_until "F5 did not copy to D:\\Backup" test -e "$work/backup/Backup/$blank"
[ -e "$work/disk/D:Backup" ] && fail "the target lost its backslash"
cmp -s "$work/disk/$blank" "$work/backup/Backup/$blank" || fail "the copy differs"

# F5 onto the file that is there now: Skip keeps it, Replace writes it.
echo old > "$work/backup/Backup/$blank"
t send-keys -t "$pane" F5
expect_screen "Copy to Where:"
answer 'D:\Backup'
expect_screen "exists: Replace/Skip/All"
t send-keys -t "$pane" s
wait_until "the question stayed after Skip" screen_lacks "Replace/Skip/All"
[ "$(cat "$work/backup/Backup/$blank")" = old ] || fail "Skip replaced the file"
t send-keys -t "$pane" F5
expect_screen "Copy to Where:"
answer 'D:\Backup'
expect_screen "exists: Replace/Skip/All"
t send-keys -t "$pane" r
wait_until "Replace did not copy" cmp -s "$work/disk/$blank" "$work/backup/Backup/$blank"

# F6: the emoji name moves into a directory.
cursor_to "$emoji"
t send-keys -t "$pane" F6
expect_screen "Enter file name or directory name:"
answer 'archive'
wait_until "F6 did not move $emoji" test -e "$work/disk/archive/$emoji"
[ -e "$work/disk/$emoji" ] && fail "the moved file stayed"
wait_until "the moved file stayed listed" screen_lacks "$emoji"

# F7: a new directory, listed, with the cursor on it.
t send-keys -t "$pane" F7
expect_screen "Enter the new directory's name:"
answer "$newdir"
wait_until "F7 made no directory" test -d "$work/disk/$newdir"
expect_screen "$newdir"
wait_until "the cursor is not on the new directory" cursor_on "$newdir"

# F8: the erase dialog asks once; Enter takes its "Y".
t send-keys -t "$pane" Home
expect_screen " 1 OF "
cursor_to "$cjk"
t send-keys -t "$pane" F8
expect_screen "Confirm deletion of $cjk"
t send-keys -t "$pane" Enter
wait_until "F8 did not erase $cjk" test ! -e "$work/disk/$cjk"
[ -e "$work/disk/$blank" ] && [ -e "$work/disk/$accent" ] || fail "F8 erased another file"

# F3 and F4 give the pager and the editor the file's full host path.
t send-keys -t "$pane" Home
expect_screen " 1 OF "
cursor_to "$accent"
t send-keys -t "$pane" F3
wait_until "F3 did not hand over $accent" recorded "$work/disk/$accent"
settle
cursor_to "$blank"
t send-keys -t "$pane" F4
wait_until "F4 did not hand over $blank" recorded "$work/disk/$blank"
settle

# An older command ran last, another waits typed into the first row, a row above the
# cursor is tagged and F3 pressed: the tagged file runs F3's command, not an older one.
cursor_to "$blank"
t send-keys -t "$pane" -l "echo OLD \$N >> '$work/old.log'"
t send-keys -t "$pane" Enter
wait_until "the older command did not run" test -s "$work/old.log"
settle
: > "$work/rec.out"
t send-keys -t "$pane" -l "echo PENDING \$N >> '$work/old.log'"
t send-keys -t "$pane" Down
expect_screen " 2 OF "
cursor_to "$accent"
# The tag key tags the row and moves the cursor down, onto the next file.
t send-keys -t "$pane" '`'
expect_screen " 3 OF "
cursor_to "$blank"
t send-keys -t "$pane" F3
wait_until "the tagged file did not run F3" recorded "$work/disk/$accent"
wait_until "the cursor row did not run F3" recorded "$work/disk/$blank"
settle
printf 'OLD meeting notes\nPENDING archive\n' | cmp -s - "$work/old.log" ||
    fail "the older commands ran for other files: $(cat "$work/old.log")"

exit_from_root
exit 0
