#!/usr/bin/env bash
# The source tree's own rules, which the compiler does not check: no C++ file over 600
# lines (a file that grows past it has more than one job), and no include that climbs out
# of its folder ("../"), which would step round the rooms' arrows.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r file; do
  lines=$(wc -l <"$file")
  if [ "$lines" -gt 600 ]; then
    echo "check-tree: $file has $lines lines (at most 600: split it by its jobs)"
    status=1
  fi
done < <(git ls-files '*.cpp' '*.h')
if git grep -n '#include "\.\./' -- '*.cpp' '*.h'; then
  echo "check-tree: an include climbs out of its folder (name the room's header instead)"
  status=1
fi
[ "$status" -eq 0 ] && echo "check-tree: every file under 600 lines, no include climbs out"
exit "$status"
