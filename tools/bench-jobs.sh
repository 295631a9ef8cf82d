#!/usr/bin/env bash
# Whole-process timings of the bundled example jobs with each integration method, then the
# work counters of the same solves (derivative evaluations, steps, rejected steps):
#   tools/bench-jobs.sh [BUILD_DIR] [RUNS]
# Each run starts from a fresh copy of the example (a job consumes its inputs); the figure
# reported is the best wall time of RUNS runs (default 5) of `vemtor_06 osc 240`.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"
runs="${2:-5}"
methods=(ode45 ode23 ode113 ode15s ode23s ode23t ode23tb)

"$root/tools/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
for target in vemtor_06 methods_bench; do
  [ -x "$build/$target" ] || { echo "$build/$target was not built" >&2; exit 1; }
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/vemtor-bench-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

printf '%-10s %-8s %10s %8s  %s\n' example method "best ms" rows outcome
for example in entrained stiff; do
  for method in "${methods[@]}"; do
    best=""
    outcome="ok"
    rows="-"
    for ((k = 0; k < runs; k++)); do
      job="$scratch/job"
      rm -rf "$job"
      cp -r "$root/examples/$example" "$job"
      chmod -R u+w "$job"
      sed -i "s/^solver=.*/solver=$method/" "$job/Settings.txt"
      start=$EPOCHREALTIME
      (cd "$job" && "$build/vemtor_06" osc 240 run 2>/dev/null) || true
      end=$EPOCHREALTIME
      us=$(( (${end/./} - ${start/./}) ))
      if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
      if [ -f "$job/ReturnMsg.txt" ]; then
        outcome="failed: $(head -c 120 "$job/ReturnMsg.txt")"
      elif [ -f "$job/Time.txt" ]; then
        rows=$(wc -l <"$job/Time.txt")
      else
        outcome="no results"
      fi
    done
    printf '%-10s %-8s %10s %8s  %s\n' "$example" "$method" \
      "$(awk -v us="$best" 'BEGIN { printf "%.1f", us / 1000 }')" "$rows" "$outcome"
  done
done

echo
echo "Work counters of the same solves (in-process, model and recorder, no file input/output):"
"$build/methods_bench" --benchmark_min_time=0.2
