#!/usr/bin/env bash
# Builds with the sanitizers (clang) and runs the tests under them, each build in its own folder:
#   asan  AddressSanitizer and UndefinedBehaviorSanitizer, the whole suite as scripts/test.sh runs
#         it (window tests under Xvfb, fuzz corpus replays included), in build-asan/
#   tsan  ThreadSanitizer, the session, peer, transfer and voice tests, in build-tsan/
#   scripts/sanitize.sh [asan] [tsan]        (both when none is named)
# Any report stops its test and fails the run. The only suppressions are the files in
# tests/sanitizers/, which name system libraries. At the end the script prints the tests that ran,
# the tests that failed and the reports suppressed, by library. Each run's whole output stays in
# its own log in each build folder, sanitize-<date>-<time>.log (sanitize.log names the latest), so
# that a failure that does not come back can still be read. ASAN_BUILD_DIR, TSAN_BUILD_DIR and JOBS
# are honoured. STRESS=1 runs the tests (not the builds) while a CPU hog (stress-ng) keeps every
# core busy, as scripts/test.sh does. Each test program has the bound ctest gives it (900 s,
# TEST_BOUND): a deadlock fails the run and names the program instead of hanging it. Ctrl+C (or
# TERM) ends the running test program and the script.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
supp=$top/tests/sanitizers
jobs=${JOBS:-$(nproc)}
# As tests/CMakeLists.txt bounds each test program for ctest.
bound=${TEST_BOUND:-900}
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(asan tsan)
for kind in "${kinds[@]}"; do
  case $kind in asan|tsan) ;; *) echo "usage: $0 [asan] [tsan]" >&2; exit 2 ;; esac
done

"$top/scripts/install-deps.sh"

# Tests never read or write the real user's settings.
export HOME=$(mktemp -d)
export XDG_CONFIG_HOME=$HOME/.config XDG_RUNTIME_DIR=$HOME/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
stress_pid=
trap 'rm -rf "$HOME"; [ -z "$stress_pid" ] || kill "$stress_pid" 2>/dev/null || true' EXIT

# With STRESS=1, a CPU hog on every core while the tests run.
start_stress() {
  [ "${STRESS:-0}" = 1 ] || return 0
  # A session of its own: stress-ng ends its workers by signalling its whole process group.
  setsid stress-ng --cpu 0 --quiet &
  stress_pid=$!
}
stop_stress() {
  [ -z "$stress_pid" ] || kill "$stress_pid" 2>/dev/null || true
  stress_pid=
}

# Each ThreadSanitizer test program runs under timeout, in a process group of its own that a Ctrl+C
# at the terminal does not reach: an interrupt of the script ends that group, then the script.
program_pid=
interrupted() { # <exit status>
  trap - INT TERM
  if [ -n "$program_pid" ]; then
    # timeout passes the signal on to its whole group (xvfb-run, its server and the test).
    kill -TERM "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  stop_stress
  echo "sanitizer run interrupted" >&2
  exit "$1"
}
trap 'interrupted 130' INT
trap 'interrupted 143' TERM

# A log of this run's own in the build folder, which sanitize.log then names.
new_log() { # <build folder>
  local log
  log=$1/sanitize-$(date +%Y%m%d-%H%M%S).log
  : >"$log"
  ln -sfn "$(basename "$log")" "$1/sanitize.log"
  echo "$log"
}

configure() { # <build folder> <sanitizers>
  CC=clang CXX=clang++ cmake -S "$top" -B "$1" -G Ninja -DTALVERA_SANITIZE="$2" -DTALVERA_TESTS=ON \
    -DTALVERA_FUZZ=OFF >/dev/null
}

