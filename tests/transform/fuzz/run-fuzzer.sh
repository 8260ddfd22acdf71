#!/usr/bin/env bash
# Builds the frame-path fuzzer with clang and runs it from the committed seed
# corpus. Usage: run-fuzzer.sh BUILD_DIR [libFuzzer options...]
# make test runs it bounded (-runs=...); a longer run by hand, for example:
#   tests/transform/fuzz/run-fuzzer.sh /tmp/transform-fuzz -max_total_time=600
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build_dir="$1"
shift
# Room for a whole YUY2 frame of the type's size (4608 bytes) and for JPEGs
# larger than that.
exec bash "$here/../../../scripts/run-fuzzer.sh" "$here" "$build_dir" mjpg_frame_fuzzer 8192 \
    "$here/jpeg.dict" "$here/../fuzz-corpus" "$@"
