#!/usr/bin/env bash
# Runs both example jobs for 240 h with each integration method at Refine 1 and 4, and a
# refinement of the ode45 one-day seed, each in a fresh copy, and prints one line per result
# file: case, file, SHA-256. Two builds give the same bytes exactly when their outputs match:
#   tools/result-digest.sh PATH/TO/vemtor_06 > digest.txt
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exe="$(realpath "${1:?usage: tools/result-digest.sh PATH/TO/vemtor_06}")"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/vemtor-digest-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

digest() {  # case-name job-dir
  local f
  for f in Time.txt Data.txt LD.txt Temp.txt Vern.txt ParamVals.txt ReturnMsg.txt; do
    [ -f "$2/$f" ] && printf '%s\t%s\t%s\n' "$1" "$f" "$(sha256sum <"$2/$f" | cut -d' ' -f1)"
  done
  return 0
}

fresh() {  # example solver refine hours
  local job="$scratch/$1-$2-$3-$4"
  rm -rf "$job"
  cp -r "$root/examples/$1" "$job"
  chmod -R u+w "$job"
  sed -i -e "s/^solver=.*/solver=$2/" -e "s/^refine=.*/refine=$3/" "$job/Settings.txt"
  (cd "$job" && "$exe" osc "$4" run >/dev/null 2>&1) || true
  echo "$job"
}

for example in entrained stiff; do
  for method in ode45 ode23 ode113 ode15s ode23s ode23t ode23tb; do
    for refine in 1 4; do
      digest "$example/$method/refine$refine" "$(fresh "$example" "$method" "$refine" 240)"
    done
  done
done

seed="$(fresh entrained ode45 1 24)"
# The run consumed its inputs; the refinement reads them again.
cp "$root/examples/entrained/"{Params.txt,States.txt,LD.txt} "$seed/"
printf 'solver=bvp4c\nNMax=5000\n' >"$seed/Settings.txt"
(cd "$seed" && "$exe" osc 24 run >/dev/null 2>&1) || true
digest "entrained/bvp4c/ode45-one-day-seed" "$seed"
