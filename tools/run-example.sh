#!/usr/bin/env bash
# Builds the program and runs the bundled example job in a fresh copy of it:
#   tools/run-example.sh [entrained|stiff] [HOURS]
# The results stay in build/example-<name>/ (a job consumes its input files, so the example
# in examples/ is never run in place).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
name="${1:-entrained}"
hours="${2:-240}"
build="$root/build"
[ -d "$root/examples/$name" ] || { echo "No example named $name in examples/" >&2; exit 1; }

BUILD_TARGET=vemtor_06 "$root/tools/build.sh" "$build" >/dev/null
job="$build/example-$name"
rm -rf "$job"
cp -r "$root/examples/$name" "$job"
model="$(basename "$(ls "$job"/*.ops)" .ops)"
(cd "$job" && "$build/vemtor_06" "$model" "$hours" run)

echo "Job directory: $job"
if [ -f "$job/ReturnMsg.txt" ]; then
  echo "ReturnMsg.txt: $(cat "$job/ReturnMsg.txt")"
fi
if [ -f "$job/Time.txt" ]; then
  echo "Results: $(wc -l <"$job/Time.txt") rows in Time.txt and Data.txt (one column per line of $model.ops)"
  ls "$job"
else
  echo "No results were written." >&2
  exit 1
fi
