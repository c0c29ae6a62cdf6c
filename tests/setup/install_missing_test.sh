#!/usr/bin/env bash
# The set-up step of scripts/veltrona.sh against stand-in package tools: a
# dpkg-query that knows the packages named in KNOWN (exit 1 for any other,
# as the real one does for a package it has never seen), an apt-get that
# records its calls and fails when told to, an id and a sudo for the
# not-root road.
set -uo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stubs="$work/bin"
mkdir -p "$stubs"

cat >"$stubs/dpkg-query" <<'STUB'
#!/usr/bin/env bash
shift 2 # -W -f=FORMAT
rc=0
for p in "$@"; do
  if [[ " ${KNOWN:-} " == *" $p "* ]]; then
    echo "ii  $p"
  else
    echo "dpkg-query: no packages found matching $p" >&2; rc=1
  fi
done
exit $rc
STUB
cat >"$stubs/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$CALLS"
[[ "$1" == update && -n "${FAIL_UPDATE:-}" ]] && exit 100
[[ "$*" == *install* && -n "${FAIL_INSTALL:-}" ]] && { echo "E: Unable to locate package" >&2; exit 100; }
exit 0
STUB
cat >"$stubs/cmake" <<'STUB'
#!/usr/bin/env bash
echo "cmake $*" >>"$CALLS"
STUB
cat >"$stubs/id" <<'STUB'
#!/usr/bin/env bash
echo "${FAKE_UID:-0}"
STUB
cat >"$stubs/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo $1" >>"$CALLS"
exec "$@"
STUB
chmod +x "$stubs"/*

program="$(bash -c 'source <(sed -n "/^packages=(/,/^)/p" "$1"); echo "${packages[*]}"' _ "$script")"
tests_only="$(bash -c 'source <(sed -n "/^test_packages=(/,/^)/p" "$1"); echo "${test_packages[*]}"' _ "$script")"
all="$program $tests_only"
passed=0 failed=0
# run NAME EXPECTED_EXIT [VAR=VALUE ...]: runs the set-up with those settings.
run() {
  local name="$1" want="$2"; shift 2
  : >"$work/calls"
  env "$@" CALLS="$work/calls" PATH="$stubs:$PATH" bash "$script" "${COMMAND:-setup}" >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL $name: exit $got, expected $want"; cat "$work/out" "$work/err"; failed=$((failed + 1)); return 1
  fi
  return 0
}
check() { # NAME CONDITION-DESCRIPTION COMMAND...
  local name="$1" what="$2"; shift 2
  if "$@"; then passed=$((passed + 1)); else
    echo "FAIL $name: $what"; echo "--- calls"; cat "$work/calls"; echo "--- output"; cat "$work/out" "$work/err"
    failed=$((failed + 1))
  fi
}

# Nothing ever installed: every package is installed, after one update.
if run "nothing installed" 0 KNOWN=""; then
  check "nothing installed" "update then one install of every package" \
    diff <(printf 'apt-get update -qq\napt-get install -y -qq --no-install-recommends %s\n' "$all") "$work/calls"
  check "nothing installed" "says what it installs" grep -q "Installing missing packages" "$work/out"
fi

# The build command on such a machine: installs once, then configures and
# builds into a folder that did not exist.
if COMMAND=build run "build after installing" 0 KNOWN="" VELTRONA_BUILD_DIR="$work/new/build"; then
  check "build after installing" "one install" test "$(grep -c "^apt-get install" "$work/calls")" -eq 1
  check "build after installing" "only the program's packages" \
    bash -c 'grep -qx "apt-get install -y -qq --no-install-recommends $2" "$1"' _ "$work/calls" "$program"
  check "build after installing" "configured, then built" \
    bash -c 'grep -q "^cmake -S .* -B $2 " "$1" && grep -q "^cmake --build $2 " "$1"' _ "$work/calls" "$work/new/build"
  # What the program runs once built, and the package that brings it: a
  # document opened, the mail program, the server's backup.
  for needed in xdg-open:xdg-utils xdg-email:xdg-utils pg_dump:postgresql; do
    check "build after installing" "${needed%%:*} comes with the program's packages (${needed#*:})" \
      bash -c 'grep "^apt-get install" "$1" | grep -qE " $2( |$)"' _ "$work/calls" "${needed#*:}"
  done
fi

# Everything there: no package tool is called.
if run "all installed" 0 KNOWN="$all"; then
  check "all installed" "no apt-get call" test ! -s "$work/calls"
fi

# Some there: only the others are asked for.
if run "some installed" 0 KNOWN="cmake g++ qpdf"; then
  check "some installed" "the installed ones are not asked for" \
    bash -c '! grep -Eq " (cmake|g\+\+|qpdf)( |$)" "$1"' _ "$work/calls"
  check "some installed" "the others are" grep -q " qt6-base-dev " "$work/calls"
fi

# Not root: through sudo.
if run "not root" 0 KNOWN="" FAKE_UID=1000; then
  check "not root" "apt-get runs through sudo" grep -qx "sudo apt-get" "$work/calls"
fi

# Failures are said and end the command.
if run "update fails" 1 KNOWN="" FAIL_UPDATE=1; then
  check "update fails" "says the package lists could not be read" grep -q "apt-get update failed" "$work/err"
  check "update fails" "no install tried" bash -c '! grep -q install "$1"' _ "$work/calls"
fi
if run "install fails" 1 KNOWN="" FAIL_INSTALL=1; then
  check "install fails" "names what failed" grep -q "apt-get install failed.*qt6-base-dev" "$work/err"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
