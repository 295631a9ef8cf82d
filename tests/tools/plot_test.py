"""vemtor_06-plot: the figure files and the summary figures of the example jobs."""

import importlib.util
import math
import unittest
from importlib.machinery import SourceFileLoader

import numpy as np

from tool_support import PLOT, Scratch, constant_light, example_job, run_job, run_tool, summary_rows

STATE_CODES = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 55, 59, 63, 67, 72}


def plot_module():
    loader = SourceFileLoader("vemtor_06_plot", str(PLOT))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


class ExampleJobs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = Scratch()
        cls.entrained = example_job(cls.scratch.path / "entrained")
        cls.free = example_job(cls.scratch.path / "constant-light")
        constant_light(cls.free)
        for job in (cls.entrained, cls.free):
            r = run_job(job)
            assert r.returncode == 0 and not (job / "ReturnMsg.txt").exists(), r.stderr

    @classmethod
    def tearDownClass(cls):
        cls.scratch.close()

    def summary(self, job):
        r = run_tool(PLOT, "--summary", job)
        self.assertEqual(r.returncode, 0, r.stderr)
        return summary_rows(r.stdout)

    def test_entrained_states_oscillate_with_the_day(self):
        rows = self.summary(self.entrained)
        self.assertEqual(len(rows), 21)
        oscillating = [r for r in rows if r["period_h"] != "-"]
        self.assertEqual({int(r["code"]) for r in oscillating}, set(range(1, 17)))
        for r in oscillating:
            self.assertEqual(r["period_h"], "24.00", r)
            self.assertTrue(0 <= float(r["phase_h"]) <= 24.0, r)
        for r in rows:
            self.assertTrue(r["quantity"].startswith("state y("), r)
            self.assertLessEqual(float(r["min"]), float(r["mean_last_48h"]))
            self.assertLessEqual(float(r["mean_last_48h"]), float(r["max"]))
        # The five states held constant by the example's parameters do not oscillate.
        for r in rows[16:]:
            self.assertEqual((r["period_h"], r["phase_h"]), ("-", "-"))
            self.assertEqual(r["min"], r["max"])

    def test_constant_light_gives_the_free_running_period(self):
        rows = self.summary(self.free)
        periods = [float(r["period_h"]) for r in rows if r["period_h"] != "-"]
        self.assertGreaterEqual(len(periods), 14)
        for p in periods:
            self.assertAlmostEqual(p, 23.5, delta=0.2)
        self.assertEqual({r["phase_h"] for r in rows}, {"-"})  # no lights-on

    def test_figure_files(self):
        signatures = {".png": b"\x89PNG", ".pdf": b"%PDF", ".svg": b"<?xml"}
        for suffix, signature in signatures.items():
            out = self.scratch.path / f"figure{suffix}"
            r = run_tool(PLOT, self.entrained, "-o", out, "--codes", "1,4,10", "--from", "48",
                         "--to", "120")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(out.read_bytes()[: len(signature)], signature)
        r = run_tool(PLOT, self.entrained)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertGreater((self.entrained / "plot.png").stat().st_size, 10000)
        svg = (self.scratch.path / "figure.svg").read_text()
        self.assertEqual(svg.count('id="axes_'), 3)  # one panel per chosen code

    def test_unusable_requests_fail_with_a_message(self):
        out = self.scratch.path / "never.png"
        for args, message in [
            ((self.entrained, "-o", self.scratch.path / "f.jpg"), ".png, .pdf or .svg"),
            ((self.entrained, "--codes", "1,99", "-o", out), "output code 99"),
            ((self.entrained, "--codes", "x", "-o", out), "--codes"),
            ((self.entrained, "--from", "300", "--to", "400", "-o", out), "no rows"),
            ((self.scratch.path / "missing",), "not a directory"),
            ((self.scratch.path,), "Time.txt: not found"),
        ]:
            r = run_tool(PLOT, *args)
            self.assertEqual(r.returncode, 1, args)
            self.assertIn(message, r.stderr)
            self.assertTrue(r.stderr.startswith("vemtor_06-plot: "), r.stderr)
        self.assertFalse(out.exists())


class CodeTable(unittest.TestCase):
    def test_the_readme_table_is_the_program_table(self):
        from tool_support import EXE, EXAMPLES
        import re
        import subprocess

        printed = subprocess.run([str(EXE), "--codes"], capture_output=True, text=True).stdout
        program = [tuple(line.split("\t")) for line in printed.splitlines()[1:]]
        readme = (EXAMPLES.parent / "README.md").read_text()
        readme = readme[readme.index("| Code | Quantity |"):]
        readme = readme[: readme.index("\n\n")]
        documented = re.findall(r"^\| ([0-9]+) \| (.+) \|$", readme, re.M)
        self.assertEqual(documented, program)


class PeakTimes(unittest.TestCase):
    def test_parabola_refined_peaks_give_the_period_of_a_sampled_cycle(self):
        plot = plot_module()
        t = np.arange(0.0, 200.0, 0.7)
        period = 23.7
        # Two peaks a cycle, the second lower: only the main one counts.
        y = 2 + np.cos(2 * math.pi * t / period) + 0.4 * np.cos(4 * math.pi * t / period + 1)
        peaks = plot.peak_times(t, y)
        spacing = np.diff(peaks)
        self.assertTrue(np.all(np.abs(spacing - period) < 0.02), spacing)

    def test_lights_on_is_a_whole_hour_between_rows_when_there_is_one(self):
        plot = plot_module()
        self.assertEqual(plot.lights_on_time(np.array([11.4, 12.3]), 1), 12.0)
        self.assertEqual(plot.lights_on_time(np.array([12.2, 12.7]), 1), 12.7)


if __name__ == "__main__":
    unittest.main()
