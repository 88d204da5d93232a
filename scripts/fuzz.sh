#!/usr/bin/env bash
# Builds one libFuzzer target with AddressSanitizer and UndefinedBehaviorSanitizer and runs it:
#   scripts/fuzz.sh <TargetName> [seconds] [libFuzzer options...]
# <TargetName> is the name of tests/fuzz/<TargetName>.cpp (e.g. XmlReaderFuzz; the "Fuzz"
# suffix may be left out). The run starts from a scratch copy of tests/data/fuzz/<TargetName>,
# lasts 60 seconds unless told otherwise, runs under Xvfb, and leaves crash inputs in
# build-fuzz/artifacts/. Later libFuzzer options win over the ones given here (-max_len ...).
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

# Inputs that are peer messages may be as long as the framing allows (8 MiB); up to 1 MB of them
# is what the run tries. The replies of the server are records of known sizes.
case $target in
  PeerFramingFuzz|XmlReaderFuzz|MessageDispatcherFuzz|FileTransferFuzz|IdentityKeyFuzz|PeerPictureFuzz|\
  ConversationModelFuzz|StatusProfileReplyFuzz|ChatRoomListFuzz|URLListFuzz)
    max_len=1048576 ;;
  *)
    max_len=65536 ;;
esac

# UBSan findings count as crashes too; leaks count, apart from the system libraries' own.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/sanitizers/lsan.supp}
# The session targets start the GUI run-time (the account data reads the desktop's fonts).
xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tests/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=25 -rss_limit_mb=2560 \
  -max_len="$max_len" -artifact_prefix="$artifacts/" "$@" "$corpus"
