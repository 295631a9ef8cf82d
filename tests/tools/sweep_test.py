"""vemtor_06-sweep on GNU parallel: 200 jobs over P12 and relt on the entrained example."""

import csv
import signal
import subprocess
import time
import unittest
from pathlib import Path

from tool_support import EXAMPLES, EXE, SWEEP, Scratch, assert_same_results, job_alone, run_tool

HOURS = "120"
# Row number (from 1) -> (column, bad value, the message the program writes for it).
BAD = {
    17: ("P12", "abc", "the parameter vector has 11 entries, but the model reads P(1) to P(88)"),
    88: ("relt", "xyz", 'The setting "relt" (the relative error tolerance) in "Settings.txt"'),
    150: ("solver", "ode99", 'Settings.txt: solver "ode99" is not a known method'),
    199: ("tmax", "-", 'The simulation length tmax "-" is not a finite number of hours.'),
}


def table_rows():
    rows = []
    for k in range(1, 201):
        row = {"P12": f"{0.4 + 0.01 * ((k - 1) % 40):.2f}", "relt": ("1e-6", "1e-7", "3e-6",
               "1e-5", "2e-6")[(k - 1) // 40], "solver": "", "tmax": ""}
        if k in BAD:
            column, value, _ = BAD[k]
            row[column] = value
        rows.append(row)
    return rows


def write_table(path):
    with open(path, "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=["P12", "relt", "solver", "tmax"])
        w.writeheader()
        w.writerows(table_rows())


def read_summary(outdir):
    with open(outdir / "summary.csv", newline="") as f:
        return list(csv.DictReader(f))


class Sweep(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch()
        self.table = self.scratch.path / "table.csv"
        write_table(self.table)

    def tearDown(self):
        self.scratch.close()

    def test_two_hundred_jobs_good_rows_as_run_alone_bad_rows_with_their_message(self):
        out = self.scratch.path / "sweep"
        r = run_tool(SWEEP, EXAMPLES / "entrained", self.table, out, "--jobs", "2", "--hours", HOURS)
        self.assertEqual(r.returncode, 1, r.stderr)  # some jobs failed
        summary = read_summary(out)
        self.assertEqual([int(s["job"]) for s in summary], list(range(1, 201)))
        rows = table_rows()
        for k, s in enumerate(summary, 1):
            job = out / f"runs/{k:06d}/job"
            if k in BAD:
                self.assertEqual(s["outcome"], "error", s)
                self.assertEqual(s["exit_status"], "1", s)
                self.assertIn(BAD[k][2], s["return_msg"])
                self.assertEqual(s["y1_min"], "")
                continue
            self.assertEqual((s["outcome"], s["exit_status"], s["return_msg"]), ("ok", "0", ""))
            self.assertGreaterEqual(float(s["run_seconds"]), 0)
            self.assertEqual(s["P12"], rows[k - 1]["P12"])
            if k % 23 == 1:  # a sample of the good rows, run alone
                by_hand = job_alone(self.scratch.path / f"alone-{k}", HOURS, rows[k - 1]["P12"],
                                    rows[k - 1]["relt"])
                assert_same_results(self, job, by_hand)
            # Oscillating states have a period near a day over the last five cycles.
            self.assertAlmostEqual(float(s["y2_period"]), 24.0, delta=0.3, msg=s)

    def test_a_killed_sweep_resumes_and_runs_each_job_once(self):
        out = self.scratch.path / "sweep"
        log = self.scratch.path / "starts.log"
        wrapper = self.scratch.path / "counting-exe"
        wrapper.write_text(f'#!/bin/sh\necho "$PWD" >> "{log}"\nsleep 0.05\nexec "{EXE}" "$@"\n')
        wrapper.chmod(0o755)
        args = [str(SWEEP), str(EXAMPLES / "entrained"), str(self.table), str(out), "--jobs", "4",
                "--hours", "24", "--exe", str(wrapper)]
        first = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        joblog = out / "joblog"
        deadline = time.time() + 120
        while time.time() < deadline and (not joblog.exists() or
                                          len(joblog.read_text().splitlines()) < 60):
            time.sleep(0.05)
        first.send_signal(signal.SIGTERM)
        self.assertNotEqual(first.wait(timeout=120), 0)
        done_before = {int(l.split("\t")[0]) for l in joblog.read_text().splitlines()[1:]}
        self.assertGreater(len(done_before), 50)
        self.assertLess(len(done_before), 200)

        second = subprocess.run(args, capture_output=True, text=True)
        self.assertEqual(second.returncode, 1, second.stderr)  # the bad rows
        logged = [int(l.split("\t")[0]) for l in joblog.read_text().splitlines()[1:]]
        self.assertEqual(sorted(logged), list(range(1, 201)))
        starts = {}
        for line in log.read_text().splitlines():
            k = int(Path(line).parent.name)
            starts[k] = starts.get(k, 0) + 1
        for k in range(1, 201):
            self.assertEqual(starts.get(k, 0), 1 if k in done_before else starts.get(k, 0))
            self.assertIn(starts.get(k, 0), (1, 2), k)  # a job cut short by the kill runs again
        summary = read_summary(out)
        self.assertEqual(sum(s["outcome"] == "ok" for s in summary), 200 - len(BAD))

    def test_unusable_tables_are_refused_before_anything_runs(self):
        out = self.scratch.path / "never"
        for text, message in [
            ("P99\n1\n", "P1 to P88"),
            ("Relt\n1\n", "not a change the sweep knows"),
            ("P12,P12\n1,2\n", "twice"),
            ("P12,relt\n1\n", "1 values for 2 headers"),
            ('relt\n"1e-6\nsolver=ode23"\n', "control character"),
            ("P12\n1 2\n", "more than one value"),
            ("P12\n", "at least one row"),
        ]:
            self.table.write_text(text)
            r = run_tool(SWEEP, EXAMPLES / "entrained", self.table, out)
            self.assertEqual(r.returncode, 2, text)
            self.assertIn(message, r.stderr, text)
            self.assertFalse(out.exists(), text)

    def test_a_different_table_in_the_same_outdir_is_refused(self):
        out = self.scratch.path / "sweep"
        self.table.write_text("P12\n0.5\n")
        self.assertEqual(run_tool(SWEEP, EXAMPLES / "entrained", self.table, out, "--hours", "24")
                         .returncode, 0)
        self.table.write_text("P12\n0.6\n")
        r = run_tool(SWEEP, EXAMPLES / "entrained", self.table, out, "--hours", "24")
        self.assertEqual(r.returncode, 2)
        self.assertIn("holds another sweep", r.stderr)


if __name__ == "__main__":
    unittest.main()
