#!/usr/bin/env python3
"""Soak test: N random job directories made from the bundled examples by a table of mutations,
each run by the real program with a time-out and a memory limit, every outcome classified.

    tools/soak.py [--jobs N] [--seed S] [--exe build/vemtor_06] [--workers W]
                  [--timeout SEC] [--mem-mb MB] [--keep DIR] [--only INDEX ...]

Job i is made from a random generator seeded with (S, i), so `--only i --keep DIR` rebuilds
and keeps exactly that job. Outcomes:

  results      result files of this job, no message (or the refinement's outcome message: "both")
  message      "ReturnMsg.txt" of this job and no result file of it
  both         results and a message: the normal outcome of a refinement
  neither      no result and no message (expected for mode "final", other modes, four arguments)
  partial set  some result files of this job beside a failure, Time.txt without Data.txt, or a
               temporary file left behind
  crash        ended by a signal it did not ask for; hang: killed at the time-out
  slow         ran more than 10 s; large: wrote more than 1 GB
  outside      a file outside the job directory, reached through a link, changed
  status       an exit status that does not fit the files (0 with an error message, ...)
  wrong        a meaning-preserving mutation (CR or CR LF line ends, a byte-order mark, a text
               line after the numbers of "Params.txt", an input behind a link) whose results
               differ from the unmutated job's, or that failed where the unmutated job did not

The first four describe what the job did; the others are findings, listed with their jobs, and
make the exit status 1. Uses only the standard library of Python 3.
"""
import argparse
import hashlib
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESULT_NAMES = ["Time.txt", "Data.txt", "LD.txt", "Temp.txt", "Vern.txt", "ParamVals.txt"]
METHODS = ["ode45", "ode23", "ode113", "ode15s", "ode23s", "ode23t", "ode23tb"]
NUMBER_FILES = ["Params.txt", "States.txt", "LD.txt", "osc.ops", "Temp.txt", "osc.pmpt",
                "osc.stpt", "Time.txt", "Data.txt"]
SLOW_SECONDS = 10
LARGE_BYTES = 1 << 30
FINDINGS = ["partial set", "crash", "hang", "slow", "large", "outside", "status", "wrong"]


# ---------------------------------------------------------------- job directories

class Job:
    """A job directory being made: its files as bytes, links and directories to create, the
    command line, and what the mutations promise about the outcome."""

    def __init__(self, example, solver, tmax, refine):
        self.files = {}
        for name in os.listdir(os.path.join(ROOT, "examples", example)):
            with open(os.path.join(ROOT, "examples", example, name), "rb") as f:
                self.files[name] = f.read()
        self.key = (example, solver, tmax, refine)
        self.plain_files, self.plain_args = {}, []  # the job before its mutations
        self.settings = {"solver": solver, "relt": "1e-6", "abst": "1e-8", "maxStep": "1",
                         "refine": refine, "NMax": "5000"}
        self.args = ["osc", tmax]
        self.links = {}        # name in the job -> (target outside, content or None)
        self.dirs = set()      # names that are directories
        self.mutations = []
        self.preserving = True  # results must equal the unmutated job's
        self.expect_nothing = False

    def write_settings(self):
        self.files["Settings.txt"] = "".join(
            f"{k}={v}\n" for k, v in self.settings.items()).encode()


