#!/bin/bash
# The Debian package: built with CPack from the build tree, unpacked with dpkg -x into a
# scratch root, holding both programs, the default profile, the manual pages and the
# documents; the unpacked program finds its profile from there.
set -u
build="$1"
command -v dpkg >/dev/null 2>&1 || { echo "dpkg is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null) || fail "cpack failed"
deb=$(ls "$work"/out/mervo_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no .deb was made"
dpkg-deb -f "$deb" Package | grep -qx mervo || fail "the package is not named mervo"
dpkg -x "$deb" "$work/root" || fail "dpkg -x failed"
for f in usr/bin/mervo usr/bin/mervo-hpfs usr/share/mervo/MERVO.PRO usr/share/man/man1/mervo.1 \
         usr/share/man/man1/mervo-hpfs.1 usr/share/doc/mervo/README.md; do
    [ -f "$work/root/$f" ] || fail "$f is not in the package"
done
for p in mervo mervo-hpfs; do
    out=$("$work/root/usr/bin/$p" --version) || fail "$p --version failed"
    case "$out" in "$p "*) ;; *) fail "$p --version printed: $out" ;; esac
done
echo "ok"
