#!/usr/bin/env bash
# Builds one of the libFuzzer targets (each a small CMake project of its own,
# since libFuzzer needs clang while the main build uses g++) and runs it from
# its committed seed corpus.
# Usage: run-fuzzer.sh PROJECT_DIR BUILD_DIR FUZZER MAX_LEN DICT CORPUS [libFuzzer options...]
set -euo pipefail

project_dir="$1"
build_dir="$2"
fuzzer="$3"
max_len="$4"
dictionary="$5"
corpus="$6"
shift 6

compiler="${VEYRA_FUZZ_CXX:-clang++}"
cmake="${CMAKE_COMMAND:-cmake}"
if ! command -v "$compiler" >/dev/null; then
    echo "The fuzzer $fuzzer needs $compiler with libFuzzer (scripts/install-deps.sh installs clang and libclang-rt-14-dev)." >&2
    exit 1
fi

generator=()
if command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
"$cmake" -S "$project_dir" -B "$build_dir" "${generator[@]}" -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
"$cmake" --build "$build_dir"

# New inputs go to a fresh work corpus; the committed seeds stay as they are.
work="$build_dir/corpus"
rm -rf "$work"
mkdir -p "$work"
cd "$build_dir"
# Allocation stacks of two frames, which still name the allocator's caller.
# System libraries built without frame pointers (jsoncpp) make AddressSanitizer
# record a new full stack for almost every input and keep each one for the life
# of the process, which grows a fuzzer past its memory limit within minutes.
export ASAN_OPTIONS="${ASAN_OPTIONS:-malloc_context_size=2}"
exec "./$fuzzer" -max_len="$max_len" -dict="$dictionary" "$@" "$work" "$corpus"
