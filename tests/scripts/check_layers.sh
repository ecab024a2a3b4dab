#!/usr/bin/env bash
# The layer check on small source trees: each case plants one file with one include and
# expects the check to pass or to fail.
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# file | include line | expected: ok or fail
cases=(
  'filelist/a.cpp|#include "screen/window.h"|ok'
  'filelist/a.cpp|#include "filelist/entry.h"|ok'
  'filelist/a.cpp|#include "base/settings.h"|ok'
  'base/a.cpp|#include "platform/dos.h"|ok'
  'app/a.cpp|#include "commands/pfkeys.h"|ok'
  'commands/a.cpp|#include "tree/tree.h"|ok'
  'filelist/a.cpp|#include <cstring>|ok'
  'platform/posix/a.cpp|#include <termios.h>|ok'
  'platform/posix/a.cpp|#include <sys/stat.h>|ok'
  'platform/a.cpp|#include "platform/posix/tty.h"|ok'
  'platform/headless/a.cpp|#include "platform/posix/tty.h"|ok'
  'screen/a.cpp|#include "filelist/layout.h"|fail'
  'filelist/a.cpp|#include "commands/pfkeys.h"|fail'
  'filelist/a.cpp|#include "app/app.h"|fail'
  'base/a.h|#include "screen/screen.h"|fail'
  'tree/a.cpp|#include "diskinfo/space.h"|fail'
  'diskinfo/a.cpp|#include "tree/tree.h"|fail'
  'commands/a.cpp|#include "app/start.h"|fail'
  'screen/a.cpp|#include <unistd.h>|fail'
  'app/a.cpp|#include <sys/ioctl.h>|fail'
  'platform/a.cpp|#include <termios.h>|fail'
  'platform/headless/a.cpp|#include <poll.h>|fail'
  'filelist/a.cpp|  #  include <dirent.h>|fail'
  'platform/a.cpp|#include "screen/screen.h"|fail'
  'platform/posix/a.cpp|#include "base/settings.h"|fail'
  'platform/posix/a.cpp|#include "platform/headless/hooks.h"|fail'
  'app/a.cpp|#include "platform/headless/screen.h"|fail'
  'app/a.cpp|#include "platform/posix/tty.h"|fail'
  'newfolder/a.cpp|#include "base/settings.h"|fail'
  'app/a.cpp|#include "nowhere/x.h"|fail'
)

failures=0
for c in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$c"
  rm -rf "$work/src"
  mkdir -p "$work/src/$(dirname "$file")"
  printf '// A planted file.\n%s\n' "$line" >"$work/src/$file"
  if "$check" "$work/src" >/dev/null 2>&1; then got=ok; else got=fail; fi
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $file with '$line': expected $expected, got $got" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "check-layers: all cases as expected"
exit $((failures > 0))
