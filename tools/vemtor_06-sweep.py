#!@VEMTOR_PYTHON@
"""Runs one vemtor_06 job per row of a table, on GNU parallel (or writes a Slurm job array).

  vemtor_06-sweep TEMPLATE_JOBDIR TABLE.csv OUTDIR [--jobs N] [--hosts FILE] [--slurm]
                  [--model M] [--hours H] [--exe PATH]

TABLE.csv: a header of changes and one row per job. A header is a parameter (P1 to P88: that
number of Params.txt), a state (y1 to y21: that number of States.txt), a key of Settings.txt
(solver, relt, abst, maxStep, refine, NMax, envFile, precision: the line is set) or tmax (the
simulation length). An empty cell keeps the template's value.

Job k is made from the template's input files with the changes of row k, in
OUTDIR/runs/00000k/job, right before it runs (a job consumes its inputs, so a re-run remakes
it). OUTDIR must be new, empty or a sweep of this tool (its record is OUTDIR/sweep.json).
Running the same command again resumes an interrupted sweep: a job whose run folder holds its
status finished and is not run again, whatever ran it. OUTDIR/summary.csv
holds per job the row's changes, exit status, outcome, "ReturnMsg.txt" text, run time and the
summary figures of vemtor_06-plot per column of Data.txt.

Exit status: 0 every job gave results; 1 a job failed (see summary.csv) or the engine failed;
2 unusable command line, table, template or OUTDIR; 128 + n stopped by signal n.
"""

import argparse
import csv
import hashlib
import importlib.util
import io
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import uuid
from importlib.machinery import SourceFileLoader
from pathlib import Path

PROGRAM = "vemtor_06-sweep"
HERE = Path(__file__).resolve().parent
SETTING_KEYS = ("maxStep", "relt", "abst", "refine", "solver", "NMax", "envFile", "precision")
NUM_PARAMS, NUM_STATES = 88, 21
FOUND_MESSAGE = "Limit cycle found successfully!"
CONTROL = re.compile(r"[\x00-\x1f\x7f]")
INPUT_FILES = {"P": "Params.txt", "y": "States.txt"}
# The message of an earlier job: never copied from the template into a job (its result files
# are: an integration job replaces them, and a refinement reads its seed from them).
RESULT_ONLY = ("ReturnMsg.txt",)
# What the sweep writes in OUTDIR itself (with "*.partial" while it writes them).
OWN_FILES = ("sweep.json", "run-one.sh", "jobs.txt", "joblog", "summary.csv", "slurm-array.sh",
             "slurm-summary.sh", "slurm-submit.sh")
OWN_FOLDERS = ("runs", "slurm")
RECORD_FORMAT = "vemtor_06-sweep record 2"
INTERRUPTED = "interrupted; the same command goes on where the sweep stopped"
JOBLOG_HEADER = "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n"

RUN_ONE = r"""#!/bin/sh
# run-one.sh RUNDIR EXE: remakes RUNDIR/job from RUNDIR/inputs, runs EXE there with the
# model name and simulation length of RUNDIR/model and RUNDIR/hours, and records its exit
# status and start and end times in RUNDIR/status, its standard error in RUNDIR/stderr.txt.
# A job whose status is there has finished: it is left as it is.
run=$1
exe=$2
if [ -f "$run/status" ]; then read rc _ < "$run/status" && exit "$rc"; exit 0; fi
rm -rf "$run/job" "$run/status" "$run/stderr.txt" && cp -R "$run/inputs" "$run/job" || exit 125
model=$(cat "$run/model") && hours=$(cat "$run/hours") || exit 125
start=$(date +%s.%N)
(cd "$run/job" && exec "$exe" "$model" "$hours") 2>"$run/stderr.txt"
rc=$?
end=$(date +%s.%N)
echo "$rc $start $end" > "$run/status"
exit $rc
"""


class UsageError(Exception):
    """A command line, table or template that cannot be used: exit status 2."""


class Interrupted(Exception):
    """SIGINT, SIGTERM or SIGHUP outside the engine: exit status 128 + the signal."""

    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


