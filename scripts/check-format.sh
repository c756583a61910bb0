#!/usr/bin/env bash
# Checks that every C++ file of the repository follows its .clang-format, and names those
# that do not. With --fix, rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
# The formatter of Debian 12, by its version: another version formats some lines otherwise.
format=clang-format-14
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
if ! "$format" --dry-run --Werror "${files[@]}" 2>/dev/null; then
  echo "These files do not follow .clang-format (scripts/check-format.sh --fix mends them):"
  for f in "${files[@]}"; do
    "$format" --dry-run --Werror "$f" >/dev/null 2>&1 || echo "  $f"
  done
  exit 1
fi
echo "Formatting: ${#files[@]} files follow .clang-format."
