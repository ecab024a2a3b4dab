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
for want in SYNOPSIS OPTIONS MERVO_DRIVES ENVIRONMENT FILES "EXIT STATUS" "--help" "/*KEYWORD" \
            ESCDELAY COLORTERM XDG_CONFIG_DIRS MERVO.CNF Exit; do
    printf '%s' "$text" | grep -qF -- "$want" || { echo "FAIL: the page lacks $want"; exit 1; }
done
echo "ok"
