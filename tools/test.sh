#!/usr/bin/env bash
# Builds everything and runs all tests: tools/test.sh [BUILD_DIR] [-DOPTION=VALUE ...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true
"$root/tools/build.sh" "$build" "$@"
ctest --test-dir "$build" -j "$(nproc 2>/dev/null || echo 2)" --output-on-failure
