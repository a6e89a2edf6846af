#!/usr/bin/env bash
# End-to-end cost of kvview and of the view's frames, optionally beside an older revision.
#
#   scripts/bench-kvview.sh [--old REV] [--sizes "1000 2000"]
#
# Generates smooth grid files with scattered blank nodes (1000 x 1000 and 2000 x 2000) into
# a scratch folder, then for each tree (this one, and REV when given, built in Release in
# the scratch folder) runs `kvview GRID --out x.png --size 800x800` with the default bands
# and with 240 bands, reporting CPU time (user + sys) and peak resident memory, and runs
# bench/frame_time on the 1000 x 1000 field: milliseconds per 800 x 800 headless frame at
# rest and while the left button drags. CPU time is the figure to compare: it holds up on a
# busy machine far better than wall time.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
DATA="${KV_BENCH_DATA:-/tmp/kvlib_bench}"
OLD_REV=""
SIZES="1000 2000"
while [ $# -gt 0 ]; do
  case "$1" in
    --old) OLD_REV="$2"; shift 2 ;;
    --sizes) SIZES="$2"; shift 2 ;;
    *) echo "usage: $0 [--old REV] [--sizes \"1000 2000\"]" >&2; exit 2 ;;
  esac
done
mkdir -p "$DATA"
JOBS="${KV_BENCH_JOBS:-2}"
LIBS="-lGL -lEGL -lGLU -lX11 -lfreetype -lfontconfig -lpng -lcairo -lpthread"

# build SRC BUILD [extra compile flags for frame_time]: kvview and frame_time in Release.
build() {
  local src="$1" out="$2" extra="${3:-}"
  cmake -S "$src" -B "$out" -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF >/dev/null
  cmake --build "$out" -j "$JOBS" --target kvview kvlib_static >/dev/null
  # shellcheck disable=SC2086
  c++ -O2 -std=c++20 $extra -I"$src/src" -I"$src/include" "$ROOT/bench/frame_time.cpp" \
    "$(find "$out" -name libkvlib_static.a | head -1)" $LIBS -o "$out/frame_time"
}

trees=("new")
build "$ROOT" "$ROOT/build-release"
declare -A BIN=(["new"]="$ROOT/build-release")
if [ -n "$OLD_REV" ]; then
  OLD_SRC="${KV_BENCH_OLD_SRC:-$DATA/old-src}"
  OLD_BUILD="${KV_BENCH_OLD_BUILD:-$DATA/old-build}"
  [ -d "$OLD_SRC" ] || git worktree add --detach "$OLD_SRC" "$OLD_REV" >/dev/null
  # Trees before the merged paints delivered posted paints in order and had no updateWindow.
  extra=""
  grep -q "bool updateWindow" "$OLD_SRC/src/platform/platform.h" || extra="-DKV_FIFO_PAINTS"
  build "$OLD_SRC" "$OLD_BUILD" "$extra"
  trees=("old" "new")
  BIN["old"]="$OLD_BUILD"
fi

for n in $SIZES; do
  f="$DATA/field_$n.grd"
  if [ ! -s "$f" ]; then
    awk -v n="$n" 'BEGIN {
      print n; for (i = 0; i < n; i++) printf "%d%s", i, (i < n - 1 ? " " : "\n");
      print n; for (j = 0; j < n; j++) printf "%d%s", j, (j < n - 1 ? " " : "\n");
      for (j = n - 1; j >= 0; j--) for (i = 0; i < n; i++) {
        if ((i * 7 + j * 13) % 997 == 0) { print "n/a"; continue }
        u = i / n; v = j / n;
        printf "%.4f\n", 100 * sin(3.1 * u) * cos(2.3 * v) + 30 * exp(-((u - .7)^2 + (v - .3)^2) * 18)
      } }' > "$f"
  fi
done

printf "%-4s %-10s %-8s %10s %10s\n" tree grid bands "cpu s" "peak MB"
for n in $SIZES; do
  for bands in default 240; do
    for t in "${trees[@]}"; do
      opts=()
      [ "$bands" = default ] || opts=(--bands "$bands")
      /usr/bin/time -o "$DATA/time.txt" -f "%U %S %M" "${BIN[$t]}/bin/kvview" "$DATA/field_$n.grd" \
        --out "$DATA/out_$t.png" --size 800x800 --rotate -60,0,30 "${opts[@]}" >/dev/null 2>&1
      read -r user sys rss < <(tail -1 "$DATA/time.txt")
      awk -v t="$t" -v n="${n}x$n" -v b="$bands" -v u="$user" -v s="$sys" -v m="$rss" \
        'BEGIN { printf "%-4s %-10s %-8s %10.2f %10.0f\n", t, n, b, u + s, m / 1024 }'
    done
  done
done

for t in "${trees[@]}"; do
  echo "frames, $t tree, 1000 x 1000 at 800 x 800:"
  LP_NUM_THREADS="${LP_NUM_THREADS:-0}" "${BIN[$t]}/frame_time" 1000 20
done
