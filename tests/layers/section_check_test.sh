#!/usr/bin/env bash
# The section check passes on the tree and fails on each planted include of
# the main window or of another section.
#   section_check_test.sh SOURCE_ROOT
set -uo pipefail
root="$1"
check="$(dirname "${BASH_SOURCE[0]}")/section_check.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/expect_exit.sh"
# plant NAME FILE LINE: a tree holding allowed includes and the planted line.
plant() {
  local t="$work/$1"
  mkdir -p "$t/app/register/entry" "$t/app/main-window" "$(dirname "$t/$2")"
  printf '#include "app/common/FinestraSezione.h"\n#include "app/print/StampantePredefinita.h"\n' \
    >"$t/app/register/entry/ok.cpp"
  echo '#include "app/register/frmProtocollo.h"' >"$t/app/main-window/SezioniProgramma.cpp"
  echo "$3" >"$t/$2"
  echo "$t"
}

expect "the tree" 0 bash "$check" "$root"
expect "own folder" 0 bash "$check" "$(plant own app/register/a.cpp '#include "app/register/entry/PannelloProtocollo.h"')"
expect "main window" 1 bash "$check" "$(plant main app/archives/a.cpp '#include "app/main-window/mdiFrmPrincipale.h"')"
expect "start-up road" 1 bash "$check" "$(plant road app/options/a.h '#  include "app/main-window/Main.h"')"
expect "other section" 1 bash "$check" "$(plant other app/register/x/a.cpp '#include "app/contacts/frmAnagrafica.h"')"
expect "shared folder" 1 bash "$check" "$(plant shared app/common/a.cpp '#include "app/register/frmProtocollo.h"')"

report
