#!/bin/bash
# The Debian package: built with CPack from the build tree, unpacked with dpkg -x into a
# scratch root, holding both programs stripped, the default profile, the manual pages
# compressed as Debian compresses them, the documents with a copyright file and a changelog,
# and no empty folder; its Recommends name what the shipped profile runs, lintian finds no
# error in it, and a tree configured for packaging builds no test program. The unpacked
# program finds its profile from there.
set -u
build="$1"
top=$(cd "$(dirname "$0")/../.." && pwd)
command -v dpkg >/dev/null 2>&1 || { echo "dpkg is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/mervo_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no .deb was made"
dpkg-deb -f "$deb" Package | grep -qx mervo || fail "the package is not named mervo"
dpkg -x "$deb" "$work/root" || fail "dpkg -x failed"
root="$work/root"
for f in usr/bin/mervo usr/bin/mervo-hpfs usr/share/mervo/MERVO.PRO usr/share/man/man1/mervo.1.gz \
         usr/share/doc/mervo/README.md usr/share/doc/mervo/copyright usr/share/doc/mervo/changelog.gz; do
    [ -f "$root/$f" ] || fail "$f is not in the package"
done
for p in mervo mervo-hpfs; do
    out=$("$root/usr/bin/$p" --version) || fail "$p --version failed"
    case "$out" in "$p "*) ;; *) fail "$p --version printed: $out" ;; esac
done

# Stripped programs: no symbol table and no debugging sections.
for p in mervo mervo-hpfs; do
    sections=$(readelf -S -W "$root/usr/bin/$p") || fail "readelf failed on $p"
    if grep -Eq '\.symtab|\.debug_' <<<"$sections"; then
        fail "usr/bin/$p is not stripped: $(grep -Eo '\.symtab|\.debug_[a-z_]+' <<<"$sections" | tr '\n' ' ')"
    fi
done

# gzip -9n: a valid stream whose header keeps no file name (flag bit 3) and no time stamp
# (bytes 4-7) and says maximum compression (extra flags 2).
gzip_9n() {
    local f="$1" hdr
    gzip -t "$f" 2>/dev/null || fail "$f is not a valid gzip file"
    read -r -a hdr < <(od -An -tu1 -N9 "$f")
    (( (hdr[3] & 8) == 0 )) || fail "$f keeps the file name in its gzip header (not gzip -n)"
    [ "${hdr[4]}${hdr[5]}${hdr[6]}${hdr[7]}" = 0000 ] || fail "$f keeps a time stamp (not gzip -n)"
    [ "${hdr[8]}" = 2 ] || fail "$f is not compressed with gzip -9"
}
# Each manual page: the compressed file or the link, and the page it must hold.
while read -r page source; do
    f="$root/usr/share/man/man1/$page"
    [ -e "$f" ] || fail "usr/share/man/man1/$page is not in the package (or is a broken link)"
    gzip_9n "$(readlink -f "$f")"
    zcat "$f" | cmp -s - "$top/docs/man/$source" || fail "usr/share/man/man1/$page does not hold docs/man/$source"
done <<'EOF'
mervo.1.gz       mervo.1
mervo-hpfs.1.gz  mervo.1
EOF
gzip_9n "$root/usr/share/doc/mervo/changelog.gz"
left=$(find "$root/usr/share/man" -type f ! -name '*.gz')
[ -z "$left" ] || fail "uncompressed manual pages: $left"
grep -q '^Copyright' "$root/usr/share/doc/mervo/copyright" || fail "the copyright file has no Copyright line"

empty=$(cd "$root" && find . -type d -empty)
[ -z "$empty" ] || fail "empty folders in the package: $empty"

# Recommends: each program the shipped profile runs, as one alternative of some entry.
recommends=$(dpkg-deb -f "$deb" Recommends)
while read -r pkg why; do
    tr ',' '\n' <<<"$recommends" | tr '|' '\n' | sed 's/([^)]*)//; s/^ *//; s/ *$//' | grep -qx "$pkg" ||
        fail "Recommends ($recommends) lacks $pkg, $why"
done <<'EOF'
less     F3 views files with less when PAGER is not set
vim-tiny F4 edits files with vi when EDITOR is not set
editor   F4 edits files with any editor that EDITOR names
unar     the archive keys view and extract members with unar
EOF

# lintian: errors fail, warnings are shown.
if command -v lintian >/dev/null 2>&1; then
    report=$(lintian --tag-display-limit 0 "$deb" 2>&1)
    grep -v '^running with root privileges' <<<"$report" | grep -v '^$'
    if grep -q '^E:' <<<"$report"; then fail "lintian reports errors"; fi
else
    echo "lintian is not installed: its check is skipped (./scripts/deps installs it)"
fi

# A tree configured with -DMERVO_TESTS=OFF: building the package compiles no test or demo.
if command -v ninja >/dev/null 2>&1; then
    cmake -S "$top" -B "$work/pkg" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMERVO_TESTS=OFF >/dev/null ||
        fail "configuring with -DMERVO_TESTS=OFF failed"
    plan=$(ninja -C "$work/pkg" -n package) || fail "ninja -n package failed"
    grep -q 'Linking CXX executable mervo-hpfs$' <<<"$plan" || fail "the package build does not link mervo-hpfs"
    tests=$(grep -E 'tests/|bench/|_demo|headless' <<<"$plan")
    [ -z "$tests" ] || fail "the package build compiles tests: $(head -3 <<<"$tests")"
else
    echo "ninja is not installed: the check of the package build's targets is skipped"
fi
echo "ok"
