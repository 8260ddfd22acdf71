#!/usr/bin/env bash
# Builds the unpackSettings fuzzer with clang and runs it from the committed
# seed corpus. Usage: run-fuzzer.sh BUILD_DIR [libFuzzer options...]
# make test runs it bounded (-runs=...); a longer run by hand, for example:
#   tests/settings/fuzz/run-fuzzer.sh /tmp/settings-fuzz -max_total_time=600
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build_dir="$1"
shift
exec bash "$here/../../../scripts/run-fuzzer.sh" "$here" "$build_dir" unpack_settings_fuzzer 4096 \
    "$here/json.dict" "$here/../fuzz-corpus" "$@"
