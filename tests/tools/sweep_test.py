"""vemtor_06-sweep on GNU parallel: 200 jobs over P12 and relt on the entrained example."""

import csv
import os
import signal
import shutil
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
            ("P12,relt\n0.5,\n\n  \n0.6,1e-6,x\n", "line 5: 3 values for 2 headers"),
            ('relt,P12\n"1e-6\n",1\n,1 2\n', "line 4, P12: '1 2' is more than one value"),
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


class SweepDirectory(unittest.TestCase):
    """What OUTDIR holds: what a re-run keeps, refuses and runs again."""

    def setUp(self):
        self.scratch = Scratch()
        self.d = self.scratch.path
        self.template = self.d / "tmpl"
        shutil.copytree(EXAMPLES / "entrained", self.template)
        self.table = self.d / "table.csv"
        self.table.write_text("P12,tmax\n0.5,24\n0.6,24\n")

    def tearDown(self):
        self.scratch.close()

    def sweep(self, out, *args, table=None, **kwargs):
        return run_tool(SWEEP, self.template, table or self.table, out, *args, **kwargs)

    def test_finished_jobs_are_kept_whatever_ran_them(self):
        out = self.d / "out"
        self.assertEqual(self.sweep(out, "--slurm").returncode, 0)
        for k in (1, 2):  # what the array tasks do
            run = subprocess.run(["sh", "slurm-array.sh"], cwd=out, capture_output=True,
                                 env=dict(os.environ, SLURM_ARRAY_TASK_ID=str(k)))
            self.assertEqual(run.returncode, 0, run.stderr)
        status = (out / "runs/000001/status").read_text()
        again = self.sweep(out, "--slurm")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual((out / "runs/000001/status").read_text(), status)
        self.assertIn("2 of 2 jobs have finished", again.stdout)
        local = self.sweep(out)  # a local run after Slurm runs nothing again
        self.assertEqual(local.returncode, 0, local.stderr)
        self.assertEqual((out / "runs/000001/status").read_text(), status)
        self.assertEqual([s["outcome"] for s in read_summary(out)], ["ok", "ok"])

    def test_a_job_started_under_slurm_and_not_ended_is_left_alone(self):
        out = self.d / "out"
        self.assertEqual(self.sweep(out, "--slurm").returncode, 0)
        shutil.copytree(out / "runs/000002/inputs", out / "runs/000002/job")  # running
        r = self.sweep(out)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("jobs 2 started under Slurm and have not ended", r.stderr)
        self.assertFalse((out / "runs/000001/job").exists())  # nothing ran
        self.assertEqual(self.sweep(out, "--slurm").returncode, 0)
        self.assertTrue((out / "runs/000002/job/Params.txt").is_file())

    def test_jobs_an_unreachable_host_never_ran_run_again(self):
        out = self.d / "out"
        dead = self.d / "dead"
        dead.write_text("1/ssh -p 1 -o BatchMode=yes -o ConnectTimeout=5 nobody@127.0.0.1\n")
        r = self.sweep(out, "--hosts", dead, timeout=300)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual([s["outcome"] for s in read_summary(out)], ["not run"] * 2)
        r = self.sweep(out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual([s["outcome"] for s in read_summary(out)], ["ok", "ok"])

    def test_an_outdir_of_something_else_or_another_sweep_is_refused_untouched(self):
        def foreign(out):
            (out / "runs/000001").mkdir(parents=True)
            (out / "table.csv").write_text("notes")
            (out / "runs/000001/mine.txt").write_text("keep")

        def table_inside_edited(out):
            out.mkdir()
            shutil.copy(self.table, out / "table.csv")
            self.assertEqual(self.sweep(out, table=out / "table.csv").returncode, 0)
            (out / "table.csv").write_text("P12,tmax\n0.5,24\n0.9,24\n")

        def table_named_like_the_sweeps_own(out):
            out.mkdir()
            (out / "jobs.txt").write_text(self.table.read_text())

        def template_edited(out):
            self.assertEqual(self.sweep(out).returncode, 0)
            params = self.template / "Params.txt"
            params.write_text(params.read_text().replace("\n", " \n", 1))

        for make, table, message in [
            (foreign, None, "is not empty and holds no sweep (runs, table.csv)"),
            (table_inside_edited, "table.csv", "row 2 of the table (line 3) differs"),
            (table_named_like_the_sweeps_own, "jobs.txt", "the sweep writes its own file there"),
            (template_edited, None, "the template's files differ from those the sweep ran "
                                    "(Params.txt)"),
        ]:
            out = self.d / make.__name__
            make(out)
            before = {p: p.read_bytes() for p in out.rglob("*") if p.is_file()}
            r = self.sweep(out, table=out / table if table else None)
            self.assertEqual(r.returncode, 2, make.__name__)
            self.assertIn(message, r.stderr, make.__name__)
            self.assertEqual({p: p.read_bytes() for p in out.rglob("*") if p.is_file()}, before)

    def test_a_refinement_template_brings_its_seed_to_every_job(self):
        seeded = self.d / "seeded"
        shutil.copytree(self.template, seeded)
        subprocess.run([str(EXE), "osc", "24"], cwd=seeded, check=True, capture_output=True)
        for name in ("Params.txt", "States.txt", "LD.txt"):
            shutil.copy(self.template / name, seeded / name)
        (seeded / "Settings.txt").write_text("solver=bvp4c\nNMax=5000\n")
        self.table.write_text("NMax\n5000\n20000\n")
        out = self.d / "out"
        r = run_tool(SWEEP, seeded, self.table, out, "--hours", "24")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual([s["outcome"] for s in read_summary(out)], ["found", "found"])

    def test_a_value_the_template_lacks_is_refused_before_anything_is_written(self):
        short = self.d / "short"
        shutil.copytree(self.template, short)
        values = (short / "Params.txt").read_text().split()
        (short / "Params.txt").write_text("\n".join(values[:80]) + "\n")
        table = self.d / "t85.csv"
        table.write_text("P12,P85\n0.5,\n0.6,1\n")
        out = self.d / "out"
        r = run_tool(SWEEP, short, table, out)
        self.assertEqual(r.returncode, 2)
        self.assertIn("t85.csv, line 3, P85: the template's Params.txt has 80 values, no value 85",
                      r.stderr)
        self.assertFalse(out.exists())
        self.assertEqual(self.sweep(out, "--hours", "24", table=table).returncode, 0)

    def test_an_old_returnmsg_a_byte_order_mark_and_a_row_of_empty_cells(self):
        (self.template / "ReturnMsg.txt").write_text("old")
        self.table.write_text("\ufeffP12,relt\r\n,\r\n0.6,\r\n")
        out = self.d / "out"
        r = self.sweep(out, "--hours", "24")
        self.assertEqual(r.returncode, 0, r.stderr)
        summary = read_summary(out)
        self.assertEqual([(s["P12"], s["exit_status"], s["outcome"], s["return_msg"])
                          for s in summary], [("", "0", "ok", ""), ("0.6", "0", "ok", "")])
        self.assertFalse((out / "runs/000001/job/ReturnMsg.txt").exists())

    def test_the_submit_script_splits_the_jobs_by_the_largest_array(self):
        self.table.write_text("P12\n" + "0.5\n" * 10)
        out = self.d / "out"
        self.assertEqual(self.sweep(out, "--slurm", "--jobs", "2").returncode, 0)
        fake = self.d / "bin"
        fake.mkdir()
        (fake / "sbatch").write_text('#!/bin/sh\necho "$*" >> "$SBATCH_LOG"\n'
                                     'n=$(wc -l < "$SBATCH_LOG"); echo "$((n + 100));cluster"\n')
        for largest, arrays in [("4", [(3, 0), (3, 3), (3, 6), (1, 9)]), ("", [(10, 0)])]:
            (fake / "scontrol").write_text(
                f"#!/bin/sh\necho 'MaxArraySize            = {largest}'\n" if largest else
                "#!/bin/sh\nexit 1\n")
            for tool in ("sbatch", "scontrol"):
                (fake / tool).chmod(0o755)
            log = self.d / f"sbatch-{largest}.log"
            env = dict(os.environ, PATH=f"{fake}:{os.environ['PATH']}", SBATCH_LOG=str(log))
            r = subprocess.run(["sh", str(out / "slurm-submit.sh")], env=env,
                               capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            ids = ":".join(str(101 + i) for i in range(len(arrays)))
            self.assertEqual(log.read_text().splitlines(),
                             [f"--parsable --array=1-{n}%2 slurm-array.sh {offset}"
                              for n, offset in arrays] +
                             [f"--parsable --dependency=afterany:{ids} slurm-summary.sh"])
        task = subprocess.run(["sh", "slurm-array.sh", "9"], cwd=out, capture_output=True,
                              env=dict(os.environ, SLURM_ARRAY_TASK_ID="1"))
        self.assertEqual(task.returncode, 0, task.stderr)
        self.assertTrue((out / "runs/000010/status").is_file())
        self.assertFalse((out / "runs/000001/status").exists())

    def test_a_signal_while_jobs_are_made_stops_with_one_line(self):
        self.table.write_text("P12\n" + "0.5\n" * 3000)
        out = self.d / "out"
        for signum, status in [(signal.SIGINT, 130), (signal.SIGTERM, 143)]:
            p = subprocess.Popen([str(SWEEP), str(self.template), str(self.table), str(out),
                                  "--slurm"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 text=True)
            made, deadline = len(list(out.glob("runs/*"))), time.time() + 60
            while time.time() < deadline and len(list(out.glob("runs/*"))) < made + 20:
                time.sleep(0.01)
            p.send_signal(signum)
            _, err = p.communicate(timeout=60)
            self.assertEqual(p.returncode, status, err)
            self.assertEqual(err, "vemtor_06-sweep: interrupted; the same command goes on "
                                  "where the sweep stopped\n")
        self.assertEqual(self.sweep(out, "--slurm").returncode, 0)
        self.assertEqual(len(list(out.glob("runs/*/inputs/Params.txt"))), 3000)


if __name__ == "__main__":
    unittest.main()
