#!/usr/bin/env bash
# Every C++ source and header follows .clang-format: lists the files that do
# not (fix them with clang-format -i).
#   format_check.sh SOURCE_ROOT
set -uo pipefail
root="$1"
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/veltrona.sh setup)"; exit 2; }
cd "$root" || exit 2
out="$(find app core controls platform tests bench tools -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
       xargs -0 -n 40 -P 4 clang-format --dry-run -Werror 2>&1)"
if [ -n "$out" ]; then
  echo "not formatted (clang-format -i FILE):"
  grep -oE '^[^:]+\.(cpp|h)' <<<"$out" | sort -u
  exit 1
fi
echo "every source follows .clang-format"
