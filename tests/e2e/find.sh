#!/bin/bash
# The disk-wide find in the real program (either build) in a private tmux server: the Files
# menu's Find File(s) with a pattern lists the matching files of every directory, the status
# line shows the directory of the file under the cursor, and Esc returns to the directory.
set -u
prog="$1"
sock="mervo-find-$$-$RANDOM"
pane=find
. "$(dirname "$0")/tmux_lib.sh"

mkdir -p "$work/disk/SUB/DEEP" "$work/disk/OTHER" "$work/home"
echo "; the test's profile" > "$work/disk/MERVO.PRO"
for i in 01 02 03; do echo "$i" > "$work/disk/FILE$i.DAT"; done
echo a > "$work/disk/A.BAK"
echo y > "$work/disk/OTHER/Y.BAK"
echo x > "$work/disk/SUB/X.BAK"
echo n > "$work/disk/SUB/DEEP/NOTE.BAK"

status() { t capture-pane -p -t "$pane" | head -1; }
# Waits until the status line shows the directory $1 followed by a blank.
expect_status_dir() {
    local deadline=$((SECONDS + 15))
    while [ $SECONDS -lt $deadline ]; do
        case "$(status)" in *" $1 "*) return 0 ;; esac
        sleep 0.05
    done
    fail "the status line does not show $1"
}

start_shell 80 25
run_prog
pass_logo "FILE01"
# Esc at the root opens the main menu; F opens Files, F again its Find File(s).
t send-keys -t "$pane" Escape
expect_screen "Exit"
t send-keys -t "$pane" F
expect_screen "Find File(s)"
t send-keys -t "$pane" F
expect_screen "Enter file name to search for:"
t send-keys -t "$pane" "*.BAK" Enter
expect_screen "^NOTE +BAK" -E
expect_screen "^Y +BAK" -E
expect_screen "^X +BAK" -E
expect_screen "^A +BAK" -E
t capture-pane -p -t "$pane" | grep -q "FILE01" && fail "the directory's files are still listed"
# Root files first, then each directory depth first: every file shows its own directory.
expect_status_dir 'C:\'
t send-keys -t "$pane" Down
expect_status_dir 'C:\OTHER'
t send-keys -t "$pane" Down
expect_status_dir 'C:\SUB'
t send-keys -t "$pane" Down
expect_status_dir 'C:\SUB\DEEP'
t send-keys -t "$pane" Escape
expect_screen "FILE01"
exit_from_root
exit 0
