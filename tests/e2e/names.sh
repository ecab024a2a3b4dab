#!/bin/bash
# File names beyond ASCII in a real MERVO program (either build) in a private tmux server at
# 80x25: every row shows its own name with the columns after it aligned, double-width
# names included, and F8 on the row of "日.txt" erases that file, after its dialog asked, and
# not "■.txt" beside it.
set -u
prog="$1"
sock="mervo-names-$$-$RANDOM"
pane=names
. "$(dirname "$0")/tmux_lib.sh"

mkdir -p "$work/disk" "$work/home/mervo"
use_prog_copy
cp "$(dirname "$0")/../../share/mervo/MERVO.PRO" "$work/home/mervo/" || fail "no shipped profile"
for f in "日本語メモ.txt" "Müller – Résumé.txt" "Ωmega😀.txt" "■.txt" "日.txt" "zz.txt"; do
  printf 'data of %s\n' "$f" > "$work/disk/$f"
done
fat=0
case "$(basename "$prog")" in mervo) fat=1 ;; esac

start_shell 80 25 "LANG=C.UTF-8"
t set-option -s escape-time 0
run_prog
expect_screen "Press any key to continue"
t send-keys -t "$pane" Space
expect_screen "zz" -iF

screen=$(t capture-pane -p -t "$pane")
if [ "$fat" = 0 ]; then
  for f in "日本語メモ" "Müller – Résumé" "Ωmega😀" "■" "日"; do
    printf '%s\n' "$screen" | grep -q -- "^$f" || fail "no row shows $f"
  done
fi
# Every file row ends its attributes in the same column, whatever its name holds.
widths=$(printf '%s\n' "$screen" | sed -n '2,7p' | sed 's/ *$//' |
         while IFS= read -r line; do printf '%s\n' "$line" | LC_ALL=C.UTF-8 wc -L; done | sort -u)
[ "$(printf '%s\n' "$widths" | wc -l)" = 1 ] || fail "rows end in different columns: $widths"

if [ "$fat" = 0 ]; then
  cursor_to "日.txt"
  t send-keys -t "$pane" F8
  expect_screen "Confirm deletion of 日.txt"
  t send-keys -t "$pane" Enter
  deadline=$((SECONDS + 15))
  while [ -e "$work/disk/日.txt" ]; do
    [ $SECONDS -lt $deadline ] || fail "日.txt was not erased"
    sleep 0.05
  done
  [ -e "$work/disk/■.txt" ] || fail "■.txt was erased in place of 日.txt"
fi
exit_from_root
echo "PASS"
exit 0
