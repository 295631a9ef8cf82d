#!/usr/bin/env bash
# Configures and builds the project in a build folder (default: build) with extra CMake
# options passed through: tools/build.sh [BUILD_DIR] [-DOPTION=VALUE ...]
# BUILD_TARGET=<target> builds only that target (default: everything).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true
"$root/tools/install-deps.sh"
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" "$@" >/dev/null
else
  cmake -S "$root" -B "$build" "$@" >/dev/null
fi
target=()
[ -n "${BUILD_TARGET:-}" ] && target=(--target "$BUILD_TARGET")
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" "${target[@]}"
