#!/usr/bin/env bash
# Builds the unpackSettings fuzzer with clang and runs it from the committed
# seed corpus. Usage: run-fuzzer.sh BUILD_DIR [libFuzzer options...]
# make test runs it bounded (-runs=...); a longer run by hand, for example:
#   tests/settings/fuzz/run-fuzzer.sh /tmp/settings-fuzz -max_total_time=600
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build_dir="$1"
shift

compiler="${VEYRA_FUZZ_CXX:-clang++}"
cmake="${CMAKE_COMMAND:-cmake}"
if ! command -v "$compiler" >/dev/null; then
    echo "The settings fuzzer needs $compiler with libFuzzer (scripts/install-deps.sh installs clang and libclang-rt-14-dev)." >&2
    exit 1
fi

generator=()
if command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
"$cmake" -S "$here" -B "$build_dir" "${generator[@]}" -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
"$cmake" --build "$build_dir"

# New inputs go to a fresh work corpus; the committed seeds stay as they are.
work="$build_dir/corpus"
rm -rf "$work"
mkdir -p "$work"
cd "$build_dir"
# Debian's jsoncpp is built without frame pointers, so AddressSanitizer's fast
# unwinder records a new allocation stack for almost every input; it keeps each
# one for the life of the process, which grows the fuzzer past its memory limit
# within minutes. Two frames keep that bounded and still name the allocator's caller.
export ASAN_OPTIONS="${ASAN_OPTIONS:-malloc_context_size=2}"
exec ./unpack_settings_fuzzer -max_len=4096 -dict="$here/json.dict" "$@" \
    "$work" "$here/../fuzz-corpus"
