#!/usr/bin/env bash
# Whole-process timings of the entrained example (240 h, RelTol 1e-6, AbsTol 1e-8, MaxStep 1)
# side by side in one run: our ode45, ode113 and ode15s jobs against SciPy's RK45 and BDF as a
# Python user runs them and against a C program of ours on SUNDIALS CVODE (BDF and Adams), all
# on the same equations writing the same rows with "%f". Every timed run gets a fresh job
# directory (hyperfine --prepare) and starts in it, as a caller starts the program; the commands
# are timed in interleaved rounds and the median
# of the rounds' fastest runs is reported (on a shared machine noise only adds time), with the ratios and each of our jobs' floor (start-up plus
# the job's own evaluations times the cost of one, from methods_bench and equations_bench).
#   tools/bench-peers.sh [--install] [--rounds R] [--runs N] BUILD_DIR [BASELINE_vemtor_06]
# --install installs the peers' packages (python3-scipy, libsundials-dev) with apt-get; they
# are benchmark peers only, never dependencies of the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
install=0 rounds=3 runs=10
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --install) install=1 ;;
    --rounds) rounds=$2; shift ;;
    --runs) runs=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
build="$(realpath "${1:?usage: tools/bench-peers.sh [--install] [--rounds R] [--runs N] BUILD_DIR [BASELINE]}")"
baseline="${2:+$(realpath "$2")}"
exe="$build/vemtor_06"

if [[ $install == 1 ]]; then
  sudo=""; [[ $(id -u) == 0 ]] || sudo=sudo
  $sudo apt-get install -y python3-scipy libsundials-dev hyperfine
fi
scipy_python=""
for py in /usr/bin/python3 python3; do
  if command -v "$py" >/dev/null && "$py" -c 'import scipy.integrate' 2>/dev/null; then
    scipy_python="$(command -v "$py")"; break
  fi
done
[[ -n $scipy_python ]] || { echo "no Python with SciPy (use --install)" >&2; exit 1; }
report_python="$(command -v python3)"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/vemtor-peers-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
cc -O2 -o "$scratch/cvode_peer" "$root/bench/peers/cvode_peer.c" -lsundials_cvode \
  -lsundials_nvecserial -lsundials_sunlinsoldense -lsundials_sunmatrixdense \
  -lsundials_sunnonlinsolfixedpoint -lm

# name, solver setting (ours) and command, in the order of the table. Every command runs in the
# one job directory, which its --prepare lays afresh; hyperfine and the commands start in it, so
# no launcher (env, a shell) adds its own start-up to any of them.
job="$scratch/job"
mkdir -p "$job"
names=() prepares=() commands=()
add() {  # name solver command
  names+=("$1")
  prepares+=("bash -c \"find '$job' -mindepth 1 -delete && cp -r '$root/examples/entrained/.' '$job/' && chmod -R u+w '$job' && sed -i 's/^solver=.*/solver=$2/' '$job/Settings.txt'\"")
  commands+=("$3")
}
# Both programs are timed from copies made here, as an installation copies them: a program
# file just written by the linker is mapped from smaller page-cache pieces than a copied one,
# and started 0.05-0.1 ms slower for it on this machine (the same program, measured both ways).
mkdir -p "$scratch/ours" "$scratch/baseline"
cp "$exe" "$scratch/ours/vemtor_06"
[[ -z $baseline ]] || cp "$baseline" "$scratch/baseline/vemtor_06"
# Whatever command opens a round runs 0.2-0.3 ms slower than the same command later in it
# (measured with the one program as both ours and the baseline), so every round opens with a
# trivial job that is not reported.
add settle-start-up ode45 "'$scratch/ours/vemtor_06' osc 0.001 run"
for prog in "$scratch/ours/vemtor_06" ${baseline:+"$scratch/baseline/vemtor_06"}; do
  prefix=""; [[ $prog == "$scratch/ours/vemtor_06" ]] || prefix="baseline-"
  add "${prefix}start-up" ode45 "'$prog' osc 0.001 run"
  for m in ode45 ode113 ode15s; do add "$prefix$m" "$m" "'$prog' osc 240 run"; done
done
add scipy-RK45 ode45 "'$scipy_python' '$root/bench/peers/scipy_peer.py' RK45 240"
add scipy-BDF ode45 "'$scipy_python' '$root/bench/peers/scipy_peer.py' BDF 240"
add cvode-BDF ode45 "'$scratch/cvode_peer' bdf 240"
add cvode-Adams ode45 "'$scratch/cvode_peer' adams 240"

echo "final states against tests/data/entrained.reference.tsv, and the solvers' counters:"
for k in "${!names[@]}"; do
  [[ ${names[$k]} == *start-up ]] && continue
  bash -c "${prepares[$k]}"
  counters="$(cd "$job" && bash -c "${commands[$k]}" 2>&1 >/dev/null | tail -1)"
  "$report_python" "$root/bench/peers/report.py" check "$root/tests/data/entrained.reference.tsv" \
    "$job/Data.txt" "${names[$k]}"
  [[ -n $counters ]] && echo "                   $counters"
done

# Our jobs' floors: evaluations from methods_bench, one evaluation's cost from equations_bench.
# The fastest of ten repetitions: on a shared machine noise only adds time.
ns="$("$build/equations_bench" --benchmark_filter=BM_EquationsTimeSweep --benchmark_format=csv \
  --benchmark_repetitions=10 2>/dev/null |
  awk -F, '/TimeSweep"?,/ && !/_(mean|median|stddev|cv)/ {if (m == "" || $3 < m) m = $3} END {print m}')"
: >"$scratch/floors.txt"
for m in ode45 ode113 ode15s; do
  evals="$("$build/methods_bench" --benchmark_filter="^$m/entrained/tol1e-6\$" --benchmark_min_time=0.001 \
    --benchmark_format=csv 2>/dev/null | "$report_python" -c 'import csv,sys; r=list(csv.DictReader(sys.stdin)); print(int(float(r[0]["evals"])))')"
  echo "$m $evals $ns" >>"$scratch/floors.txt"
done

args=()
for k in "${!names[@]}"; do args+=(--prepare "${prepares[$k]}" -n "${names[$k]}" "${commands[$k]}"); done
jsons=()
cd "$job"
for r in $(seq "$rounds"); do
  if ! hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$scratch/round$r.json" \
    "${args[@]}" >/dev/null 2>"$scratch/hyperfine.log"; then
    cat "$scratch/hyperfine.log" >&2
    exit 1
  fi
  jsons+=("$scratch/round$r.json")
done
"$report_python" "$root/bench/peers/report.py" table "$scratch/floors.txt" "${jsons[@]}"
