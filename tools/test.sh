#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, the
# real-window ones under Xvfb included; then the web build and its test in
# a headless browser (ZORVAT_WEB=0 leaves them out); then builds again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the unit and
# real-window tests on that build. Between the two, when clang has libFuzzer,
# the file readers are fuzzed for a minute (ZORVAT_FUZZ=0 leaves it out).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZORVAT_BUILD_DIR:-$ROOT/build-test}
ASAN_BUILD=${ZORVAT_ASAN_BUILD_DIR:-$ROOT/build-asan}
JOBS=${JOBS:-$(nproc)}

"$ROOT/tools/setup.sh"
# Cheap, and it names the file and line: an include against cmake/layers.txt
# stops everything before any build.
python3 "$ROOT/tools/check_layers.py" --root "$ROOT"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAT_DEV_LOGIN=ON
cmake --build "$BUILD" -j "$JOBS"
# A failing test does not hide the sanitizer run: both report, then the
# status says whether either failed.
status=0
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS") || status=1

# The readers of the game's files under libFuzzer for a bounded time, when
# Debian's clang has it (ctest above ran the repeatable loop over them);
# its corpus starts from the loop's seeds.
if [[ ${ZORVAT_FUZZ:-1} != 0 ]] && command -v clang++ >/dev/null &&
   echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
   clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  FUZZ_BUILD=${ZORVAT_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
  cmake -S "$ROOT" -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DZORVAT_TESTS=OFF -DZORVAT_BENCH=OFF -DZORVAT_LIBFUZZER=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
  cmake --build "$FUZZ_BUILD" -j "$JOBS" --target zorvat_files_fuzz
  mkdir -p "$FUZZ_BUILD/corpus"
  "$BUILD/zorvat_files_fuzz" --write-seeds "$FUZZ_BUILD/corpus"
  (cd "$FUZZ_BUILD" && ./zorvat_files_fuzz -max_total_time="${ZORVAT_FUZZ_SECONDS:-60}" -timeout=5 -max_len=4096 \
     -rss_limit_mb=2048 -print_final_stats=1 corpus) || status=1
fi

# The web build installs its own compiler and browser; its C libraries are
# built once per machine into a cache (tools/web/build-libs.sh).
if [[ ${ZORVAT_WEB:-1} != 0 ]]; then
  "$ROOT/tools/web/test.sh" "$BUILD" || status=1
fi

# Any finding fails: UBSan stops at the first, LeakSanitizer fails the exit
# status of a process that leaked outside tools/lsan.supp.
SAN_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$ROOT" -B "$ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAT_DEV_LOGIN=ON -DZORVAT_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$SAN_FLAGS" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$ASAN_BUILD" -j "$JOBS"
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$ROOT/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$ASAN_BUILD" && ctest --output-on-failure -j "$JOBS") || status=1
exit $status
