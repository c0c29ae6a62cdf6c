#!/usr/bin/env bash
# The include check passes on the tree and fails on each planted wrong
# include (and leaves the dialogs seam's own sources alone).
#   include_check_test.sh SOURCE_ROOT QT_WIDGETS_INCLUDE_DIR
set -uo pipefail
root="$1" widgets="$2"
check="$(dirname "${BASH_SOURCE[0]}")/include_check.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/expect_exit.sh"
# plant NAME FILE LINE: a tree holding one allowed file and the planted line.
plant() {
  local t="$work/$1"
  mkdir -p "$t/core" "$t/platform/dialogs" "$(dirname "$t/$2")"
  echo '#include <QString>' >"$t/core/fine.cpp"
  echo '#include <QMessageBox>' >"$t/platform/dialogs/Seam.cpp"
  echo "$3" >"$t/$2"
  echo "$t"
}

expect "the tree" 0 bash "$check" "$root" "$widgets"
expect "allowed includes" 0 bash "$check" "$(plant allowed core/x/ok.h '#include "platform/db/Connection.h"')" "$widgets"
expect "widget in core" 1 bash "$check" "$(plant widget core/register/a.cpp '#include <QPushButton>')" "$widgets"
expect "module header" 1 bash "$check" "$(plant module core/a.h '#  include <QtWidgets>')" "$widgets"
expect "prefixed widget" 1 bash "$check" "$(plant prefixed platform/db/a.cpp '#include <QtWidgets/QTableView>')" "$widgets"
expect "lower-case header" 1 bash "$check" "$(plant lower platform/a.h '#include <qwidget.h>')" "$widgets"
expect "app header" 1 bash "$check" "$(plant app core/a.cpp '#include "app/register/frmProtocollo.h"')" "$widgets"
expect "control header" 1 bash "$check" "$(plant control platform/a.cpp '#include "controls/record-bar/Rekalon8_ML.h"')" "$widgets"
expect "widget in the seam's header" 1 bash "$check" "$(plant seam platform/dialogs/Dialogs.h '#include <QDialog>')" "$widgets"

report
