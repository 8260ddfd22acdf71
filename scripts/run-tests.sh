#!/usr/bin/env bash
# The test command behind "make test": configures, builds and runs every suite
# it is given, each one even when one before it failed, and prints a short
# report: a line for each failing test or build and the totals of each suite.
# Everything the builds and the tests print goes to the log file instead,
# which the last line names.
#
# Usage: run-tests.sh LOG JOBS SUITE...
#   SUITE is "NAME|BUILD_FOLDER|CMAKE_OPTIONS", for example
#   "sanitizer tests|build-sanitize|-DCMAKE_BUILD_TYPE=Debug -DVEYRA_SANITIZE=ON".
#   CMAKE_FLAGS in the environment is given to every configuration.
set -uo pipefail
cd "$(dirname "$0")/.."

log="$1"
jobs="$2"
shift 2
mkdir -p "$(dirname "$log")"
: > "$log"

# The generous limit of a test that sets none of its own (CMake gives ours theirs).
default_timeout=120
status=0

section() {
    printf '\n===== %s =====\n' "$1" >> "$log"
}

for suite in "$@"; do
    IFS='|' read -r name folder options <<< "$suite"
    section "$name: configure and build in $folder"
    build_output="$(mktemp)"
    # shellcheck disable=SC2086 # the options are words of their own
    if ! { cmake -S . -B "$folder" ${CMAKE_FLAGS:-} $options &&
           cmake --build "$folder" -j "$jobs"; } > "$build_output" 2>&1; then
        cat "$build_output" >> "$log"
        echo "$name: the build failed; its first errors:"
        grep -E "error|Error|FAILED:" "$build_output" | head -n 5 | sed 's/^/    /'
        rm -f "$build_output"
        status=1
        continue
    fi
    cat "$build_output" >> "$log"
    rm -f "$build_output"

    section "$name: ctest in $folder"
    test_output="$(mktemp)"
    ctest --test-dir "$folder" --output-on-failure --timeout "$default_timeout" -j "$jobs" \
        > "$test_output" 2>&1
    result=$?
    cat "$test_output" >> "$log"
    # ctest ends with the totals and, when some failed, one line for each.
    sed -n '/^The following tests FAILED:/,$p' "$test_output" | grep -E '^[[:space:]]+[0-9]+ - ' |
        sed -E "s/^[[:space:]]+[0-9]+ - /$name: FAILED /"
    totals="$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$test_output" | tail -n 1)"
    if [ -n "$totals" ]; then
        echo "$name: $totals"
    else
        echo "$name: ctest ended (status $result) without its totals"
    fi
    if [ "$result" -ne 0 ]; then
        status=1
    fi
    rm -f "$test_output"
done

echo "Full log: $(realpath "$log")"
exit "$status"
