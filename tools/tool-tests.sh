#!/usr/bin/env bash
# Runs a test of the Python tools against a build folder, with the interpreter the build
# configured them with: tools/tool-tests.sh BUILD_DIR NAME (plot, sweep, ssh_sweep, slurm_sweep).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: tools/tool-tests.sh BUILD_DIR NAME}" && pwd)"
name="${2:?usage: tools/tool-tests.sh BUILD_DIR NAME}"
[ -x "$build/vemtor_06-plot" ] || { echo "$build has no vemtor_06-plot (see the CMake warning)" >&2; exit 1; }
python="$(head -1 "$build/vemtor_06-plot" | sed 's/^#!//')"
cd "$root/tests/tools"
VEMTOR_BUILD="$build" VEMTOR_EXAMPLES="$root/examples" "$python" "${name}_test.py"
