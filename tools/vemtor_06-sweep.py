#!@VEMTOR_PYTHON@
"""Runs one vemtor_06 job per row of a table, on GNU parallel (or writes a Slurm job array).

  vemtor_06-sweep TEMPLATE_JOBDIR TABLE.csv OUTDIR [--jobs N] [--hosts FILE] [--slurm]
                  [--model M] [--hours H] [--exe PATH]

TABLE.csv: a header of changes and one row per job. A header is a parameter (P1 to P88: that
number of Params.txt), a state (y1 to y21: that number of States.txt), a key of Settings.txt
(solver, relt, abst, maxStep, refine, NMax, envFile, precision: the line is set) or tmax (the
simulation length). An empty cell keeps the template's value.

Job k is made from the template with the changes of row k, in OUTDIR/runs/00000k/job, right
before it runs (a job consumes its inputs, so a re-run remakes it). Running the same command
again resumes an interrupted sweep: jobs that finished are not run again. OUTDIR/summary.csv
holds per job the row's changes, exit status, outcome, "ReturnMsg.txt" text, run time and the
summary figures of vemtor_06-plot per column of Data.txt.

Exit status: 0 every job gave results; 1 a job failed (see summary.csv) or the engine failed;
2 unusable command line, table or template.
"""

import argparse
import csv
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
SEED_MESSAGES = ("BVS does not converge! Using seed instead.",
                 "Limit cycle not found! Using seed instead.")
FOUND_MESSAGE = "Limit cycle found successfully!"
CONTROL = re.compile(r"[\x00-\x1f\x7f]")
INPUT_FILES = {"P": "Params.txt", "y": "States.txt"}