# The figures of one log: tests run, fuzz inputs replayed, the tests that failed, suppressed
# reports by library.
summarise() { # <title> <log>
  python3 - "$1" "$2" <<'EOF'
import re, sys, collections
title, path = sys.argv[1], sys.argv[2]
tests = inputs = 0
suppressed = collections.Counter()
failed = []
programs = []
running = {}  # the test each program was running, until gtest says how it ended
listing = False
section = {}
program = ""
for raw in open(path, errors="replace"):
    # ctest -V prefixes each line with the test's number; the programs run one by one print theirs
    # bare, after a line that names the program.
    match = re.match(r"^(\d+): ?(.*)$", raw.rstrip("\n"))
    key, line = (match.group(1), match.group(2)) if match else (program, raw.rstrip("\n"))
    if m := re.match(r"=== test program (\S+)$", line):
        program = m.group(1)
    elif m := re.match(r"=== test program (\S+) failed \((.*)\)$", line):
        programs.append(f"test program {m.group(1)} ({m.group(2)})")
    elif m := re.match(r"\[==========\] (\d+) tests? from .* ran", line):
        tests += int(m.group(1))
    elif m := re.match(r"\[ RUN      \] (\S+)", line):
        running[key] = m.group(1)
    elif m := re.match(r"\[ +(OK|FAILED|SKIPPED) +\] (\S+?),?( |$)", line):
        # gtest names a failed test once as it ends and again in its summary.
        if m.group(1) == "FAILED" and "." in m.group(2) and m.group(2) not in failed:
            failed.append(m.group(2))
        running.pop(key, None)
    elif line.startswith("The following tests FAILED:"):
        listing = True
    elif listing and (m := re.match(r"\s*\d+ - (\S+) \((.*)\)$", line)):
        # ctest's list of failed test programs: one that crashed or timed out names no test.
        programs.append(f"test program {m.group(1)} ({m.group(2)})")
    elif m := re.match(r"replayed (\d+) inputs", line):
        inputs += int(m.group(1))
    elif line.startswith("Suppressions used:") or line.startswith("ThreadSanitizer: Matched"):
        section[key] = line.startswith("Suppressions")
    elif key in section:
        # LSan: "count bytes template"; TSan: "count kind:template".
        if m := re.match(r"^\s+(\d+)\s+\d+\s+(\S+)$", line):
            suppressed["leak:" + m.group(2)] += int(m.group(1))
        elif m := re.match(r"^\s*(\d+)\s+(\w+:\S+)$", line):
            suppressed[m.group(2)] += int(m.group(1))
        elif not line.strip().startswith("count"):
            del section[key]
# A sanitizer report or a crash ends the program inside its test, which gtest then never ends.
failed += [f"{name} (did not end: its program stopped inside it)" for name in running.values()]
failed += programs
print(f"== {title}: {tests} tests run, {inputs} fuzz inputs replayed")
for name in failed:
    print(f"   FAILED  {name}")
if not suppressed:
    print("   no report suppressed")
for name, count in sorted(suppressed.items()):
    print(f"   {count:6d} suppressed  {name}")
EOF
}

status=0
for kind in "${kinds[@]}"; do
  if [ "$kind" = asan ]; then
    build=${ASAN_BUILD_DIR:-$top/build-asan}
    configure "$build" "address;undefined"
    ninja -C "$build" -j "$jobs"
    export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
    export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp
    log=$(new_log "$build")
    echo "AddressSanitizer log: $log"
    start_stress
    (cd "$build" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest -V -j "$jobs") >"$log" 2>&1 \
      || { status=1; grep -E "Failed|\*\*\*|ERROR: |runtime error|SUMMARY" "$log" | tail -40 || true; }
    stop_stress
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
    summarise "AddressSanitizer + UndefinedBehaviorSanitizer" "$log"
  else
    build=${TSAN_BUILD_DIR:-$top/build-tsan}
    configure "$build" "thread"
    ninja -C "$build" -j "$jobs" test_session test_peer test_transfer test_voice
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:print_suppressions=1:suppressions=$supp/tsan.supp"
    log=$(new_log "$build")
    echo "ThreadSanitizer log: $log"
    start_stress
    # Two messages of 8 MiB each way, or a file of 200 MiB, take minutes of deflating and parsing
    # under ThreadSanitizer and outwait their test; the AddressSanitizer run keeps them.
    for binary in test_session test_peer test_transfer test_voice; do
      echo "=== test program $binary" >>"$log"
      # timeout signals its whole process group: xvfb-run, its server and the test program.
      # In the background, so that a signal's trap runs at once rather than after the program.
      (cd "$build/tests" && exec timeout -k 30 "$bound" xvfb-run -a -s "-screen 0 1280x1024x24" "./$binary" \
        --gtest_filter='-*EightMebibyteMessages*:*TwoHundredMebibyte*') >>"$log" 2>&1 &
      program_pid=$!
      result=0
      wait "$program_pid" || result=$?
      program_pid=
      if [ "$result" -ne 0 ]; then
        status=1
        why="exit $result"
        [ "$result" -ne 124 ] && [ "$result" -ne 137 ] || why="ran out of its $bound s"
        echo "=== test program $binary failed ($why)" | tee -a "$log"
        grep -E "WARNING: ThreadSanitizer|FAILED|SUMMARY" "$log" | tail -40 || true
      fi
    done
    stop_stress
    unset TSAN_OPTIONS
    summarise "ThreadSanitizer (session, peer, transfer and voice tests)" "$log"
  fi
done
[ "$status" -eq 0 ] || echo "sanitizer run failed; see the logs named above" >&2
exit "$status"
