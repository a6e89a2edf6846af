#!/usr/bin/env bash
# End-to-end timing of kvview: generates smooth grid files (with some blank nodes) of
# 1000 x 1000 and 2000 x 2000 nodes into a scratch folder, then loads, meshes, compiles and
# saves an 800 x 800 PNG of each, reporting wall time and peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
DATA="${KV_BENCH_DATA:-/tmp/kvlib_bench}"
mkdir -p "$DATA"
[ -x build-release/bin/kvview ] || {
  cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF >/dev/null
  cmake --build build-release -j "$(nproc)" --target kvview >/dev/null
}
for n in 1000 2000; do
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
  out="$DATA/field_$n.png"
  /usr/bin/time -f "kvview ${n}x${n}: %e s wall, %M KB peak" \
    build-release/bin/kvview "$f" --out "$out" --size 800x800 --rotate -60,0,30
done
