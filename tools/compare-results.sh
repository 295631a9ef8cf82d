#!/usr/bin/env bash
# Runs both example jobs for 240 h with the given methods (Refine 1) under two builds, each in a
# fresh copy, and compares "Time.txt" and "Data.txt" value by value: rows, values that differ,
# and how many of those differ by exactly one unit in the sixth decimal (a value on a rounding
# edge) or by more.
#   tools/compare-results.sh BEFORE/vemtor_06 AFTER/vemtor_06 [METHOD...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
before="$(realpath "${1:?usage: tools/compare-results.sh BEFORE AFTER [METHOD...]}")"
after="$(realpath "${2:?usage: tools/compare-results.sh BEFORE AFTER [METHOD...]}")"
shift 2
methods=("$@")
[[ ${#methods[@]} -gt 0 ]] || methods=(ode45 ode23 ode113 ode23t ode23tb)
scratch="$(mktemp -d "${TMPDIR:-/tmp}/vemtor-compare-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

run() {  # exe example method dir
  rm -rf "$4"
  cp -r "$root/examples/$2" "$4"
  chmod -R u+w "$4"
  sed -i -e "s/^solver=.*/solver=$3/" -e "s/^refine=.*/refine=1/" "$4/Settings.txt"
  (cd "$4" && "$1" osc 240 run >/dev/null 2>&1) || true
}

printf '%-18s %-9s %9s %9s %9s %9s\n' case file rows differ "edge(1e-6)" beyond
for example in entrained stiff; do
  for method in "${methods[@]}"; do
    run "$before" "$example" "$method" "$scratch/before"
    run "$after" "$example" "$method" "$scratch/after"
    for f in Time.txt Data.txt; do
      python3 - "$scratch/before/$f" "$scratch/after/$f" "$example/$method" "$f" <<'PY'
import sys
a = [l.split("\t") for l in open(sys.argv[1]).read().splitlines()]
b = [l.split("\t") for l in open(sys.argv[2]).read().splitlines()]
differ = edge = beyond = 0
for ra, rb in zip(a, b):
    for x, y in zip(ra, rb):
        if x != y:
            differ += 1
            # Units of the sixth decimal between the two printed values.
            units = abs(round(float(x) * 1e6) - round(float(y) * 1e6))
            if units <= 1: edge += 1
            else: beyond += 1
rows = "%d" % len(a) if len(a) == len(b) else "%d/%d" % (len(a), len(b))
print("%-18s %-9s %9s %9d %9d %9d" % (sys.argv[3], sys.argv[4], rows, differ, edge, beyond))
PY
    done
  done
done
