"""vemtor_06-plot: the figure files and the summary figures of the example jobs."""

import importlib.util
import math
import shutil
import tracemalloc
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

    def one_time(self):
        """The entrained job cut to its first row."""
        job = self.scratch.path / "one-time"
        if not job.exists():
            shutil.copytree(self.entrained, job)
            for name in ("Time.txt", "Data.txt", "LD.txt"):
                first = (job / name).read_text().splitlines()[0]
                (job / name).write_text(first + "\n")
        return job

    def no_codes(self):
        """A job whose model's .ops file lists no output code: Data.txt has empty rows."""
        job = self.scratch.path / "no-codes"
        if not job.exists():
            example_job(job)
            (job / "osc.ops").write_text("")
            r = run_job(job, "24")
            assert r.returncode == 0 and not (job / "ReturnMsg.txt").exists(), r.stderr
        return job

    def test_summary_of_a_job_without_output_codes_has_no_rows(self):
        r = run_tool(PLOT, "--summary", self.no_codes())
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.splitlines(), ["column\tcode\tquantity\tmin\tmax\tmean_last_48h\t"
                                                 "period_h\tphase_h"])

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
            ((self.entrained, "--from", "500", "-o", out), "--from 500: not before the job's last "
             "time, 240 h"),
            ((self.entrained, "--from", "9", "--to", "7", "-o", out), "empty time range: --from 9 "
             "--to 7"),
            ((self.one_time(), "-o", out), "results at one time only (0 h in Time.txt)"),
            ((self.no_codes(), "-o", out), "no columns to plot (the job has no output codes"),
            ((self.scratch.path / "missing",), "not a directory"),
            ((self.scratch.path,), "Time.txt: not found"),
        ]:
            r = run_tool(PLOT, *args)
            self.assertEqual(r.returncode, 1, args)
            self.assertIn(message, r.stderr)
            self.assertTrue(r.stderr.startswith("vemtor_06-plot: "), r.stderr)
        self.assertFalse(out.exists())


class ReadNumbers(unittest.TestCase):
    """The result files are parsed in chunks of whole lines; 20-byte chunks here make every
    case below cross chunk boundaries."""

    def setUp(self):
        self.scratch = Scratch()
        self.plot = plot_module()
        self.plot.CHUNK_BYTES = 20

    def tearDown(self):
        self.scratch.close()

    def read(self, text):
        path = self.scratch.path / "Data.txt"
        path.write_bytes(text.encode())
        return self.plot.read_numbers(path)

    def test_rows_of_numbers(self):
        for text, rows in [
            ("0.764949\t0.665117\t\n1.5\t-2e-3\t\n", [[0.764949, 0.665117], [1.5, -2e-3]]),
            ("1 2\n\n   \n3 4", [[1, 2], [3, 4]]),  # empty lines skipped, no final newline
            ("nan inf -inf\nNaN Inf -Infinity\n", [[math.nan, math.inf, -math.inf]] * 2),
            ("".join(f"{k}.25\t{k}.5\n" for k in range(40)),
             [[k + 0.25, k + 0.5] for k in range(40)]),
            ("1.25 2.5 3.75 4.125 5.0625 6.5 7.25 8.5\n" * 3, [[1.25, 2.5, 3.75, 4.125, 5.0625, 6.5,
                                                               7.25, 8.5]] * 3),  # > a chunk
            ("\n" * 50, np.empty((0, 0))),
            ("0.1\t\r0.5\t\r0.9\t\r" * 4, [[0.1], [0.5], [0.9]] * 4),  # lone CR line ends
            ("1.5 2.5 3.5 4.5 6.5\r\n" * 6, [[1.5, 2.5, 3.5, 4.5, 6.5]] * 6),  # a CR ends a chunk
        ]:
            got = self.read(text)
            self.assertEqual(got.dtype, np.float64)
            np.testing.assert_array_equal(got, np.array(rows, dtype=float).reshape(got.shape), text)
            self.assertEqual(got.shape, np.array(rows).shape, text)

    def test_faults_name_the_line(self):
        rows = "".join(f"{k}\t{k}\n" for k in range(30))
        for text, message in [
            (rows + "7\tabc\n", "line 31: not a row of numbers: '7\\tabc'"),
            ("1 2\n\n1 2 3\n", "line 3: 3 numbers where the rows before have 2"),
            (rows + "\n\n5\n", "line 33: 1 numbers where the rows before have 2"),
            ("1 # 2\n", "line 1: not a row of numbers"),
        ]:
            with self.assertRaises(self.plot.ToolError) as caught:
                self.read(text)
            self.assertIn(message, str(caught.exception), text)

    def test_memory_is_the_array_and_bounded_buffers(self):
        self.plot.CHUNK_BYTES = 1 << 16
        path = self.scratch.path / "Data.txt"
        rng = np.random.default_rng(1)
        values = rng.random((20000, 21))
        np.savetxt(path, values, fmt="%.6f", delimiter="\t")
        tracemalloc.start()
        data = self.plot.read_numbers(path)
        peak = tracemalloc.get_traced_memory()[1]
        tracemalloc.stop()
        np.testing.assert_array_equal(data, np.round(values, 6))
        self.assertLess(peak, data.nbytes + 16 * self.plot.CHUNK_BYTES, peak / data.size)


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

    def test_range_maxima_are_the_maxima_of_the_ranges(self):
        plot = plot_module()
        y = np.random.default_rng(2).random(1000)
        y[500] = math.nan
        lo = np.array([0, 0, 3, 999, 10, 490, 501, 0])
        hi = np.array([1, 1000, 4, 1000, 523, 510, 900, 500])
        expected = [np.max(y[a:b]) for a, b in zip(lo, hi)]
        np.testing.assert_array_equal(plot.range_maxima(y, lo, hi), expected)

    def test_lights_on_is_a_whole_hour_between_rows_when_there_is_one(self):
        plot = plot_module()
        self.assertEqual(plot.lights_on_time(np.array([11.4, 12.3]), 1), 12.0)
        self.assertEqual(plot.lights_on_time(np.array([12.2, 12.7]), 1), 12.7)


if __name__ == "__main__":
    unittest.main()
