#!/bin/bash
# The manual page renders with no groff warning, through man -l as a user would read it,
# and names what a new user looks for.
set -u
page="$1"
command -v groff >/dev/null 2>&1 || { echo "groff is not installed"; exit 77; }
err=$(groff -ww -z -man "$page" 2>&1)
[ -z "$err" ] || { echo "FAIL: groff warns: $err"; exit 1; }
if command -v man >/dev/null 2>&1; then
    text=$(MANWIDTH=80 man -l "$page" 2>"$page.err.$$") || { cat "$page.err.$$"; rm -f "$page.err.$$"; exit 1; }
    [ -s "$page.err.$$" ] && { echo "FAIL: man -l warns:"; cat "$page.err.$$"; rm -f "$page.err.$$"; exit 1; }
    rm -f "$page.err.$$"
else
    text=$(groff -man -Tutf8 "$page")
fi
# The words are looked for in the text as one line: a phrase may be broken or hyphenated
# at a line end, and justification may widen its blanks.
flat=$(printf '%s' "$text" | sed -e ':a' -e 'N' -e '$!ba' -e 's/\xe2\x80\x90\n *//g' -e 's/\n/ /g' | tr -s ' ')
for want in SYNOPSIS OPTIONS MERVO_DRIVES ENVIRONMENT FILES "EXIT STATUS" "--help" "/*KEYWORD" \
            ESCDELAY COLORTERM XDG_CONFIG_DIRS MERVO.CNF Exit \
            "THE SHIPPED PROFILE" MOUSE COMMANDS "COPYING, MOVING AND ERASING" TAGGING \
            "FINDING FILES" ARCHIVES "THE DIRECTORY TREE" "ATTRIBUTES AND DATES" COLOURS \
            "KEY ASSIGNMENTS" "HIDDEN FILES" "THE MAIN MENU" PROFILE EXAMPLES \
            'C:\DOCS\*.TXT' XDG_CACHE_HOME "cache directory" \
            "Shift+F9" F11 F12 "Alt+F1" "Alt+F2" "Alt+T" "Alt+A" "Alt+C" "Alt+K" "Alt+F" \
            "middle button" "right button" "tagged rows" "*rc=-11 Command Unavailable" /P \
            "Modified" "Today" "by Name" "Invert" "Untag All" "Select Tagged" \
            "/FIND=" "/UD" "/a+r-h" "Save Colors" "Tag colour" "Reverse colour" \
            "*PFKEYS" "*EXECUTE" "*SORT" "*DIRATTR" "*LINEEND" "*MOUSE" "*ENTRIES" "*HOTKEY" \
            "--cd-file"; do
    printf '%s' "$flat" | grep -qF -- "$want" || { echo "FAIL: the page lacks $want"; exit 1; }
done
# A doubled backslash in the source prints as two: drive paths must read as typed.
if printf '%s' "$text" | grep -qF -- '\\'; then
    echo "FAIL: the page prints a doubled backslash"; exit 1
fi
# The tree log lives in the cache directory for one run, not between runs in the configuration.
if printf '%s' "$flat" | grep -qF -- 'kept between runs'; then
    echo "FAIL: the page says the tree log is kept between runs"; exit 1
fi
echo "ok"