def stop_on_signals():
    def stop(signum, _frame):
        raise Interrupted(signum)

    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, stop)


def write_atomically(path, text, errors="strict"):
    """`path` holds either its earlier content or all of `text`."""
    tmp = path.with_name(path.name + ".partial")
    tmp.write_text(text, encoding="utf-8", errors=errors)
    os.replace(tmp, path)


def fail(message, status=2):
    print(f"{PROGRAM}: {message}", file=sys.stderr)
    return status


# ---- the table -----------------------------------------------------------------------------


def column_kind(name):
    """('P', k), ('y', k), ('setting', key) or ('tmax', None) for a valid header."""
    m = re.fullmatch(r"([Py])([0-9]+)", name)
    if m:
        k, limit = int(m.group(2)), NUM_PARAMS if m.group(1) == "P" else NUM_STATES
        if 1 <= k <= limit and str(k) == m.group(2):
            return (m.group(1), k)
        raise UsageError(f"table header {name!r}: {m.group(1)}1 to {m.group(1)}{limit} exist")
    if name in SETTING_KEYS:
        return ("setting", name)
    if name == "tmax":
        return ("tmax", None)
    raise UsageError(f"table header {name!r} is not a change the sweep knows: P1..P{NUM_PARAMS}, "
                     f"y1..y{NUM_STATES}, tmax or a key of Settings.txt ({', '.join(SETTING_KEYS)})")


def table_records(text):
    """(line, cells) per record of the CSV text, from the line it starts on; lines that hold
    nothing but white space are skipped, a record of empty cells is kept."""
    reader = csv.reader(io.StringIO(text))
    records, line = [], 1
    for row in reader:
        if len(row) > 1 or (row and row[0].strip()):
            records.append((line, row))
        line = reader.line_num + 1
    return records


def read_table(path):
    """The header, the kinds of its changes and per job (line, values)."""
    try:
        text = Path(path).read_text(encoding="utf-8")
    except (OSError, UnicodeDecodeError) as e:
        raise UsageError(f"cannot read the table {path}: {e}")
    try:
        records = table_records(text.removeprefix("\ufeff"))
    except csv.Error as e:
        raise UsageError(f"{path}: {e}")
    if len(records) < 2:
        raise UsageError(f"{path}: a header line and at least one row are needed")
    header = [h.strip() for h in records[0][1]]
    if len(set(header)) != len(header):
        raise UsageError(f"{path}: a header names a change twice")
    kinds = [column_kind(h) for h in header]
    jobs = []
    for line, row in records[1:]:
        if len(row) != len(header):
            raise UsageError(f"{path}, line {line}: {len(row)} values for {len(header)} headers")
        values = [v.strip() for v in row]
        for name, kind, v in zip(header, kinds, values):
            if CONTROL.search(v):
                raise UsageError(f"{path}, line {line}, {name}: the value holds a control "
                                 f"character (tab, line end, ...)")
            if kind[0] in INPUT_FILES and re.search(r"\s", v):
                raise UsageError(f"{path}, line {line}, {name}: {v!r} is more than one value")
        jobs.append((line, values))
    return header, kinds, jobs


# ---- making job directories ----------------------------------------------------------------


def replace_token(text, k, value, file_name):
    """`text` with its k-th whitespace-separated value replaced, everything else kept."""
    spans = [m.span() for m in re.finditer(r"\S+", text)]
    if len(spans) < k:
        raise UsageError(f"the template's {file_name} has {len(spans)} values, no value {k}")
    a, b = spans[k - 1]
    return text[:a] + value + text[b:]


def set_setting(text, key, value):
    lines = text.splitlines(keepends=True)
    out, done = [], False
    for line in lines:
        if line.split("=", 1)[0].strip(" \t") == key and "=" in line:
            if not done:
                ending = line[len(line.rstrip("\r\n")):] or "\n"
                out.append(f"{key}={value}{ending}")
                done = True
            continue
        out.append(line)
    if not done:
        if out and not out[-1].endswith("\n"):
            out[-1] += "\n"
        out.append(f"{key}={value}\n")
    return "".join(out)


