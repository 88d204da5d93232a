#!/usr/bin/env bash
# Builds one libFuzzer target with AddressSanitizer and UndefinedBehaviorSanitizer and runs it:
#   scripts/fuzz.sh <TargetName> [seconds] [libFuzzer options...]
# <TargetName> is the name of tests/fuzz/<TargetName>.cpp (e.g. XmlReaderFuzz; the "Fuzz"
# suffix may be left out). The run starts from a scratch copy of tests/data/fuzz/<TargetName>,
# lasts 60 seconds unless told otherwise, and leaves crash inputs in build-fuzz/artifacts/.
# BUILD_DIR (default build-fuzz) and JOBS (default all processors) are honoured.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 <TargetName> [seconds] [libFuzzer options...]" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
target=$1
[[ $target == *Fuzz ]] || target=${target}Fuzz
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
if [ ! -f "$top/tests/fuzz/$target.cpp" ]; then
  echo "no fuzz target tests/fuzz/$target.cpp" >&2
  exit 2
fi

build=${BUILD_DIR:-$top/build-fuzz}
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja \
  -DTALVERA_FUZZ=ON -DTALVERA_SANITIZE="address;undefined" -DTALVERA_TESTS=ON >/dev/null
ninja -C "$build" -j "${JOBS:-$(nproc)}" "fuzz_$target"

corpus=$(mktemp -d "${TMPDIR:-/tmp}/fuzz_$target.XXXXXX")
trap 'rm -rf "$corpus"' EXIT
if [ -d "$top/tests/data/fuzz/$target" ]; then
  cp -r "$top/tests/data/fuzz/$target/." "$corpus/"
fi
artifacts=$build/artifacts/$target
mkdir -p "$artifacts"

# UBSan findings count as crashes too.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
"$build/tests/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=25 -rss_limit_mb=2560 \
  -artifact_prefix="$artifacts/" "$@" "$corpus"