RUN_ONE = r"""#!/bin/sh
# run-one.sh RUNDIR EXE: remakes RUNDIR/job from RUNDIR/inputs, runs EXE there with the
# model name and simulation length of RUNDIR/model and RUNDIR/hours, and records its exit
# status and start and end times in RUNDIR/status, its standard error in RUNDIR/stderr.txt.
run=$1
exe=$2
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


def read_table(path):
    try:
        text = Path(path).read_text(encoding="utf-8")
    except (OSError, UnicodeDecodeError) as e:
        raise UsageError(f"cannot read the table {path}: {e}")
    rows = [r for r in csv.reader(io.StringIO(text)) if r and any(c.strip() for c in r)]
    if len(rows) < 2:
        raise UsageError(f"{path}: a header line and at least one row are needed")
    header = [h.strip() for h in rows[0]]
    if len(set(header)) != len(header):
        raise UsageError(f"{path}: a header names a change twice")
    kinds = [column_kind(h) for h in header]
    jobs = []
    for line, row in enumerate(rows[1:], 2):
        if len(row) != len(header):
            raise UsageError(f"{path}, row {line}: {len(row)} values for {len(header)} headers")
        values = [v.strip() for v in row]
        for name, kind, v in zip(header, kinds, values):
            if CONTROL.search(v):
                raise UsageError(f"{path}, row {line}, {name}: the value holds a control "
                                 f"character (tab, line end, ...)")
            if kind[0] in INPUT_FILES and re.search(r"\s", v):
                raise UsageError(f"{path}, row {line}, {name}: {v!r} is more than one value")
        jobs.append(values)
    return text, header, kinds, jobs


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


def stage(template, run, header, kinds, values, model, hours):
    """Writes run/inputs (the template with the row's changes), run/model and run/hours."""
    inputs = run / "inputs"
    if run.exists():
        shutil.rmtree(run)
    inputs.mkdir(parents=True)
    texts = {}
    for f in template.iterdir():
        if f.is_file():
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


def run_name(k):
    return f"runs/{k:06d}"


def done_jobs(joblog):
    """Job numbers that the joblog records as finished."""
    done = set()
    if joblog.is_file():
        for line in joblog.read_text(encoding="utf-8", errors="replace").splitlines()[1:]:
            fields = line.split("\t")
            if fields and fields[0].isdigit():
                done.add(int(fields[0]))
    return done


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
    if status is None:
        return "not run"
    if message == FOUND_MESSAGE:
        return "found"
    if message in SEED_MESSAGES:
        return "seed"
    if status == 0 and message == "" and has_results:
        return "ok"
    return "error"


def summarize(outdir, header, jobs, model):
    plot = plot_module()
    figures = ("min", "max", "mean48", "period", "phase")
    records, labels = [], []
    failed = 0
    for k, values in enumerate(jobs, 1):
        run = outdir / run_name(k)
        status, seconds = None, ""
        if (run / "status").is_file():
            fields = (run / "status").read_text().split()
            try:
                status = int(fields[0])
                seconds = f"{float(fields[2]) - float(fields[1]):.3f}"
            except (IndexError, ValueError):
                pass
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
#SBATCH --output={out}/slurm/job-%a.out
# One array task per job directory: task k runs job k of the sweep.
cd {out} || exit 1
run=$(printf 'runs/%06d' "$SLURM_ARRAY_TASK_ID")
exec sh run-one.sh "$run" {shlex.quote(exe)}
"""
    summary = f"""#!/bin/sh
#SBATCH --job-name=vemtor_06-sweep-summary
#SBATCH --output={out}/slurm/summary.out
exec {python} {sweep} --summarize {out}
"""
    submit = f"""#!/bin/sh
# Submits the job array ({count} tasks, at most {limit} at a time) and the summary step,
# which runs when every task has ended.
set -e
cd {out}
array=$(sbatch --parsable --array=1-{count}%{limit} slurm-array.sh)
summary=$(sbatch --parsable --dependency=afterany:"${{array%%;*}}" slurm-summary.sh)
echo "job array $array, summary $summary"
"""
    for name, text in (("slurm-array.sh", array), ("slurm-summary.sh", summary),
                       ("slurm-submit.sh", submit)):
        (outdir / name).write_text(text, encoding="utf-8")
        (outdir / name).chmod(0o755)


# ---- main ----------------------------------------------------------------------------------


def load_state(outdir):
    state = json.loads((outdir / "sweep.json").read_text(encoding="utf-8"))
    text = (outdir / "table.csv").read_text(encoding="utf-8")
    rows = [r for r in csv.reader(io.StringIO(text)) if r and any(c.strip() for c in r)]
    header = [h.strip() for h in rows[0]]
    return state, header, [[v.strip() for v in r] for r in rows[1:]]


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
    if len(argv) == 2 and argv[0] == "--summarize":
        outdir = Path(argv[1]).resolve()
        try:
            state, header, jobs = load_state(outdir)
        except (OSError, ValueError, IndexError) as e:
            return fail(f"{outdir}: not a sweep directory ({e})")
        return 1 if summarize(outdir, header, jobs, state["model"]) else 0
    args = parse_args(argv)
    try:
        return run_sweep(args)
    except UsageError as e:
        return fail(str(e))
    except OSError as e:
        return fail(str(e), 1)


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
    text, header, kinds, jobs = read_table(args.table)
    state = {"template": str(template), "model": model, "hours": args.hours, "exe": exe}

    outdir.mkdir(parents=True, exist_ok=True)
    joblog = outdir / "joblog"
    resume = (outdir / "sweep.json").is_file()
    if resume:
        old = json.loads((outdir / "sweep.json").read_text(encoding="utf-8"))
        if old != state or (outdir / "table.csv").read_text(encoding="utf-8") != text:
            raise UsageError(f"{outdir} holds another sweep (template, table, model, hours or "
                             "program differ); choose a new OUTDIR to start afresh")
    else:
        (outdir / "table.csv").write_text(text, encoding="utf-8")
        (outdir / "sweep.json").write_text(json.dumps(state), encoding="utf-8")
    (outdir / "run-one.sh").write_text(RUN_ONE, encoding="utf-8")
    finished = done_jobs(joblog)
    for k, values in enumerate(jobs, 1):
        if k not in finished:
            stage(template, outdir / run_name(k), header, kinds, values, model, args.hours)
    (outdir / "jobs.txt").write_text("".join(run_name(k) + "\n" for k in range(1, len(jobs) + 1)))

    if args.slurm:
        write_slurm(outdir, exe, len(jobs), args.jobs or 100)
        print(f"Slurm job array written; submit it with: sh {shlex.quote(str(outdir))}/slurm-submit.sh")
        return 0
    workdir = f".vemtor_06-sweep/{uuid.uuid4().hex}"
    cmd = parallel_command(args, outdir, exe, resume and joblog.is_file(), hosts, workdir)
    try:
        engine = run_engine(cmd, outdir)
    finally:
        if hosts:
            remove_workdirs(hosts, workdir)
    if engine.returncode < 0 or engine.stopped:
        summarize(outdir, header, jobs, model)
        print(f"{PROGRAM}: interrupted; the same command goes on where the sweep stopped",
              file=sys.stderr)
        return 128 + (engine.stopped or -engine.returncode)
    failed = summarize(outdir, header, jobs, model)
    print(f"{outdir / 'summary.csv'}: {len(jobs)} jobs, {failed} without results")
    return 1 if failed or engine.returncode > 100 else 0


if __name__ == "__main__":
    sys.exit(main())
