#!/usr/bin/env bash
# The Python package as a user installs it: pip without build isolation and without the
# network (Debian's setuptools and wheel), into a scratch virtual environment that sees
# Debian's numpy; then the README's example renders a PNG headless with the library named by
# KVLIB_LIBRARY. The source is copied first, so pip's build leftovers stay out of the tree.
# Arguments: the Python interpreter, the source dir, the shared library.
set -euo pipefail
PYTHON=$1 SOURCE=$2 LIBRARY=$3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp -r "$SOURCE/python" "$WORK/src"
"$PYTHON" -m venv --system-site-packages "$WORK/venv"
"$WORK/venv/bin/pip" install -q --no-build-isolation --no-index "$WORK/src" || fail "pip cannot install the package"
cd "$WORK"
DISPLAY= KVLIB_LIBRARY="$LIBRARY" PYTHONDONTWRITEBYTECODE=1 \
  "$WORK/venv/bin/python" "$SOURCE/python/examples/render_field.py" || fail "the example failed"
[ "$(head -c 4 field.png | tail -c 3)" = PNG ] || fail "the example wrote no PNG"
echo "python package test passed"
