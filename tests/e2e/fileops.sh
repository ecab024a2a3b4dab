#!/bin/bash
# Copies three tagged files through the Files menu into a subdirectory with a real MERVO
# program (either build) in a private tmux server, then finds them there with their dates.
set -u
prog="$1"
sock="mervo-fop-$$-$RANDOM"
pane=fop
. "$(dirname "$0")/tmux_lib.sh"

mkdir -p "$work/disk/SUBDIR" "$work/home"
use_prog_copy
for f in ALPHA BRAVO CHARLIE DELTA; do echo "$f data" > "$work/disk/$f.TXT"; done
touch -d "2021-03-04 05:06:00" "$work/disk/ALPHA.TXT"
touch -d "2019-11-12 13:14:00" "$work/disk/BRAVO.TXT"
touch -d "2018-07-08 09:10:00" "$work/disk/CHARLIE.TXT"

# A middle-button click (press and release, SGR form) at a 0-based screen row and column.
middle_click() {
  local seq hex
  seq=$(printf '\033[<1;%d;%dM\033[<1;%d;%dm' "$(($2 + 1))" "$(($1 + 1))" "$(($2 + 1))" "$(($1 + 1))")
  hex=$(printf '%s' "$seq" | od -An -tx1 | tr -s ' \n' ' ')
  # shellcheck disable=SC2086
  t send-keys -t fop -H $hex
}

# The 0-based screen row whose text starts with a name, or nothing.
row_of() { t capture-pane -p -t fop | grep -n "^$1" | head -1 | cut -d: -f1 | awk '{print $1 - 1}'; }

# The info area (size, date, time) of a file's row: the last columns of the row.
info_of() { t capture-pane -p -t fop | grep "^$1" | head -1 | sed 's/ *$//' | awk '{print $(NF-3), $(NF-2), $(NF-1)}'; }

start_shell 100 25
t set-option -s escape-time 0
run_prog
pass_warning_and_logo "CHARLIE"

want_alpha=$(info_of ALPHA)
want_bravo=$(info_of BRAVO)
want_charlie=$(info_of CHARLIE)
[ -n "$want_alpha" ] || fail "no row of ALPHA"

for f in ALPHA BRAVO CHARLIE; do
  r=$(row_of $f)
  [ -n "$r" ] || fail "no row of $f"
  middle_click "$r" 2
done
# The tagged total on the status line counts the three files.
expect_screen "$(( $(cat "$work/disk/ALPHA.TXT" "$work/disk/BRAVO.TXT" "$work/disk/CHARLIE.TXT" | wc -c) ))"

# Esc at the root opens the main menu on Exit; Down wraps to Files.
t send-keys -t fop Escape
expect_screen "Exit"
t send-keys -t fop Down Enter
expect_screen "Copy File(s)"
t send-keys -t fop Down Down Down Down Enter
expect_screen "Tagged File(s)"
t send-keys -t fop Down Enter
expect_screen "Copy to Where:"
t send-keys -t fop -l "SUBDIR"
t send-keys -t fop Enter
# The box closes and the list is back.
deadline=$((SECONDS + 20))
until [ -f "$work/disk/SUBDIR/CHARLIE.TXT" ] && ! t capture-pane -p -t fop | grep -q "Copy to Where:"; do
  [ $SECONDS -lt $deadline ] || fail "the copies did not appear"
  sleep 0.1
done
[ -f "$work/disk/SUBDIR/DELTA.TXT" ] && fail "an untagged file was copied"
for f in ALPHA BRAVO CHARLIE; do
  [ "$(stat -c %Y "$work/disk/$f.TXT")" = "$(stat -c %Y "$work/disk/SUBDIR/$f.TXT")" ] \
    || fail "$f lost its date"
  cmp -s "$work/disk/$f.TXT" "$work/disk/SUBDIR/$f.TXT" || fail "$f differs"
done

# Into the subdirectory: the list shows the three files with the dates they had.
cursor_to SUBDIR
t send-keys -t fop Enter
expect_screen "LVL  1"
expect_screen "CHARLIE"
[ "$(info_of ALPHA)" = "$want_alpha" ] || fail "ALPHA shows $(info_of ALPHA), not $want_alpha"
[ "$(info_of BRAVO)" = "$want_bravo" ] || fail "BRAVO shows $(info_of BRAVO), not $want_bravo"
[ "$(info_of CHARLIE)" = "$want_charlie" ] || fail "CHARLIE shows $(info_of CHARLIE)"
t capture-pane -p -t fop | grep -q "^DELTA" && fail "DELTA is listed in SUBDIR"

t send-keys -t fop Escape
expect_screen "DELTA"
exit_from_root
echo "PASS"
exit 0
