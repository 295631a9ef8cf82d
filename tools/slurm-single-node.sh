#!/usr/bin/env bash
# A single-node Slurm for trying and testing the sweep's job arrays (Debian's slurm-wlm and
# munge, run as root):
#   tools/slurm-single-node.sh start STATEDIR   munged (as the munge user, a fresh key),
#                                               slurmctld and slurmd with a slurm.conf naming
#                                               this host as controller and node; prints the
#                                               SLURM_CONF to export for sbatch and squeue
#   tools/slurm-single-node.sh stop STATEDIR    stops every daemon that start started, by pid
# STATEDIR holds the configuration, the daemons' state, logs and pid files; munge's key and
# socket are in a folder of their own under /tmp, removed by stop.
set -euo pipefail

usage() { echo "usage: $0 start|stop STATEDIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
state=$2

free_port() {
  "${PYTHON:-python3}" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

stop() {
  local name pid
  for name in slurmd slurmctld munged; do
    [ -f "$state/$name.pid" ] || continue
    pid=$(cat "$state/$name.pid")
    if kill "$pid" 2>/dev/null; then
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$state/$name.pid"
  done
  if [ -f "$state/munge.dir" ]; then
    rm -rf "$(cat "$state/munge.dir")"
    rm -f "$state/munge.dir"
  fi
}

# slurm.conf takes its paths unquoted, splits AuthInfo at commas, ends a line at "#" and
# expands "%" in file names: STATEDIR (as an absolute path) is refused unless made of
# letters, digits and . _ + - / only.
plain_path() {
  local path=$1
  [ "${path#/}" != "$path" ] || path="$PWD/$path"
  local LC_ALL=C
  [[ "$path" =~ ^[A-Za-z0-9._+/-]+$ ]]
}

start() {
  plain_path "$state" || {
    echo "$0: STATEDIR $(printf '%q' "$state"): slurm.conf cannot name it; choose a path of letters, digits and . _ + - / only (e.g. /tmp/vemtor-slurm)" >&2
    exit 2
  }
  [ "$(id -u)" -eq 0 ] || { echo "$0: the daemons need root" >&2; exit 1; }
  for daemon in /usr/sbin/munged /usr/sbin/slurmctld /usr/sbin/slurmd; do
    [ -x "$daemon" ] || { echo "$0: $daemon missing (tools/install-deps.sh installs it)" >&2; exit 1; }
  done
  mkdir -p "$state"
  state=$(cd "$state" && pwd)
  local host munge_dir
  host=$(hostname -s)
  # The munge user must reach its socket and key, whatever the permissions above STATEDIR.
  munge_dir=$(mktemp -d /tmp/vemtor-munge-XXXXXX)
  echo "$munge_dir" >"$state/munge.dir"
  mkdir -p "$state/ctld" "$state/d" "$state/log"
  /usr/sbin/mungekey --create --force --keyfile "$munge_dir/munge.key"
  chown -R munge:munge "$munge_dir"
  chmod 711 "$munge_dir"
  chmod 600 "$munge_dir/munge.key"
  setpriv --reuid=munge --regid=munge --init-groups /usr/sbin/munged --foreground --force --key-file="$munge_dir/munge.key" \
    --socket="$munge_dir/munge.socket" --pid-file="$munge_dir/munged.pid" \
    --seed-file="$munge_dir/munged.seed" --log-file="$munge_dir/munged.log" \
    >"$state/log/munged.out" 2>&1 &
  echo $! >"$state/munged.pid"
  for _ in $(seq 1 100); do [ -S "$munge_dir/munge.socket" ] && break; sleep 0.1; done
  [ -S "$munge_dir/munge.socket" ] || { echo "$0: munged did not start" >&2; stop; exit 1; }

  cat >"$state/slurm.conf" <<EOF
ClusterName=vemtor
SlurmctldHost=$host
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$munge_dir/munge.socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$state/ctld
SlurmdSpoolDir=$state/d
SlurmctldPidFile=$state/ctld/slurmctld.pid
SlurmdPidFile=$state/d/slurmd.pid
SlurmctldLogFile=$state/log/slurmctld.log
SlurmdLogFile=$state/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
MpiDefault=none
ReturnToService=2
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
NodeName=$host CPUs=2 State=UNKNOWN
PartitionName=main Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF="$state/slurm.conf"
  /usr/sbin/slurmctld -D -i -f "$SLURM_CONF" >"$state/log/slurmctld.out" 2>&1 &
  echo $! >"$state/slurmctld.pid"
  /usr/sbin/slurmd -D -f "$SLURM_CONF" >"$state/log/slurmd.out" 2>&1 &
  echo $! >"$state/slurmd.pid"
  for _ in $(seq 1 300); do
    if sinfo -h -o '%t' 2>/dev/null | grep -qx 'idle'; then
      echo "SLURM_CONF=$SLURM_CONF"
      return 0
    fi
    sleep 0.1
  done
  echo "$0: the node did not become idle; logs in $state/log" >&2
  stop
  exit 1
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
