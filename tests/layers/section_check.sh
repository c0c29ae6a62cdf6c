#!/usr/bin/env bash
# Fails when a file of one app folder includes the main window's folder or
# another section's folder: a section sees the main window and the other
# sections only through the interfaces in app/common. app/common,
# app/print, app/mail and app/scanning are shared by every section; the main
# window's folder wires the sections together and may include them (as may
# the program, app/main.cpp).
#   section_check.sh SOURCE_ROOT
set -u
root="$1"
cd "$root" || exit 2
[ -d app ] || { echo "no app folder under $root" >&2; exit 2; }

find app -mindepth 2 -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"app/[^/"]+/' |
  awk -v shared="common print mail scanning" '
    BEGIN { n = split(shared, s, " "); for (i = 1; i <= n; i++) ok[s[i]] = 1 }
    {
      split($0, part, ":"); split(part[1], from, "/"); own = from[2]
      if (own == "main-window") next
      match($0, /"app\/[^\/"]+\//); target = substr($0, RSTART + 5, RLENGTH - 6)
      if (target == own || (target in ok)) next
      print; bad = 1
    }
    END {
      if (!bad) print "no app folder includes the main window or another section"
      exit bad
    }'
