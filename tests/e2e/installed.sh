#!/bin/bash
# A new user's first run of the installed program: `cmake --install` into a scratch prefix,
# a fresh HOME with no configuration, nothing on PATH but the system. The list appears
# without a warning, the label line shows the shipped labels, and the view key opens the
# cursor file in the pager.
set -u
build="$1"
prog_name="$2"
sock="mervo-inst-$$-$RANDOM"
pane=inst
. "$(dirname "$0")/tmux_lib.sh"
command -v less >/dev/null 2>&1 || { echo "less is not installed"; exit 77; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail "cmake --install failed"
for f in bin/mervo bin/mervo-hpfs share/mervo/MERVO.PRO share/man/man1/mervo.1 \
         share/man/man1/mervo-hpfs.1 share/doc/mervo/README.md; do
    [ -f "$work/prefix/$f" ] || fail "$f was not installed"
done
mkdir -p "$work/home" "$work/disk"
echo "the first line of the file" > "$work/disk/AAA.TXT"

start_shell 80 25 -XDG_CONFIG_HOME -COMSPEC SHELL=/bin/sh PAGER=less
prog="$work/prefix/bin/$prog_name"
run_prog
expect_screen "Press any key to continue"
t capture-pane -p -t inst | grep -q "WARNING" && fail "a warning showed at start"
t send-keys -t inst Space
expect_screen "1=HLP  2= RD  3= VW  4=EDT  5=CPY  6=MOV  7=MKD  8=DEL  9=TRE  10=CMD"
expect_screen "AAA"
# The cursor starts on the first row, the only file.
t send-keys -t inst F3
expect_screen "the first line of the file"
expect_screen "(END)"
t send-keys -t inst q
expect_screen "1=HLP"
# Alt+F1, as the labels' Alt set says, ends the program.
t send-keys -t inst M-F1
expect_screen "EXIT-CODE=0"
echo "ok"