def template_files(template):
    """The template's input files: every file but those only a job writes."""
    return sorted(f for f in template.iterdir() if f.is_file() and f.name not in RESULT_ONLY)


def template_digests(template):
    return {f.name: hashlib.sha256(f.read_bytes()).hexdigest() for f in template_files(template)}


def check_template_values(template, table, header, kinds, jobs):
    """Refuses a P or y column that names a value the template's file does not have."""
    counts = {}
    for column, (name, kind) in enumerate(zip(header, kinds)):
        if kind[0] not in INPUT_FILES:
            continue
        used = next((line for line, values in jobs if values[column] != ""), None)
        if used is None:
            continue
        file_name = INPUT_FILES[kind[0]]
        if file_name not in counts:
            path = template / file_name
            text = path.read_text(encoding="utf-8", errors="surrogateescape") \
                if path.is_file() else ""
            counts[file_name] = len(text.split())
        if counts[file_name] < kind[1]:
            raise UsageError(f"{table}, line {used}, {name}: the template's {file_name} has "
                             f"{counts[file_name]} values, no value {kind[1]}")


def stage(template, run, header, kinds, values, model, hours):
    """Writes run/model, run/hours and run/inputs (the template with the row's changes); the
    inputs are made under another name and renamed, so run/inputs is always complete."""
    run.mkdir(parents=True, exist_ok=True)
    inputs = run / "inputs.partial"
    if inputs.exists():
        shutil.rmtree(inputs)
    inputs.mkdir()
    texts = {}
    for f in template_files(template):
        shutil.copyfile(f, inputs / f.name)
    for name, kind, v in zip(header, kinds, values):
        if v == "":
            continue
        if kind[0] == "tmax":
            hours = v
            continue
        file_name = INPUT_FILES.get(kind[0], "Settings.txt")
        if file_name not in texts:
            path = inputs / file_name
            texts[file_name] = path.read_text(encoding="utf-8", errors="surrogateescape") \
                if path.is_file() else ""
        if kind[0] == "setting":
            texts[file_name] = set_setting(texts[file_name], kind[1], v)
        else:
            texts[file_name] = replace_token(texts[file_name], kind[1], v, file_name)
    for file_name, text in texts.items():
        (inputs / file_name).write_text(text, encoding="utf-8", errors="surrogateescape")
    (run / "model").write_text(model, encoding="utf-8")
    (run / "hours").write_text(hours, encoding="utf-8")
    os.rename(inputs, run / "inputs")


def run_name(k):
    return f"runs/{k:06d}"


def job_status(run):
    """(exit status, start, end) from run/status, None when the job has not finished."""
    try:
        fields = (run / "status").read_text().split()
        return int(fields[0]), float(fields[1]), float(fields[2])
    except (OSError, IndexError, ValueError):
        return None


def prune_joblog(joblog, finished, count):
    """Keeps the joblog's lines of the jobs that finished (GNU parallel --resume skips the jobs
    it lists, a job an unreachable host never ran among them) and adds one for a finished job
    that something else ran, from its status."""
    lines = joblog.read_text(encoding="utf-8", errors="surrogateescape").splitlines(
        keepends=True) if joblog.is_file() else [JOBLOG_HEADER]
    kept, logged = lines[:1], set()
    for line in lines[1:]:
        seq = line.split("\t", 1)[0]
        if seq.isdigit() and int(seq) in finished and int(seq) not in logged:
            kept.append(line)
            logged.add(int(seq))
    for k in sorted(set(finished) - logged):
        if k <= count:
            rc, start, end = finished[k]
            kept.append(f"{k}\t:\t{start:.3f}\t{end - start:.3f}\t0\t0\t{rc}\t0\t"
                        f"sh run-one.sh {run_name(k)}\n")
    write_atomically(joblog, "".join(kept), errors="surrogateescape")


# ---- the summary ---------------------------------------------------------------------------


def plot_module():
    """vemtor_06-plot beside this tool, for its summary figures."""
    loader = SourceFileLoader("vemtor_06_plot", str(HERE / "vemtor_06-plot"))
    module_spec = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(module_spec)
    loader.exec_module(module)
    return module


