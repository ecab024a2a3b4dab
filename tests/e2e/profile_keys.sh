#!/bin/bash
# The shipped profile's keys in the real program (either build), in a private tmux server:
# F11 shows what a program printed until a key, F12 opens the main menu below the root,
# Shift+F9 shows and hides dotfiles, and Alt+F2 with --cd-file and the manual's shell
# function leaves the shell in the listed directory, a name with a blank and a newline
# included.
set -u
prog="$1"
case "$(basename "$prog")" in mervo) fat=1 ;; *) fat=0 ;; esac
sock="mervo-pk-$$-$RANDOM"
pane=pk
. "$(dirname "$0")/tmux_lib.sh"

# No profile of the user's own: the program finds the profile shipped beside its build.
mkdir -p "$work/home" "$work/disk/sub" "$work/disk/two words"
echo data > "$work/disk/sub/file.txt"
echo hidden > "$work/disk/sub/.dotfile"
nl_dir="$work/disk/two words/$(printf 'line\nbreak')"
mkdir -p "$nl_dir"
mkdir -p "$work/tmp"
start_shell 100 30 "TMPDIR=$work/tmp"
# The FAT build shows 8.3 names in upper case, and aliases for the longer ones.
if [ $fat = 1 ]; then sub=SUB two=TWO~ dot=DOT~; else sub=sub two="two words" dot=.dotfile; fi

run_prog
pass_logo "$sub"
t send-keys -t pk Enter
expect_screen "file" -i

# Shift+F9: the dotfile comes and goes, and the message line says so.
t capture-pane -p -t pk | grep -qF "$dot" && fail "a dotfile was listed at the start"
t send-keys -t pk S-F9
expect_screen "Hidden files are shown."
expect_screen "$dot"
t send-keys -t pk S-F9
expect_screen "Hidden files are not shown."
t capture-pane -p -t pk | sed -n '2,10p' | grep -qF "$dot" && fail "the dotfile stayed listed"

# A command's output, gone with the full screen, comes back with F11 until a key.
# Input arriving in the moment the terminal changes hands is dropped, so a key is sent again
# until its effect shows: presses key $1 until $2 is on the screen, at most 10 times, each
# followed by about a second of polling; fails with $3 otherwise.
press_until() {
    local i d
    for i in $(seq 1 10); do
        t send-keys -t pk "$1"
        d=$((SECONDS + 1))
        while [ $SECONDS -le $d ]; do
            t capture-pane -p -t pk | grep -qF -- "$2" && return 0
            sleep 0.05
        done
    done
    fail "$3"
}
t send-keys -t pk "echo OUTPUT-OF-ECHO" Enter
# The row's result shows once the program has the terminal back.
expect_screen "*cho OUTPUT-OF-ECHO"
t capture-pane -p -t pk | grep -q "OUTPUT-OF-ECHO /" && fail "the output was on the list's screen"
press_until F11 "OUTPUT-OF-ECHO /" "F11 did not show the programs' output"
# Home changes nothing in the list.
press_until Home "1=HLP" "no key brought the list back"
t capture-pane -p -t pk | grep -q "OUTPUT-OF-ECHO /" && fail "the output screen stayed"

# F12 in a subdirectory, where Esc would only go up: the main menu.
t send-keys -t pk F12
expect_screen "Change Drive"
t send-keys -t pk Escape
gone=0
for i in $(seq 1 100); do
    t capture-pane -p -t pk | grep -q "Change Drive" || { gone=1; break; }
    sleep 0.05
done
[ $gone = 1 ] || fail "Esc did not close the main menu"
t send-keys -t pk Escape
expect_screen "$two"
exit_from_root

# The shell function of the manual page, taken from it, and Alt+F2 two levels down.
fn=$(sed -n '/^\.EX$/,/^\.EE$/p' "$(dirname "$0")/../../docs/man/mervo.1" | sed '1d;$d' |
     sed 's/\\-/-/g')
[ -n "$fn" ] || fail "the manual page has no shell function"
fn=${fn//mervo-hpfs/"'$prog'"}
t send-keys -t pk "clear" Enter
printf '%s\n' "$fn" > "$work/fn.sh"
t send-keys -t pk ". '$work/fn.sh'; cd /; m; printf %s \"\$PWD\" > '$work/pwd.out'; echo PWD-\$((1+1))" Enter
pass_logo "$sub"
t send-keys -t pk Down
cursor_to "$two"
t send-keys -t pk Enter
expect_screen "lin" -i
t send-keys -t pk Enter
expect_screen 'C:\\.*\\lin' -i
t send-keys -t pk M-F2
expect_screen "PWD-2"
[ "$(cat "$work/pwd.out")" = "$nl_dir" ] || fail "the shell is in $(cat "$work/pwd.out")"
[ -z "$(ls -A "$work/tmp")" ] || fail "the directory file was left behind: $(ls -A "$work/tmp")"

# Alt+F1 (END) writes nothing: the shell stays where it was.
t send-keys -t pk "clear; cd /; m; printf %s \"\$PWD\" > '$work/pwd.out'; echo PWD-\$((2+1))" Enter
pass_logo "$sub"
t send-keys -t pk Enter
expect_screen "file" -i
t send-keys -t pk M-F1
expect_screen "PWD-3"
[ "$(cat "$work/pwd.out")" = "/" ] || fail "after END the shell is in $(cat "$work/pwd.out")"
exit 0
