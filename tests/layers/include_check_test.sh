#!/usr/bin/env bash
# The include check passes on the tree and fails on each planted wrong
# include (and leaves the dialogs seam's own sources alone).
#   include_check_test.sh SOURCE_ROOT QT_WIDGETS_INCLUDE_DIR
set -uo pipefail
root="$1" widgets="$2"
check="$(dirname "${BASH_SOURCE[0]}")/include_check.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
expect() { # NAME WANTED-EXIT TREE
  bash "$check" "$3" "$widgets" >"$work/out" 2>&1
  local got=$?
  if [ "$got" -eq "$2" ]; then passed=$((passed + 1)); else
    echo "FAIL $1: exit $got, expected $2"; cat "$work/out"; failed=$((failed + 1))
  fi
}
# plant NAME FILE LINE: a tree holding one allowed file and the planted line.
plant() {
  local t="$work/$1"
  mkdir -p "$t/core" "$t/platform/dialogs" "$(dirname "$t/$2")"
  echo '#include <QString>' >"$t/core/fine.cpp"
  echo '#include <QMessageBox>' >"$t/platform/dialogs/Seam.cpp"
  echo "$3" >"$t/$2"
  echo "$t"
}

expect "the tree" 0 "$root"
expect "allowed includes" 0 "$(plant allowed core/x/ok.h '#include "platform/db/Connection.h"')"
expect "widget in core" 1 "$(plant widget core/register/a.cpp '#include <QPushButton>')"
expect "module header" 1 "$(plant module core/a.h '#  include <QtWidgets>')"
expect "prefixed widget" 1 "$(plant prefixed platform/db/a.cpp '#include <QtWidgets/QTableView>')"
expect "lower-case header" 1 "$(plant lower platform/a.h '#include <qwidget.h>')"
expect "app header" 1 "$(plant app core/a.cpp '#include "app/register/frmProtocollo.h"')"
expect "control header" 1 "$(plant control platform/a.cpp '#include "controls/record-bar/Rekalon8_ML.h"')"
expect "widget in the seam's header" 1 "$(plant seam platform/dialogs/Dialogs.h '#include <QDialog>')"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
