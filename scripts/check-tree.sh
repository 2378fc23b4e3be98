#!/usr/bin/env bash
# Cheap checks over the source tree: only src/backends/ includes SDL or Xlib headers.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=$(grep -rlE '^\s*#\s*include\s*[<"](SDL|X11/)' src --include='*.h' --include='*.cpp' | grep -v '^src/backends/' || true)
if [ -n "$bad" ]; then
  echo "check-tree: SDL or Xlib headers included outside src/backends/:" >&2
  echo "$bad" >&2
  exit 1
fi