def numbers_positions(text):
    """(start, end) of every number-like token of a text."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text[i:i + 1] in b"0123456789-+.":
            j = i
            while j < n and text[j:j + 1] not in b" \t\r\n":
                j += 1
            out.append((i, j))
            i = j
        else:
            i += 1
    return out


def pick_file(rng, job, names):
    present = [n for n in names if n in job.files]
    return rng.choice(present) if present else None


# Meaning-preserving mutations: the job's results must not change.
def m_crlf(rng, job):
    name = pick_file(rng, job, ["Settings.txt", "Params.txt", "States.txt", "LD.txt", "osc.ops"])
    job.files[name] = job.files[name].replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    return f"CR LF line ends in {name}"


def m_cr(rng, job):
    name = pick_file(rng, job, ["Settings.txt", "Params.txt", "States.txt", "LD.txt", "osc.ops"])
    job.files[name] = job.files[name].replace(b"\r\n", b"\n").replace(b"\n", b"\r")
    return f"CR-only line ends in {name}"


def m_bom(rng, job):
    name = pick_file(rng, job, ["Settings.txt", "Params.txt", "States.txt", "LD.txt", "osc.ops"])
    job.files[name] = b"\xef\xbb\xbf" + job.files[name]
    return f"byte-order mark in {name}"


def m_params_trailer(rng, job):
    job.files["Params.txt"] += b"end of parameters\n"
    return "text line after the numbers of Params.txt"


def m_input_link(rng, job):
    name = pick_file(rng, job, ["Params.txt", "States.txt", "LD.txt", "osc.ops", "Settings.txt"])
    job.links[name] = ("shared-" + name, job.files.pop(name))
    return f"{name} is a link to a copy outside"


PRESERVING = [m_crlf, m_cr, m_bom, m_params_trailer, m_input_link]
PRESERVING_KINDS = {m_crlf: "CR LF line ends", m_cr: "CR-only line ends",
                    m_bom: "byte-order mark", m_params_trailer: "text line after Params.txt",
                    m_input_link: "input behind a link"}


# Hostile mutations: anything may happen but a finding.
def m_flip(rng, job):
    name = pick_file(rng, job, list(job.files))
    data = bytearray(job.files[name])
    if not data:
        return f"flip in empty {name}"
    for _ in range(rng.choice([1, 1, 2, 8])):
        data[rng.randrange(len(data))] = rng.randrange(256)
    job.files[name] = bytes(data)
    return f"byte flips in {name}"


def m_truncate(rng, job):
    name = pick_file(rng, job, list(job.files))
    job.files[name] = job.files[name][:rng.randrange(len(job.files[name]) + 1)]
    return f"{name} truncated"


def m_number(rng, job):
    name = pick_file(rng, job, NUMBER_FILES)
    text = job.files[name]
    pos = numbers_positions(text)
    if not pos:
        return f"no number in {name}"
    a, b = rng.choice(pos)
    value = rng.choice([b"1e308", b"1e999", b"-1e308", b"1e-320", b"nan", b"inf", b"-inf",
                        b"NaN", b"99999999999999999999", b"0", b"-0", b"1e-300", b"0x10"])
    job.files[name] = text[:a] + value + text[b:]
    return f"{name}: a number replaced by {value.decode()}"


def m_tmax(rng, job):
    if len(job.args) < 2:
        return "no tmax to change"
    job.args[1] = rng.choice(["0", "-5", "1e9", "1e-9", "nan", "1e300", "abc", "0.1", "2400",
                              "inf", "", "24h", "1e5"])
    return f"tmax {job.args[1]!r}"


def m_setting(rng, job):
    key, values = rng.choice([
        ("refine", ["0", "1e6", "-1", "2.5", "nan", "1e300"]),
        ("maxStep", ["1e-9", "0", "1e300", "-1", "inf", "1e-4"]),
        ("relt", ["1e-20", "0", "10", "nan", "1e-13"]),
        ("abst", ["0", "-1", "1e300", "1e-30"]),
        ("NMax", ["0", "1e9", "abc", "2", "20001"]),
        ("solver", ["bvp4c", "ode99", "", "ODE45"] + METHODS),
        ("envFile", ["x"]),
    ])
    job.settings[key] = rng.choice(values)
    if rng.random() < 0.1:
        del job.settings[key]
        job.write_settings()
        return f"no {key}"
    job.write_settings()
    return f"{key}={job.settings[key]}"


def m_directory(rng, job):
    name = rng.choice(list(job.files) + RESULT_NAMES + ["ReturnMsg.txt"])
    job.files.pop(name, None)
    job.dirs.add(name)
    return f"directory in place of {name}"


def m_remove(rng, job):
    name = pick_file(rng, job, list(job.files))
    del job.files[name]
    return f"{name} removed"


def m_outside_link(rng, job):
    """A link at a result name, at a former temporary name or at "ReturnMsg.txt", leading to a
    file outside the job directory that must not change."""
    name = rng.choice(RESULT_NAMES + ["ReturnMsg.txt"] +
                      [n + ".partial" for n in RESULT_NAMES] + ["ReturnMsg.txt.partial"])
    if name in job.files and not name.endswith(".partial") and name != "ReturnMsg.txt":
        return f"no link at input {name}"
    job.links[name] = ("target-" + name, b"not the job's\n")
    return f"{name} links outside"


def m_dangling_link(rng, job):
    name = pick_file(rng, job, list(job.files))
    del job.files[name]
    job.links[name] = ("missing-" + name, None)
    return f"{name} is a dangling link"


def m_perturbations(rng, job):
    times = ["-5", "0", "12", "1e9", "-1e9", "nan", "24", "6.5", "1e-9"]
    if rng.random() < 0.5:
        rows = [f"{rng.choice(['3', '0', '22', '-1', '1e9', '21'])} {rng.choice(times)} "
                f"{rng.choice(['0', '0.5', '2', 'nan', '1e308'])} {rng.choice('af+x')}"
                for _ in range(rng.randint(1, 4))]
        job.files["osc.stpt"] = ("\n".join(rows) + "\n").encode()
        return "random .stpt"
    rows = [f"{rng.choice(['12', '1', '88', '0', '89', '30'])} {rng.choice(times)} "
            f"{rng.choice(times)} {rng.choice(['1.5', '0', '-1', 'nan'])} {rng.choice('af+')}"
            for _ in range(rng.randint(1, 4))]
    job.files["osc.pmpt"] = ("\n".join(rows) + "\n").encode()
    return "random .pmpt"


def m_schedules(rng, job):
    kind = rng.randrange(4)
    if kind == 0:
        job.files["Temp.txt"] = rng.choice([b"0 20\n12 25\n", b"5\n", b"", b"0 20 1\n",
                                            b"12 20\n0 25\n"])
        return "Temp.txt"
    if kind == 1:
        job.files["Vern.txt"] = bytes(rng.randrange(256) for _ in range(rng.randrange(200)))
        return "random Vern.txt"
    if kind == 2:
        rows = sorted(rng.uniform(-10, 300) for _ in range(rng.randint(1, 30)))
        if rng.random() < 0.3:
            rng.shuffle(rows)
        cols = rng.choice([1, 1, 2, 5])
        job.files["LD.txt"] = "".join(
            f"{t:.3f}" + "".join(f" {rng.choice([0, 1, 0.5])}" for _ in range(cols)) + "\n"
            for t in rows).encode()
        return f"random LD.txt of {cols} light columns"
    job.files["osc.ops"] = "".join(
        f"{rng.choice([rng.randint(1, 75), 0, 76, -3, 1e9])}\n"
        for _ in range(rng.randint(0, 80))).encode()
    return "random .ops"


def m_arguments(rng, job):
    kind = rng.choice(["final", "Run", "four", "model", "one"])
    if kind == "four":
        job.args = job.args + ["run", "x"]
    elif kind == "one":
        job.args = job.args[:1]
    elif kind == "model":
        job.args[0] = rng.choice(["", ".", "..", "../osc", "a/b", "OSC"])
    else:
        job.args = job.args + [kind]
    # Nothing is done for more than three arguments or a mode other than "run".
    job.expect_nothing = len(job.args) > 3 or (len(job.args) == 3 and job.args[2] != "run")
    return f"arguments {job.args!r}"


HOSTILE = [m_flip, m_truncate, m_number, m_tmax, m_setting, m_directory, m_remove,
           m_outside_link, m_dangling_link, m_perturbations, m_schedules, m_arguments]


def make_job(master_seed, index, seed_files):
    rng = random.Random(f"{master_seed}:{index}")
    solver = rng.choice(METHODS + ["bvp4c"])
    example = rng.choice(["entrained", "entrained", "stiff"])
    job = Job(example, solver, rng.choice(["24", "48", "96", "240"]), rng.choice(["1", "4"]))
    job.write_settings()
    if solver == "bvp4c":
        job.files["Time.txt"], job.files["Data.txt"] = seed_files[rng.randrange(len(seed_files))]
    job.plain_files, job.plain_args = dict(job.files), list(job.args)
    roll = rng.random()
    if roll < 0.1:
        job.mutations.append("none")
    elif roll < 0.35:
        mutation = rng.choice(PRESERVING)
        job.mutations.append(mutation(rng, job))
        job.preserving_kind = PRESERVING_KINDS[mutation]
    else:
        job.preserving = False
        for _ in range(rng.choice([1, 1, 1, 2, 3])):
            mutation = rng.choice(HOSTILE)
            try:
                job.mutations.append(mutation(rng, job))
            except (IndexError, KeyError, TypeError):  # nothing left for it to change
                job.mutations.append(f"{mutation.__name__} skipped")
    return job


def lay_out(job, where):
    """Writes the job under `where`/job, its link targets under `where`/outside."""
    jobdir = os.path.join(where, "job")
    outside = os.path.join(where, "outside")
    os.makedirs(jobdir)
    os.makedirs(outside)
    for name, data in job.files.items():
        if name in job.dirs:  # a later mutation wrote it again; the directory stays
            continue
        with open(os.path.join(jobdir, name), "wb") as f:
            f.write(data)
    for name in job.dirs:
        os.makedirs(os.path.join(jobdir, name), exist_ok=True)
    for name, (target, data) in job.links.items():
        path = os.path.join(outside, target)
        if data is not None:
            with open(path, "wb") as f:
                f.write(data)
        if not os.path.lexists(os.path.join(jobdir, name)):
            os.symlink(path, os.path.join(jobdir, name))
    return jobdir, outside


def snapshot(directory):
    out = {}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if os.path.islink(path):
            out[name] = ("link", os.readlink(path))
        elif os.path.isdir(path):
            out[name] = ("dir", None)
        else:
            st = os.lstat(path)  # a file put in place by rename is a new inode
            with open(path, "rb") as f:
                out[name] = ("file", hashlib.sha256(f.read()).hexdigest(), st.st_size,
                             st.st_ino, st.st_mtime_ns)
    return out


# ---------------------------------------------------------------- running and classifying

def limits(mem_mb, timeout):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (mem_mb << 20, mem_mb << 20))
        resource.setrlimit(resource.RLIMIT_FSIZE, (2 * LARGE_BYTES, 2 * LARGE_BYTES))
        cpu = int(2 * timeout) + 1
        resource.setrlimit(resource.RLIMIT_CPU, (cpu, cpu))
        os.setsid()
    return apply


def run_job(exe, job, where, options):
    jobdir, outside = lay_out(job, where)
    before, outside_before = snapshot(jobdir), snapshot(outside)
    start = time.monotonic()
    with open(os.path.join(where, "stderr"), "wb") as err:
        proc = subprocess.Popen([exe] + job.args, cwd=jobdir, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=err,
                                preexec_fn=limits(options.mem_mb, options.timeout))
        try:
            code = proc.wait(timeout=options.timeout)
            hung = False
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            code = proc.wait()
            hung = True
    seconds = time.monotonic() - start
    after = snapshot(jobdir)
    changed = {n for n, v in after.items() if before.get(n) != v}
    with open(os.path.join(where, "stderr"), "rb") as f:
        stderr = f.read().decode(errors="replace")
    msg = None
    if "ReturnMsg.txt" in changed and after["ReturnMsg.txt"][0] == "file":
        with open(os.path.join(jobdir, "ReturnMsg.txt"), "rb") as f:
            msg = f.read().decode(errors="replace")
    results = {}
    for name in RESULT_NAMES:
        if name in changed and after[name][0] == "file":
            with open(os.path.join(jobdir, name), "rb") as f:
                results[name] = f.read()
    return {
        "code": code, "hung": hung, "seconds": seconds, "msg": msg, "results": results,
        "stderr": stderr, "changed": changed,
        "written": sum(after[n][2] for n in changed if after[n][0] == "file"),
        "outside_changed": snapshot(outside) != outside_before,
        "temporaries": [n for n in after if n.endswith(".tmp") and n not in before],
    }


def classify(job, out, reference):
    """(outcome, findings) of one run."""
    findings = []
    has_time, has_data = "Time.txt" in out["results"], "Data.txt" in out["results"]
    refinement = job.settings.get("solver") == "bvp4c"
    if out["hung"]:
        findings.append("hang")
    elif out["code"] < 0:
        findings.append("crash")
    if out["seconds"] > SLOW_SECONDS:
        findings.append("slow")
    if out["written"] > LARGE_BYTES:
        findings.append("large")
    if out["outside_changed"]:
        findings.append("outside")
    if out["temporaries"] or has_time != has_data:
        findings.append("partial set")
    if out["results"] and out["code"] not in (0, 3):
        findings.append("partial set")
    if out["results"] and out["msg"] is not None:
        outcome = "both"
    elif out["results"]:
        outcome = "results"
    elif out["msg"] is not None:
        outcome = "message"
    else:
        outcome = "neither"
    code = out["code"]
    fallback = out["msg"] in ("BVS does not converge! Using seed instead.",
                              "Limit cycle not found! Using seed instead.")
    fits = {
        0: outcome == "results" and (out["msg"] is None) or
           (outcome == "both" and out["msg"] == "Limit cycle found successfully!") or
           (outcome == "neither" and job.expect_nothing),
        1: outcome == "message",
        2: outcome == "neither" and len(job.args) > 3,
        3: outcome == "both" and fallback and refinement,
        4: not out["results"],
    }
    if not out["hung"] and code >= 0 and not fits.get(code, code > 128):
        findings.append("status")
    if job.preserving and reference is not None and job.mutations != ["none"]:
        if out["results"] != reference["results"] or out["msg"] != reference["msg"]:
            findings.append("wrong")
    return outcome, sorted(set(findings))


# ---------------------------------------------------------------- driver

def make_seeds(exe, scratch):
    """One-day seeds of the entrained example from two methods."""
    seeds = []
    for method in ("ode45", "ode15s"):
        job = Job("entrained", method, "24", "1")
        job.write_settings()
        where = tempfile.mkdtemp(dir=scratch)
        out = run_job(exe, job, where, argparse.Namespace(mem_mb=2048, timeout=60))
        seeds.append((out["results"]["Time.txt"], out["results"]["Data.txt"]))
        shutil.rmtree(where)
    return seeds


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--jobs", type=int, default=1000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--exe", default=os.path.join(ROOT, "build", "vemtor_06"))
    ap.add_argument("--workers", type=int, default=2)
    ap.add_argument("--timeout", type=float, default=30)
    ap.add_argument("--mem-mb", type=int, default=2048)
    ap.add_argument("--keep", help="keep the job directories of findings here")
    ap.add_argument("--only", type=int, nargs="*", help="run only these job numbers")
    ap.add_argument("--examples", type=int, default=3, help="jobs listed per finding")
    options = ap.parse_args()
    exe = os.path.abspath(options.exe)
    if not os.access(exe, os.X_OK):
        sys.exit(f"soak: no program at {exe} (build it, or give --exe)")
    scratch = tempfile.mkdtemp(prefix="vemtor-soak-")
    seeds = make_seeds(exe, scratch)
    references, ref_lock = {}, __import__("threading").Lock()

    def reference_for(job):
        """The run of the same job before its meaning-preserving mutation."""
        if not job.preserving or job.mutations == ["none"]:
            return None
        key = hashlib.sha256(repr((sorted(job.plain_files.items()), job.plain_args)).encode())
        with ref_lock:
            if key.digest() in references:
                return references[key.digest()]
        plain = Job(job.key[0], "ode45", "24", "1")
        plain.files, plain.args = dict(job.plain_files), list(job.plain_args)
        where = tempfile.mkdtemp(dir=scratch)
        out = run_job(exe, plain, where, options)
        shutil.rmtree(where, ignore_errors=True)
        with ref_lock:
            references[key.digest()] = out
        return out

    def one(index):
        job = make_job(options.seed, index, seeds)
        reference = reference_for(job)
        where = tempfile.mkdtemp(dir=scratch, prefix=f"job{index}-")
        try:
            out = run_job(exe, job, where, options)
        except OSError as e:  # a job directory the soak itself could not lay out
            print(f"soak: job {index} not run: {e}", file=sys.stderr)
            shutil.rmtree(where, ignore_errors=True)
            return index, job, None, "not run", []
        outcome, findings = classify(job, out, reference)
        if findings and options.keep:
            shutil.copytree(where, os.path.join(options.keep, f"job{index}"), symlinks=True,
                            dirs_exist_ok=True)
        shutil.rmtree(where, ignore_errors=True)
        return index, job, out, outcome, findings

    indices = options.only if options.only else range(options.jobs)
    outcomes, findings_of, preserving_by_kind = {}, {}, {}
    written, slowest, done = 0, 0.0, 0
    started = time.monotonic()
    with ThreadPoolExecutor(max_workers=options.workers) as pool:
        for index, job, out, outcome, findings in pool.map(one, indices):
            done += 1
            outcomes[outcome] = outcomes.get(outcome, 0) + 1
            if out is None:
                continue
            written += out["written"]
            slowest = max(slowest, out["seconds"])
            if job.preserving and job.mutations != ["none"]:
                kind = job.preserving_kind
                ok, total = preserving_by_kind.get(kind, (0, 0))
                preserving_by_kind[kind] = (ok + ("wrong" not in findings), total + 1)
            for f in findings:
                findings_of.setdefault(f, []).append((index, job, out))
            if done % 500 == 0:
                print(f"soak: {done} jobs, {time.monotonic() - started:.0f} s", file=sys.stderr)
    shutil.rmtree(scratch, ignore_errors=True)

    print(f"{done} jobs, seed {options.seed}, {time.monotonic() - started:.0f} s, "
          f"time-out {options.timeout:g} s, memory limit {options.mem_mb} MB, "
          f"{options.workers} at a time")
    print(f"slowest job {slowest:.2f} s; {written / 1e6:.1f} MB written in all\n")
    print("| outcome | jobs |\n|---|---|")
    for name in ["results", "message", "both", "neither"] + (["not run"] * ("not run" in outcomes)):
        print(f"| {name} | {outcomes.get(name, 0)} |")
    print("\n| finding | jobs |\n|---|---|")
    for name in FINDINGS:
        print(f"| {name} | {len(findings_of.get(name, []))} |")
    print("\n| meaning-preserving mutation | same results as unmutated | jobs |\n|---|---|---|")
    for kind, (ok, total) in sorted(preserving_by_kind.items()):
        print(f"| {kind} | {ok} | {total} |")
    for name in FINDINGS:
        for index, job, out in findings_of.get(name, [])[:options.examples]:
            msg = (out["msg"] or out["stderr"] or "").strip().replace("\n", " ")[:160]
            print(f"\n{name}: job {index} ({', '.join(job.mutations)}; args {job.args}): "
                  f"exit {out['code']}, {out['seconds']:.1f} s: {msg}")
    return 1 if any(findings_of.get(f) for f in FINDINGS) else 0


if __name__ == "__main__":
    sys.exit(main())
