#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UBSan, nothing else of the tree) and
# runs each over its seed corpus for a bounded time.
#   scripts/fuzz.sh [seconds per target] [target ...]
# Seconds default to 30. FUZZ_RUNS caps the executions per target as well; FUZZ_SEED sets
# libFuzzer's random seed (1 by default, so a slower machine runs a prefix of the same
# sequence of inputs and a run is repeatable; 0 picks a new seed each run); FUZZ_BUILD_DIR
# names the build folder (build-fuzz). New inputs go to <build>/corpus/<target>, crashes to
# <build>/crashes/, the output of each run to <build>/fuzz-logs/<target>.log. Exits non-zero
# when a target finds a fault; prints executions and coverage of each run.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-30}
shift || true
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
ALL=(grid_reader_fuzz points_reader_fuzz picture_reader_fuzz tokenizer_fuzz overlay_layout_fuzz)
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=("${ALL[@]}")

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=ON -DKV_FUZZ=ON -DKV_TESTS=OFF \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang "${launcher[@]}" >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target kv_fuzz

SEEDS="$BUILD/seeds"
rm -rf "$SEEDS"
mkdir -p "$SEEDS" "$BUILD/crashes" "$BUILD/fuzz-logs"
cp -r tests/fuzz/corpus/. "$SEEDS/"
python3 tests/fuzz/make_picture_seeds.py "$SEEDS/picture_reader_fuzz"
for t in grid_reader points_reader tokenizer overlay_layout; do
  [ -d "$SEEDS/$t" ] && mv "$SEEDS/$t" "$SEEDS/${t}_fuzz"
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export DISPLAY=

status=0
printf '%-22s %10s %8s %8s %s\n' target executions cov ft result
for t in "${TARGETS[@]}"; do
  corpus="$BUILD/corpus/$t"
  mkdir -p "$corpus"
  log="$BUILD/fuzz-logs/$t.log"
  limits=(-max_total_time="$SECONDS_EACH" -seed="${FUZZ_SEED:-1}" -timeout=25 -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1
          -artifact_prefix="$BUILD/crashes/$t-")
  [ -n "${FUZZ_RUNS:-}" ] && limits+=(-runs="$FUZZ_RUNS")
  result=ok
  "$BUILD/bin/$t" "${limits[@]}" "$corpus" "$SEEDS/$t" >"$log" 2>&1 || { result=FAILED; status=1; }
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
  printf '%-22s %10s %8s %8s %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$result"
  [ "$result" = ok ] || tail -40 "$log"
done
exit $status
