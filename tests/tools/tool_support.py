"""What the tests of the Python tools share: the build folder, fresh job directories."""

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

BUILD = Path(os.environ["VEMTOR_BUILD"])
EXAMPLES = Path(os.environ["VEMTOR_EXAMPLES"])
EXE = BUILD / "vemtor_06"
PLOT = BUILD / "vemtor_06-plot"
SWEEP = BUILD / "vemtor_06-sweep"


class Scratch:
    """A temporary directory, removed at the end unless VEMTOR_KEEP_JOB_DIRS is set."""

    def __init__(self):
        self.path = Path(tempfile.mkdtemp(prefix="vemtor-tools-"))

    def close(self):
        if not os.environ.get("VEMTOR_KEEP_JOB_DIRS"):
            shutil.rmtree(self.path, ignore_errors=True)


def example_job(where, example="entrained"):
    shutil.copytree(EXAMPLES / example, where)
    return where


def run_job(jobdir, hours="240", model="osc"):
    return subprocess.run([str(EXE), model, hours], cwd=jobdir, capture_output=True, text=True)


def run_tool(tool, *args, **kwargs):
    return subprocess.run([str(tool), *map(str, args)], capture_output=True, text=True, **kwargs)


def constant_light(jobdir):
    """LD.txt with the light on at every one of its times."""
    path = Path(jobdir) / "LD.txt"
    times = [line.split()[0] for line in path.read_text().splitlines() if line.split()]
    path.write_text("".join(f"{t}\t1\n" for t in times))


def summary_rows(text):
    lines = text.splitlines()
    header = lines[0].split("\t")
    return [dict(zip(header, line.split("\t"))) for line in lines[1:]]


RESULT_FILES = ("Time.txt", "Data.txt", "LD.txt")


def job_alone(where, hours, p12, relt="1e-6"):
    """The entrained example with parameter 12 and relt changed by hand, run on its own."""
    job = example_job(where)
    params = (job / "Params.txt").read_text().splitlines()
    params[11] = p12
    (job / "Params.txt").write_text("\n".join(params) + "\n")
    settings = (job / "Settings.txt").read_text().replace("relt=1e-6", f"relt={relt}")
    (job / "Settings.txt").write_text(settings)
    run_job(job, hours)
    return job


def assert_same_results(test, swept, alone):
    for name in RESULT_FILES:
        test.assertEqual((Path(swept) / name).read_bytes(), (Path(alone) / name).read_bytes(),
                         f"{swept}: {name}")