def column_label(code, quantity, column):
    """y1 .. y21 for a state (named "state y(k)" by vemtor_06 --codes), c<code> otherwise."""
    m = re.search(r"state y\(([0-9]+)\)$", quantity)
    if m:
        return f"y{m.group(1)}"
    return f"c{code}" if code is not None else f"col{column}"


def job_outcome(status, message, has_results):
    """From the program's exit status: 0 results, 3 a refinement's seed, others an error."""
    if status is None:
        return "not run"
    if status == 3:
        return "seed"
    if status == 0 and has_results:
        return "found" if message == FOUND_MESSAGE else "ok"
    return "error"


def summarize(outdir, header, jobs, model):
    plot = plot_module()
    figures = ("min", "max", "mean48", "period", "phase")
    records, labels = [], []
    failed = 0
    for k, values in enumerate(jobs, 1):
        run = outdir / run_name(k)
        status, seconds = None, ""
        ended = job_status(run)
        if ended:
            status, seconds = ended[0], f"{ended[2] - ended[1]:.3f}"
        msg_file = run / "job" / "ReturnMsg.txt"
        message = msg_file.read_text(encoding="utf-8", errors="replace") if msg_file.is_file() else ""
        has_results = (run / "job" / "Time.txt").is_file() and (run / "job" / "Data.txt").is_file()
        outcome = job_outcome(status, message, has_results)
        failed += outcome in ("error", "not run")
        summary = {}
        if outcome in ("ok", "found", "seed") and has_results:
            try:
                for column, (code, quantity, s) in enumerate(plot.summarize(run / "job", model),
                                                             1):
                    label = column_label(code, quantity, column)
                    if label not in labels:
                        labels.append(label)
                    summary[label] = s
            except plot.ToolError as e:
                message = message or f"(summary: {e})"
        record = {"job": k, "exit_status": "" if status is None else status, "outcome": outcome,
                  "return_msg": message, "run_seconds": seconds}
        record.update(zip(header, values))
        for label, s in summary.items():
            for f in figures:
                v = s[f]
                record[f"{label}_{f}"] = "" if v is None else (f"{v:.2f}" if f in ("period", "phase")
                                                             else f"{v:.6g}")
        records.append(record)
    fields = ["job"] + header + ["exit_status", "outcome", "return_msg", "run_seconds"]
    fields += [f"{label}_{f}" for label in labels for f in figures]
    tmp = outdir / "summary.csv.partial"
    with open(tmp, "w", newline="", encoding="utf-8") as out:
        writer = csv.DictWriter(out, fieldnames=fields, restval="")
        writer.writeheader()
        writer.writerows(records)
    os.replace(tmp, outdir / "summary.csv")
    return failed


# ---- engines -------------------------------------------------------------------------------


def parallel_command(args, outdir, exe, resume, hosts, workdir):
    if shutil.which("parallel") is None:
        raise UsageError("GNU parallel is not installed (tools/install-deps.sh installs it)")
    cmd = ["parallel", "--joblog", "joblog", "--halt", "never"]
    if sys.stderr.isatty():
        cmd.append("--bar")
    if resume:
        cmd.append("--resume")
    if args.jobs:
        cmd += ["--jobs", str(args.jobs)]
    if hosts:
        # A work folder of the sweep's own on each host (removed by remove_workdirs).
        cmd += ["--sshloginfile", str(hosts), "--wd", workdir, "--basefile", "run-one.sh",
                "--transferfile", "{}/inputs", "--transferfile", "{}/model",
                "--transferfile", "{}/hours", "--return", "{}/job", "--return", "{}/status", "--return", "{}/stderr.txt",
                "--cleanup"]
    cmd += ["sh", "run-one.sh", "{}", shlex.quote(exe), "::::", "jobs.txt"]
    return cmd


