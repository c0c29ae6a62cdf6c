#!/usr/bin/env bash
# Fails when a file of the lower layers includes what sits above them: an
# app/ or controls/ header, or a Qt Widgets header, in core/ or platform/.
# The dialogs seam (platform/dialogs) may use widgets in its sources, never
# in its header.
#   include_check.sh SOURCE_ROOT QT_WIDGETS_INCLUDE_DIR
set -uo pipefail
root="$1" widgets="$2"
[ -d "$widgets" ] || { echo "no Qt Widgets include folder: $widgets" >&2; exit 2; }

# Every header name Qt Widgets offers (QPushButton, qpushbutton.h, QtWidgets).
names="$( (ls "$widgets"; echo QtWidgets) | sed 's/[.]/[.]/g' | paste -sd'|')"
pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]((QtWidgets/)?($names)|(app|controls)/[^>\"]*)[>\"]"

# One grep over every file: compiling the long pattern once per file took
# most of the run.
hits="$(find "$root/core" "$root/platform" -type f \( -name '*.cpp' -o -name '*.h' \) \
  ! -path "$root/platform/dialogs/*.cpp" -print0 2>/dev/null |
  xargs -0 -r grep -nHE "$pattern" /dev/null)"
bad=0
if [ -n "$hits" ]; then
  while IFS= read -r h; do echo "${h#"$root"/}"; done <<<"$hits"
  bad=1
fi
[ $bad -eq 0 ] && echo "core/ and platform/ include nothing from app/, controls/ or Qt Widgets"
exit $bad
