#!/usr/bin/env bash
# Builds the control interface's message fuzzer with clang and runs it from
# the committed seed corpus. Usage: run-fuzzer.sh BUILD_DIR [libFuzzer options...]
# make test runs it bounded (-runs=...); a longer run by hand, for example:
#   tests/rpc/fuzz/run-fuzzer.sh /tmp/rpc-fuzz -max_total_time=600
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build_dir="$1"
shift
exec bash "$here/../../../scripts/run-fuzzer.sh" "$here" "$build_dir" dmft_rpc_message_fuzzer \
    66000 "$here/rpc.dict" "$here/../fuzz-corpus" "$@"