def remove_workdirs(hosts, workdir):
    """Removes the sweep's work folder on every host, and the parent when it is empty."""
    subprocess.run(["parallel", "--nonall", "--sshloginfile", str(hosts),
                    f"rm -rf {shlex.quote(workdir)}; rmdir .vemtor_06-sweep 2>/dev/null; true"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


class EngineResult:
    def __init__(self, returncode, stopped):
        self.returncode, self.stopped = returncode, stopped


def run_engine(cmd, outdir):
    """Runs GNU parallel; SIGINT, SIGTERM and SIGHUP sent to the sweep are passed on to it."""
    child = subprocess.Popen(cmd, cwd=outdir)
    stopped = []

    def forward(signum, _frame):
        stopped.append(signum)
        child.send_signal(signum)

    previous = {s: signal.signal(s, forward) for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)}
    try:
        while True:
            try:
                returncode = child.wait()
                break
            except InterruptedError:
                continue
    finally:
        for s, handler in previous.items():
            signal.signal(s, handler)
    return EngineResult(returncode, stopped[0] if stopped else 0)


def write_slurm(outdir, exe, count, limit):
    python = shlex.quote(sys.executable)
    sweep = shlex.quote(str(Path(__file__).resolve()))
    out = shlex.quote(str(outdir))
    (outdir / "slurm").mkdir(exist_ok=True)
    array = f"""#!/bin/sh
#SBATCH --job-name=vemtor_06-sweep
#SBATCH --output={out}/slurm/job-%A-%a.out
# One array task per job directory: task k of the array with offset $1 runs job k + $1.
cd {out} || exit 1
run=$(printf 'runs/%06d' $((SLURM_ARRAY_TASK_ID + ${{1:-0}})))
exec sh run-one.sh "$run" {shlex.quote(exe)}
"""
    summary = f"""#!/bin/sh
#SBATCH --job-name=vemtor_06-sweep-summary
#SBATCH --output={out}/slurm/summary.out
exec {python} {sweep} --summarize {out}
"""
    submit = f"""#!/bin/sh
# Submits the {count} jobs as job arrays of at most the cluster's MaxArraySize - 1 tasks (at
# most {limit} of each at a time), each with the offset of its first job, and the summary
# step, which runs when every task has ended. A job that has finished is not run again.
set -e
cd {out}
max=$(scontrol show config 2>/dev/null | sed -n 's/^MaxArraySize *= *\\([0-9][0-9]*\\).*/\\1/p')
[ -n "$max" ] && [ "$max" -gt 1 ] || max=1001
offset=0
arrays=
while [ "$offset" -lt {count} ]; do
  size=$(({count} - offset))
  [ "$size" -lt "$max" ] || size=$((max - 1))
  array=$(sbatch --parsable --array=1-"$size"%{limit} slurm-array.sh "$offset")
  arrays="$arrays:${{array%%;*}}"
  offset=$((offset + size))
done
summary=$(sbatch --parsable --dependency=afterany"$arrays" slurm-summary.sh)
echo "job arrays ${{arrays#:}}, summary $summary"
"""
    for name, text in (("slurm-array.sh", array), ("slurm-summary.sh", summary),
                       ("slurm-submit.sh", submit)):
        write_atomically(outdir / name, text)
        (outdir / name).chmod(0o755)


# ---- main ----------------------------------------------------------------------------------


def load_record(outdir):
    """The sweep's record of what it runs, None when OUTDIR holds none."""
    path = outdir / "sweep.json"
    if not path.is_file():
        return None
    try:
        record = json.loads(path.read_text(encoding="utf-8"))
    except (OSError, UnicodeDecodeError, ValueError) as e:
        raise UsageError(f"{path} cannot be read ({e}); choose a new OUTDIR")
    if not isinstance(record, dict) or record.get("format") != RECORD_FORMAT:
        raise UsageError(f"{outdir} holds a sweep of an earlier version of {PROGRAM}; "
                         "choose a new OUTDIR")
    return record


def record_difference(old, new, jobs):
    """What differs between the sweep in OUTDIR and the one asked for, None if nothing."""
    for key, what in (("template", "the template"), ("model", "the model"),
                      ("hours", "--hours"), ("exe", "the program")):
        if old.get(key) != new[key]:
            return f"{what} differs ({old.get(key)} there, {new[key]} now)"
    files = old.get("template_files", {})
    changed = sorted(n for n in set(files) | set(new["template_files"])
                     if files.get(n) != new["template_files"].get(n))
    if changed:
        return f"the template's files differ from those the sweep ran ({', '.join(changed)})"
    if old.get("header") != new["header"]:
        return f"the table's header differs ({','.join(old.get('header', []))} there)"
    rows = old.get("rows", [])
    if len(rows) != len(new["rows"]):
        return f"the table has {len(new['rows'])} rows, the sweep there {len(rows)}"
    for k, (row, (line, values)) in enumerate(zip(rows, jobs), 1):
        if row != values:
            return f"row {k} of the table (line {line}) differs from the one the sweep ran"
    return None


def check_table_place(outdir, table):
    """Refuses a table that the sweep would write over: one of its own files in OUTDIR."""
    inside = table.parent == outdir and (table.name in OWN_FILES or table.name.endswith(".partial"))
    if inside or any(outdir / d in table.parents for d in OWN_FOLDERS):
        raise UsageError(f"{table}: the sweep writes its own file there; keep the table under "
                         "another name or outside OUTDIR")


def check_outdir(outdir, table):
    """Refuses an OUTDIR that is not a directory, or not empty and not a sweep; the table
    itself may be there."""
    if outdir.exists() and not outdir.is_dir():
        raise UsageError(f"{outdir}: OUTDIR is not a directory")
    if not outdir.is_dir():
        return
    others = sorted(e.name for e in outdir.iterdir() if not
                    (table.exists() and os.path.samefile(e, table)))
    if others:
        raise UsageError(f"{outdir} is not empty and holds no sweep ({', '.join(others[:3])}"
                         f"{', ...' if len(others) > 3 else ''}); choose a new or empty OUTDIR")


def parse_args(argv):
    p = argparse.ArgumentParser(prog=PROGRAM, description=__doc__.split("\n\n")[0])
    p.add_argument("template", metavar="TEMPLATE_JOBDIR")
    p.add_argument("table", metavar="TABLE.csv")
    p.add_argument("outdir", metavar="OUTDIR")
    p.add_argument("--jobs", type=int, metavar="N", help="jobs at a time (default: one per core;"
                   " with --slurm the most array tasks at a time, default 100)")
    p.add_argument("--hosts", metavar="FILE", help="GNU parallel --sshloginfile: run on these "
                   "machines over ssh (vemtor_06 at the same path there)")
    p.add_argument("--slurm", action="store_true", help="write a Slurm job array instead")
    p.add_argument("--model", help="model name (default: the template's one .ops file)")
    p.add_argument("--hours", default="240", help="simulation length (default 240; tmax column)")
    p.add_argument("--exe", help="the program (default: vemtor_06 beside this tool)")
    return p.parse_args(argv)


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    stop_on_signals()
    try:
        if len(argv) == 2 and argv[0] == "--summarize":
            outdir = Path(argv[1]).resolve()
            try:
                record = load_record(outdir)
            except UsageError as e:
                return fail(str(e))
            if record is None:
                return fail(f"{outdir}: not a sweep directory (no sweep.json)")
            return 1 if summarize(outdir, record["header"], record["rows"], record["model"]) else 0
        args = parse_args(argv)
        return run_sweep(args)
    except UsageError as e:
        return fail(str(e))
    except OSError as e:
        return fail(str(e), 1)
    except Interrupted as e:
        return fail(INTERRUPTED, 128 + e.signum)


def run_sweep(args):
    template = Path(args.template).resolve()
    outdir = Path(args.outdir).resolve()
    if not template.is_dir():
        raise UsageError(f"{template}: the template job directory does not exist")
    if args.jobs is not None and args.jobs < 1:
        raise UsageError("--jobs must be at least 1")
    if CONTROL.search(args.hours):
        raise UsageError("--hours holds a control character")
    hosts = Path(args.hosts).resolve() if args.hosts else None
    if hosts and not hosts.is_file():
        raise UsageError(f"--hosts {hosts}: no such file")
    model = args.model
    if model is None:
        ops = sorted(template.glob("*.ops"))
        if len(ops) != 1:
            raise UsageError(f"{template}: name the model with --model (found {len(ops)} .ops files)")
        model = ops[0].name[:-4]
    if not re.fullmatch(r"[A-Za-z0-9_.+-]+", model) or model in (".", ".."):
        raise UsageError(f"--model {model!r}: a plain file name is needed")
    exe = str(Path(args.exe).resolve()) if args.exe else str(HERE / "vemtor_06")
    if not os.access(exe, os.X_OK):
        raise UsageError(f"{exe}: the program is not there (--exe names it)")
    check_table_place(outdir, Path(args.table).resolve())
    header, kinds, jobs = read_table(args.table)
    check_template_values(template, args.table, header, kinds, jobs)
    record = {"format": RECORD_FORMAT, "template": str(template), "model": model,
              "hours": args.hours, "exe": exe, "template_files": template_digests(template),
              "header": header, "rows": [values for _, values in jobs]}
    old = load_record(outdir)
    if old is None:
        check_outdir(outdir, Path(args.table).resolve())
    else:
        difference = record_difference(old, record, jobs)
        if difference:
            raise UsageError(f"{outdir} holds another sweep: {difference}; choose a new OUTDIR "
                             "to start afresh")
    finished = {}
    for k in range(1, len(jobs) + 1):
        ended = job_status(outdir / run_name(k))
        if ended:
            finished[k] = ended
    under_slurm = (outdir / "slurm-submit.sh").is_file()
    started = [k for k in range(1, len(jobs) + 1)
               if k not in finished and (outdir / run_name(k) / "job").exists()]
    if under_slurm and started and not args.slurm:
        raise UsageError(f"{outdir}: jobs {', '.join(map(str, started[:5]))}"
                         f"{', ...' if len(started) > 5 else ''} started under Slurm and have "
                         "not ended; when squeue no longer shows them, remove their "
                         "runs/NNNNNN/job folders and run again")

    outdir.mkdir(parents=True, exist_ok=True)
    if old is None:
        write_atomically(outdir / "sweep.json", json.dumps(record))
    write_atomically(outdir / "run-one.sh", RUN_ONE)
    for k, (_, values) in enumerate(jobs, 1):
        run = outdir / run_name(k)
        if k not in finished and not (run / "inputs").is_dir():
            stage(template, run, header, kinds, values, model, args.hours)
    write_atomically(outdir / "jobs.txt",
                     "".join(run_name(k) + "\n" for k in range(1, len(jobs) + 1)))

    if args.slurm:
        write_slurm(outdir, exe, len(jobs), args.jobs or 100)
        if finished:
            print(f"{len(finished)} of {len(jobs)} jobs have finished; their tasks leave them "
                  "as they are")
        if started and under_slurm:
            print(f"{len(started)} jobs started under Slurm and have not ended; they are left "
                  "as they are")
        print(f"Slurm job array written; submit it with: sh {shlex.quote(str(outdir))}/slurm-submit.sh")
        return 0
    joblog = outdir / "joblog"
    if finished or joblog.is_file():
        prune_joblog(joblog, finished, len(jobs))
    workdir = f".vemtor_06-sweep/{uuid.uuid4().hex}"
    cmd = parallel_command(args, outdir, exe, joblog.is_file(), hosts, workdir)
    try:
        engine = run_engine(cmd, outdir)
    finally:
        if hosts:
            remove_workdirs(hosts, workdir)
    if engine.returncode < 0 or engine.stopped:
        summarize(outdir, header, record["rows"], model)
        return fail(INTERRUPTED, 128 + (engine.stopped or -engine.returncode))
    failed = summarize(outdir, header, record["rows"], model)
    print(f"{outdir / 'summary.csv'}: {len(jobs)} jobs, {failed} without results")
    return 1 if failed or engine.returncode > 100 else 0


if __name__ == "__main__":
    sys.exit(main())
