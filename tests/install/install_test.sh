#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a user meets there: the files in
# their GNU places, the SONAME, only Kv* symbols exported, and the README's C host built
# against the installed tree twice (pkg-config, then find_package) and run headless.
# Arguments: build dir, source dir, C compiler, C++ compiler, extra compile and link flags.
set -euo pipefail
BUILD=$1 SOURCE=$2 CC=$3 CXX=$4 FLAGS=${5:-}
PREFIX=$(mktemp -d)
trap 'rm -rf "$PREFIX"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

LIBDIR=$(cd "$PREFIX" && dirname "$(find . -name 'libkvlib.so.0.*' -type f | head -n1)")
LIBDIR=${LIBDIR#./}
[ -n "$LIBDIR" ] && [ "$LIBDIR" != . ] || fail "no libkvlib.so.0.N installed"
for f in include/kvlib/kvlib.h bin/kvview "$LIBDIR/pkgconfig/kvlib.pc" "$LIBDIR/cmake/KvLib/KvLibConfig.cmake"; do
  [ -f "$PREFIX/$f" ] || fail "$f is not installed"
done
[ "$(readlink "$PREFIX/$LIBDIR/libkvlib.so")" = libkvlib.so.0 ] || fail "libkvlib.so does not link to libkvlib.so.0"
readlink "$PREFIX/$LIBDIR/libkvlib.so.0" | grep -Eq '^libkvlib\.so\.0\.[0-9]+$' \
  || fail "libkvlib.so.0 does not link to libkvlib.so.0.N"
readelf -d "$PREFIX/$LIBDIR/libkvlib.so" | grep -q 'Library soname: \[libkvlib.so.0\]' \
  || fail "SONAME is not libkvlib.so.0"
# Sanitizer builds carry their runtime's hooks; the library's own exports are all Kv*.
if [ -z "$FLAGS" ]; then
  others=$(nm -D --defined-only "$PREFIX/$LIBDIR/libkvlib.so" | awk '$2 ~ /[TDBRVW]/ && $3 !~ /^Kv/ {print $3}')
  [ -z "$others" ] || fail "exports other than Kv*: $others"
fi

export DISPLAY=
GRID="$SOURCE/examples/sample.grd"

# 1. pkg-config, compiled as the README says, linked by the C++ driver (sanitizer runtimes).
export PKG_CONFIG_PATH="$PREFIX/$LIBDIR/pkgconfig"
# shellcheck disable=SC2046,SC2086
"$CC" $FLAGS -c "$SOURCE/examples/minimal_host.c" -o "$PREFIX/host.o" $(pkg-config --cflags kvlib)
# shellcheck disable=SC2046,SC2086
"$CXX" $FLAGS "$PREFIX/host.o" -o "$PREFIX/host_pc" $(pkg-config --libs kvlib) -Wl,-rpath,"$PREFIX/$LIBDIR"
"$PREFIX/host_pc" "$GRID" "$PREFIX/pc.png" </dev/null >/dev/null || fail "the pkg-config host failed"
[ -s "$PREFIX/pc.png" ] || fail "the pkg-config host wrote no image"

# 2. find_package from a tiny CMake project.
cmake -S "$SOURCE/tests/install/find_package_host" -B "$PREFIX/host_build" \
  -DCMAKE_PREFIX_PATH="$PREFIX" -DKV_HOST_SOURCE="$SOURCE/examples/minimal_host.c" \
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" \
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_EXE_LINKER_FLAGS="$FLAGS" >/dev/null
cmake --build "$PREFIX/host_build" >/dev/null
"$PREFIX/host_build/minimal_host" "$GRID" "$PREFIX/cmake.png" </dev/null >/dev/null || fail "the find_package host failed"
[ -s "$PREFIX/cmake.png" ] || fail "the find_package host wrote no image"

# 3. The installed viewer finds the installed library.
"$PREFIX/bin/kvview" --version >/dev/null || fail "the installed kvview does not run"
echo "install test passed"
