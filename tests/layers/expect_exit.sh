# Sourced by the checks' own tests: expect NAME WANTED-EXIT COMMAND...
# runs the command and counts it passed when it exits as wanted, else shows
# its output. Needs $work (a scratch folder); report prints the counts and
# returns non-zero when any failed.
passed=0 failed=0
expect() {
  local name="$1" wanted="$2"
  shift 2
  "$@" >"$work/out" 2>&1
  local got=$?
  if [ "$got" -eq "$wanted" ]; then passed=$((passed + 1)); else
    echo "FAIL $name: exit $got, expected $wanted"; cat "$work/out"; failed=$((failed + 1))
  fi
}
report() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
