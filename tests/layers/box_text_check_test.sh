#!/usr/bin/env bash
# The raw box text check passes on the tree and fails on a planted place
# that passes a literal text or a failure's text to a box.
#   box_text_check_test.sh SOURCE_ROOT
set -uo pipefail
root="$1"
here="$(dirname "${BASH_SOURCE[0]}")"
check="$here/box_text_check.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$here/expect_exit.sh"
# The interpreter itself, found once: a version manager's python3 is a
# script that takes a good part of a second to find it, every start.
py="$(python3 -c 'import sys; print(sys.executable)')" || exit 1
# plant NAME LINE: a tree of one file holding the line.
plant() {
  local t="$work/$1"
  mkdir -p "$t/app/register"
  printf 'void f() {\n    %s\n}\n' "$2" >"$t/app/register/a.cpp"
  echo "$t"
}
: >"$work/none.txt"

expect "the tree" 0 "$py" "$check" "$root"
expect "program's words" 0 "$py" "$check" \
  "$(plant words 'dialogs::MsgBox(LeggiStringaLingua("DE04") + QStringLiteral("\r\n") + LeggiStringaLingua(QStringLiteral("AG44")), dialogs::Critical, t, c.lastError());')" \
  "$work/none.txt"
expect "literal text" 1 "$py" "$check" \
  "$(plant literal 'dialogs::MsgBox(QStringLiteral("VisualizzaProtocolli \r\nErr = 13  ") + errore, dialogs::Critical);')" \
  "$work/none.txt"
expect "driver text" 1 "$py" "$check" \
  "$(plant driver 'vlt::dialogs::MsgBox(m_conn.lastError(), vlt::dialogs::Critical);')" "$work/none.txt"
expect "failure routine's words" 0 "$py" "$check" \
  "$(plant kind 'MostraAvviso(dlg::Failure::Changed, LeggiStringaLingua("TS04"), c.lastError());')" \
  "$work/none.txt"
expect "failure routine's raw text" 1 "$py" "$check" \
  "$(plant kindraw 'MostraAvviso(dlg::Failure::Busy, QStringLiteral("Database occupato"));')" "$work/none.txt"
expect "failure box's driver text" 1 "$py" "$check" \
  "$(plant boxraw 'dialogs::FailureBox(QStringLiteral("DB07"), &LeggiStringaLingua, c.lastError());')" \
  "$work/none.txt"
expect "over two lines" 1 "$py" "$check" \
  "$(plant lines 'dialogs::MsgBox(
        QString("Si è verificato un errore"), dialogs::Exclamation);')" "$work/none.txt"

report
