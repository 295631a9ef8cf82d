#!/usr/bin/env bash
# Installs what building and testing need (compiler, CMake, GoogleTest, Google Benchmark,
# clang-format for the format check; clang with the libFuzzer and sanitizer runtimes for the
# fuzz targets; for the tools and their tests numpy, matplotlib, GNU parallel, rsync, ssh, Slurm
# and munge) from the system's packages when one is missing; does nothing on a machine that
# has them all.
# Ninja is used when present, make otherwise.
set -euo pipefail

missing=()
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
[ -e /usr/include/gtest/gtest.h ] || [ -e /usr/local/include/gtest/gtest.h ] || missing+=(libgtest-dev libgmock-dev)
command -v clang-format >/dev/null 2>&1 || missing+=(clang-format)
[ -e /usr/include/benchmark/benchmark.h ] || [ -e /usr/local/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
have_deb() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }
if command -v dpkg-query >/dev/null 2>&1; then
  for pkg in python3-numpy python3-matplotlib; do have_deb "$pkg" || missing+=("$pkg"); done
fi
command -v parallel >/dev/null 2>&1 || missing+=(parallel)
command -v rsync >/dev/null 2>&1 || missing+=(rsync)
command -v ssh >/dev/null 2>&1 || missing+=(openssh-client)
[ -x /usr/sbin/sshd ] || missing+=(openssh-server)
command -v slurmctld >/dev/null 2>&1 || missing+=(slurm-wlm)
command -v munged >/dev/null 2>&1 || [ -x /usr/sbin/munged ] || missing+=(munge)
if command -v clang++ >/dev/null 2>&1; then
  # clang links libFuzzer only when its runtime libraries are there (Debian: libclang-rt-N-dev).
  if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - >/dev/null 2>&1; then
    major="$(clang++ -dumpversion | cut -d. -f1)"
    missing+=("libclang-rt-$major-dev")
  fi
else
  missing+=(clang libclang-rt-dev)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if ! command -v apt-get >/dev/null 2>&1; then
  echo "Missing: ${missing[*]}; install them with your system's package manager." >&2
  exit 1
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
