#!/usr/bin/env bash
# The main job: builds the library and the viewer, then renders the bundled sample grid
# (with its points, over the sample map picture, in its ticked box, with the colour bar
# legend and a title) headless to sample.png (or the file given as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="${1:-sample.png}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/bin/kvview ]; then
  build/bin/kvview examples/sample.grd --points examples/sample.pts --picture examples/sample_picture.png \
    --box --decimals 0 --title "Sample field" --title2 "over the sample map" --legend-title "Value" \
    --out "$OUT" --size 800x600 --rotate -55,0,-25
  echo "wrote $OUT"
else
  echo "built build/lib/libkvlib.so (the viewer is not part of this build yet)"
fi
