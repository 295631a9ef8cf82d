#!/usr/bin/env bash
# Builds the reader fuzz targets with clang and runs each for SECONDS (default 60), at most
# JOBS (default 1) at a time, from the seed corpus in fuzz/corpus. Inputs that grow coverage
# are kept in BUILD/fuzz-corpus, logs in BUILD/fuzz-logs, and any input that makes a target
# fail in BUILD/fuzz-findings. Exits non-zero when a target found anything.
#
#   fuzz/run.sh [-b BUILD] [-j JOBS] [SECONDS [TARGET...]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
jobs=1
while getopts "b:j:" opt; do
  case $opt in
    b) build="$(realpath -m "$OPTARG")" ;;
    j) jobs="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(str2double settings numbers ops ld temp vern pmpt stpt seed)

cxx="$(command -v clang++ || command -v clang++-14 || true)"
[ -n "$cxx" ] || { echo "fuzz/run.sh: clang++ is needed (tools/install-deps.sh installs it)" >&2; exit 1; }
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" -DVEMTOR_FUZZ=ON \
  -DVEMTOR_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/%/_fuzz}" >/dev/null

mkdir -p "$build/fuzz-logs" "$build/fuzz-findings"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {
  local name="$1" corpus="$build/fuzz-corpus/$1"
  mkdir -p "$corpus"
  "$build/fuzz/${name}_fuzz" "$corpus" "$root/fuzz/corpus/$name" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-findings/$name-" >"$build/fuzz-logs/$name.log" 2>&1
}

failed=()
running=0
declare -A pids
for name in "${targets[@]}"; do
  run_one "$name" &
  pids[$name]=$!
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
for name in "${targets[@]}"; do
  if ! wait "${pids[$name]}"; then failed+=("$name"); fi
done
for name in "${targets[@]}"; do
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-logs/$name.log" | grep -o '[0-9]*$' || echo '?')"
  printf '%-12s %12s executions\n' "$name" "$runs"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz/run.sh: findings in ${failed[*]}; see $build/fuzz-logs and $build/fuzz-findings" >&2
  exit 1
fi
