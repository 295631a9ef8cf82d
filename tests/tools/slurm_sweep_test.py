"""vemtor_06-sweep --slurm against a real single-node Slurm (tools/slurm-single-node.sh):
an 8-task job array, the summary as a dependent job."""

import csv
import os
import subprocess
import sys
import time
import unittest
from pathlib import Path

from tool_support import EXAMPLES, SWEEP, Scratch, assert_same_results, job_alone, run_tool

CLUSTER = Path(__file__).resolve().parents[2] / "tools" / "slurm-single-node.sh"


class StateDirRefused(unittest.TestCase):
    def test_a_state_dir_that_slurm_conf_cannot_name_is_refused_at_once(self):
        scratch = Scratch()
        self.addCleanup(scratch.close)
        for name in ("a b", "a#b", "a,b", "a%h", "a\tb", "caf\u00e9"):
            state = scratch.path / name
            r = subprocess.run([str(CLUSTER), "start", str(state)], capture_output=True,
                               text=True, timeout=10)
            self.assertEqual(r.returncode, 2, (name, r.stderr))
            self.assertIn("slurm.conf cannot name it", r.stderr)
            self.assertFalse(state.exists(), name)
        r = subprocess.run([str(CLUSTER), "start", "rel dir"], capture_output=True, text=True,
                           cwd=scratch.path, timeout=10)
        self.assertIn("rel\\ dir: slurm.conf cannot name it", r.stderr)


class SlurmSweep(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch()
        self.state = self.scratch.path / "slurm"
        env = dict(os.environ, PYTHON=sys.executable)
        r = subprocess.run([str(CLUSTER), "start", str(self.state)], capture_output=True,
                           text=True, env=env, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.conf = r.stdout.strip().splitlines()[-1].split("=", 1)[1]

    def tearDown(self):
        subprocess.run([str(CLUSTER), "stop", str(self.state)], timeout=120)
        self.scratch.close()

    def test_an_eight_task_array_and_its_summary(self):
        d = self.scratch.path
        table = d / "table.csv"
        table.write_text("P12,relt\n0.5,1e-6\n0.55,1e-6\n0.6,1e-7\n0.65,1e-6\n0.7,1e-6\n"
                         "0.75,1e-6\nabc,1e-6\n0.8,xyz\n")
        out = d / "sweep"
        r = run_tool(SWEEP, EXAMPLES / "entrained", table, out, "--slurm", "--jobs", "4",
                     "--hours", "72")
        self.assertEqual(r.returncode, 0, r.stderr)
        array = (out / "slurm-array.sh").read_text()
        self.assertIn("SLURM_ARRAY_TASK_ID", array)
        self.assertIn('--array=1-"$size"%4', (out / "slurm-submit.sh").read_text())
        self.assertFalse((out / "runs/000001/job").exists())  # written, not run

        env = dict(os.environ, SLURM_CONF=self.conf)
        submit = subprocess.run(["sh", str(out / "slurm-submit.sh")], capture_output=True,
                                text=True, env=env, timeout=60)
        self.assertEqual(submit.returncode, 0, submit.stderr)
        deadline = time.time() + 180
        while time.time() < deadline and not (out / "summary.csv").exists():
            time.sleep(0.5)
        self.assertTrue((out / "summary.csv").exists(), list((out / "slurm").glob("*")))
        with open(out / "summary.csv", newline="") as f:
            summary = list(csv.DictReader(f))
        self.assertEqual([s["outcome"] for s in summary], ["ok"] * 6 + ["error"] * 2)
        self.assertEqual([s["exit_status"] for s in summary], ["0"] * 6 + ["1"] * 2)
        self.assertIn("the parameter vector has 11 entries", summary[6]["return_msg"])
        for s in summary[:6]:
            self.assertAlmostEqual(float(s["y2_period"]), 24.0, delta=0.3)
        assert_same_results(self, out / "runs/000001/job", job_alone(d / "alone", "72", "0.5"))
        # The same command again keeps what the array ran.
        again = run_tool(SWEEP, EXAMPLES / "entrained", table, out, "--slurm", "--jobs", "4",
                         "--hours", "72")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("8 of 8 jobs have finished", again.stdout)
        summary = subprocess.run(["sh", str(out / "slurm-summary.sh")], capture_output=True)
        self.assertEqual(summary.returncode, 1)  # the two bad rows
        with open(out / "summary.csv", newline="") as f:
            self.assertEqual([s["outcome"] for s in csv.DictReader(f)], ["ok"] * 6 + ["error"] * 2)


if __name__ == "__main__":
    unittest.main()
