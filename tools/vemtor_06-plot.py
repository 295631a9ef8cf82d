#!@VEMTOR_PYTHON@
"""Plots the results of a vemtor_06 job, or prints their summary figures.

  vemtor_06-plot JOBDIR [-o FILE.png|.pdf|.svg] [--codes 1,4,10] [--from H] [--to H] [--model M]
  vemtor_06-plot --summary JOBDIR [--model M]

The plot has one panel per column of Data.txt (or per chosen output code) against time in
hours, titled with the quantity the code names (from "vemtor_06 --codes"), dark phases of
LD.txt shaded, times where ParamVals.txt changes marked with dashed lines and, with --model,
the times of MODEL.stpt with dotted lines.

The summary prints, per column: minimum, maximum, mean over the last 48 h and, for a column
that oscillates (maximum over minimum above 1.1 over the last 48 h), the period from the
successive peaks of the last five cycles and the phase of the last peak in hours after the
last lights-on.
"""

import argparse
import io
import math
import os
import shutil
import subprocess
import sys
import warnings
from pathlib import Path

import numpy as np

PROGRAM = "vemtor_06-plot"
LAST_HOURS = 48.0
CYCLES = 5
OSCILLATION_RATIO = 1.1


class ToolError(Exception):
    """A failure reported as one line on standard error with exit status 1."""


# ---- reading a job directory ----------------------------------------------------------------


CHUNK_BYTES = 1 << 22  # text parsed at once: bounds the buffers whatever the file's size


def whole_lines(f):
    """Chunks of about CHUNK_BYTES of the file f, each ending at the end of a line; CR LF and
    lone CR line ends are read as LF, as the program reads them."""
    pending = []  # the blocks of a line longer than a chunk, joined once it ends
    carry = b""  # a CR that ends a block: its LF, if any, starts the next one
    while True:
        raw = f.read(CHUNK_BYTES)
        block, carry = carry + raw, b""
        if raw and block.endswith(b"\r"):
            block, carry = block[:-1], b"\r"
        if b"\r" in block:
            block = block.replace(b"\r\n", b"\n").replace(b"\r", b"\n")
        if not raw:
            rest = b"".join(pending + [block])
            if rest:
                yield rest
            return
        end = block.rfind(b"\n") + 1
        if end == 0:
            pending.append(block)
            continue
        yield b"".join(pending + [block[:end]])
        pending = [block[end:]] if end < len(block) else []


def row_fault(path, chunk, first_line, columns):
    """The message for the first line of chunk that is not a row of `columns` numbers
    (any length when columns is None), or None."""
    for number, line in enumerate(chunk.decode("utf-8", errors="replace").split("\n"), first_line):
        fields = line.split()
        if not fields:
            continue
        try:
            [float(x) for x in fields]
        except ValueError:
            return f"{path}, line {number}: not a row of numbers: {line.strip()[:60]!r}"
        if columns is None:
            columns = len(fields)
        elif len(fields) != columns:
            return (f"{path}, line {number}: {len(fields)} numbers where the rows before have "
                    f"{columns} (rows of different lengths)")
    return None


def parse_rows(chunk):
    """The non-empty lines of chunk as a 2-D float64 array (numpy's C parser), or None when a
    line is not a row of numbers or the rows differ in length."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # a chunk of empty lines only
        try:
            return np.loadtxt(io.BytesIO(chunk), dtype=np.float64, ndmin=2, comments=None,
                              encoding="latin-1")
        except ValueError:
            return None


def read_numbers(path, required=True):
    """Rows of whitespace-separated numbers (NaN, Inf, -Inf included) as a 2-D float64 array;
    empty lines are skipped. The file is read twice in chunks of whole lines: once to count
    its lines, once to parse them straight into the array, so that the memory is the array's
    8 bytes per number plus a few chunks."""
    if not path.is_file():
        if required:
            raise ToolError(f"{path}: not found (has the job run and written its results?)")
        return None
    lines, size = 0, 0
    with open(path, "rb") as f:
        for chunk in whole_lines(f):
            lines += chunk.count(b"\n") + (not chunk.endswith(b"\n"))
            size += len(chunk)
    out, rows, line = None, 0, 1
    with open(path, "rb") as f:
        for chunk in whole_lines(f):
            part = parse_rows(chunk)
            columns = None if out is None else out.shape[1]
            if part is None or (columns is not None and part.size and part.shape[1] != columns):
                last = line + chunk.count(b"\n") - 1
                raise ToolError(row_fault(path, chunk, line, columns)
                                or f"{path}, lines {line} to {last}: not rows of numbers")
            if part.size:
                if out is None:
                    # A row of n numbers takes at least 2n bytes: no more rows than that.
                    capacity = min(lines, size // (2 * part.shape[1]) + 1)
                    out = np.empty((capacity, part.shape[1]))
                out[rows:rows + len(part)] = part
                rows += len(part)
            line += chunk.count(b"\n")
    if out is None:
        return np.empty((0, 0))
    out.resize((rows, out.shape[1]), refcheck=False)  # gives back the rows of empty lines
    return out


def find_model(jobdir, model):
    if model is not None:
        return model
    ops = sorted(jobdir.glob("*.ops"))
    return ops[0].name[:-4] if len(ops) == 1 else None


def read_codes(jobdir, model, columns):
    """The output code of each column of Data.txt (from MODEL.ops), or None per column."""
    if model is not None and (jobdir / f"{model}.ops").is_file():
        ops = read_numbers(jobdir / f"{model}.ops").ravel()
        if len(ops) == columns:
            return [int(c) for c in ops]
    return [None] * columns


def program_path():
    """vemtor_06 beside this tool (an installation or a build folder), else on PATH."""
    here = Path(__file__).resolve().parent / "vemtor_06"
    if here.is_file() and os.access(here, os.X_OK):
        return str(here)
    return shutil.which("vemtor_06")


def code_names():
    """{code: quantity} as "vemtor_06 --codes" prints them; empty when it cannot be run."""
    exe = program_path()
    if exe is None:
        return {}
    try:
        out = subprocess.run([exe, "--codes"], capture_output=True, text=True, timeout=30,
                             check=True).stdout
    except (OSError, subprocess.SubprocessError):
        return {}
    names = {}
    for line in out.splitlines()[1:]:
        code, _, quantity = line.partition("\t")
        if code.isdigit():
            names[int(code)] = quantity
    return names


class Job:
    """The result files of one job directory."""

    def __init__(self, jobdir, model=None):
        self.dir = Path(jobdir)
        if not self.dir.is_dir():
            raise ToolError(f"{self.dir}: not a directory")
        self.time = read_numbers(self.dir / "Time.txt").ravel()
        self.data = read_numbers(self.dir / "Data.txt")
        if len(self.time) == 0:
            raise ToolError(f"{self.dir / 'Time.txt'}: no rows")
        if self.data.size == 0:
            # A model without output codes writes an empty line per time: no columns.
            self.data = np.empty((len(self.time), 0))
        if self.data.shape[0] != len(self.time):
            raise ToolError(f"{self.dir}: Data.txt has {self.data.shape[0]} rows, Time.txt "
                            f"{len(self.time)}")
        self.light = read_numbers(self.dir / "LD.txt", required=False)
        if self.light is not None and self.light.shape[0] != len(self.time):
            self.light = None
        self.params = read_numbers(self.dir / "ParamVals.txt", required=False)
        self.model = find_model(self.dir, model)
        self.codes = read_codes(self.dir, self.model, self.data.shape[1])

    def dark(self):
        """Per row: whether the first light column is below half its largest value."""
        if self.light is None or self.light.shape[1] == 0:
            return None
        light = self.light[:, 0]
        top = np.nanmax(light) if np.any(np.isfinite(light)) else 0.0
        return light < 0.5 * top if top > 0 else np.ones(len(light), dtype=bool)

    def dark_spans(self):
        dark = self.dark()
        if dark is None:
            return []
        starts = np.flatnonzero(dark & np.concatenate(([True], ~dark[:-1])))
        ends = list(self.lights_on())
        if len(ends) < len(starts):
            ends.append(float(self.time[-1]))
        return [(self.time[i], end) for i, end in zip(starts, ends)]

    def lights_on(self):
        """Times where the light comes on after a dark row."""
        if not hasattr(self, "_lights_on"):
            dark = self.dark()
            ons = [] if dark is None else np.flatnonzero(dark[:-1] & ~dark[1:]) + 1
            self._lights_on = [lights_on_time(self.time, i) for i in ons]
        return self._lights_on

    def parameter_changes(self):
        if self.params is None or self.params.shape[0] < 3:
            return []
        values = self.params[1:]
        changed = np.any(values[1:] != values[:-1], axis=1)
        return [self.time[i + 1] for i in np.nonzero(changed)[0] if i + 1 < len(self.time)]

    def state_perturbation_times(self):
        if self.model is None:
            return []
        stpt = self.dir / f"{self.model}.stpt"
        if not stpt.is_file():
            return []
        times = []
        with open(stpt, encoding="utf-8", errors="replace") as f:
            for line in f:
                fields = line.split()
                try:
                    times.append(float(fields[1]))
                except (IndexError, ValueError):
                    continue
        return times

    def label(self, column, names):
        code = self.codes[column]
        if code is None:
            return f"column {column + 1}"
        return f"{code}: {names[code]}" if code in names else f"code {code}"


def lights_on_time(time, i):
    """The switch lies after row i-1 and at or before row i; schedules are given in hours,
    so a whole hour in between is taken, otherwise the time of row i."""
    whole = math.floor(time[i])
    return float(whole) if time[i - 1] < whole <= time[i] else float(time[i])


# ---- summary figures -------------------------------------------------------------------------


def refined_peak(t, y, i):
    """Time of the vertex of the parabola through rows i-1, i, i+1."""
    t0, t1, t2 = t[i - 1], t[i], t[i + 1]
    y0, y1, y2 = y[i - 1], y[i], y[i + 1]
    d0, d2 = t0 - t1, t2 - t1
    # y - y1 = a x^2 + b x with x = t - t1, through the two outer rows.
    a = ((y0 - y1) / d0 - (y2 - y1) / d2) / (d0 - d2)
    b = (y0 - y1) / d0 - a * d0
    if not a < 0 or not np.isfinite(b):
        return float(t1)
    return float(t1 - b / (2 * a))


def cycle_length(t, y):
    """The lag of the first high peak of the autocorrelation over the last cycles, in hours:
    a rough period that tells a cycle's main peak from a second one inside it."""
    start = max(t[0], t[-1] - 30.0 * (CYCLES + 1))
    step = 0.1
    grid = np.arange(start, t[-1], step)
    if len(grid) < 40:
        return None
    v = np.interp(grid, t, y)
    v = v - v.mean()
    n = len(v)
    ac = np.correlate(v, v, "full")[n - 1:] / np.arange(n, 0, -1)
    if not ac[0] > 0:
        return None
    ac = ac / ac[0]
    first, last = int(2.0 / step), n // 2
    peaks = [i for i in range(max(first, 1), last) if ac[i] > ac[i - 1] and ac[i] >= ac[i + 1]]
    if not peaks:
        return None
    best = max(ac[i] for i in peaks)
    if not best > 0.3:
        return None
    return next(i for i in peaks if ac[i] >= 0.8 * best) * step


def range_maxima(y, lo, hi):
    """max(y[lo[k]:hi[k]]) for every k (lo < hi), NaN where the range holds a NaN: a sparse
    table built one power of two at a time, so that it needs one copy of y."""
    result = np.empty(len(lo))
    level = np.frexp(hi - lo)[1] - 1  # the largest power of two within the range
    table = np.array(y, dtype=float)
    for k in range(int(level.max()) + 1 if len(lo) else 0):
        if k:
            width = 1 << (k - 1)
            table = np.maximum(table[:-width], table[width:])  # table[i] = max(y[i:i + 2^k])
        here = level == k
        result[here] = np.maximum(table[lo[here]], table[hi[here] - (1 << k)])
    return result


def peak_times(t, y):
    """Refined times of the main peak of every cycle: rows higher than their neighbours and
    the highest within half a cycle on either side (a window that the run covers)."""
    length = cycle_length(t, y)
    if length is None:
        return []
    half = 0.5 * length
    rows = np.flatnonzero((y[1:-1] > y[:-2]) & (y[1:-1] >= y[2:])) + 1
    rows = rows[~(t[rows] - half < t[0]) & ~(t[rows] + half > t[-1])]
    if np.all(t[1:] >= t[:-1]):
        lo = np.searchsorted(t, t[rows] - half, "left")
        hi = np.searchsorted(t, t[rows] + half, "right")
        top = range_maxima(y, lo, hi)
    else:  # times out of order: the window by its times, row by row
        top = [np.max(y[(t >= t[i] - half) & (t <= t[i] + half)]) for i in rows]
    return [refined_peak(t, y, i) for i, m in zip(rows, top) if y[i] >= m]


def column_summary(job, column):
    t, y = job.time, job.data[:, column]
    last = t >= t[-1] - LAST_HOURS
    recent = y[last]
    row = {"min": float(np.min(y)), "max": float(np.max(y)), "mean48": float(np.mean(recent)),
           "period": None, "phase": None}
    lo, hi = float(np.min(recent)), float(np.max(recent))
    if not (np.isfinite(lo) and np.isfinite(hi)) or not (lo > 0 and hi / lo > OSCILLATION_RATIO):
        return row
    peaks = peak_times(t, y)
    if len(peaks) < 2:
        return row
    peaks = peaks[-(CYCLES + 1):]
    row["period"] = (peaks[-1] - peaks[0]) / (len(peaks) - 1)
    ons = [on for on in job.lights_on() if on <= peaks[-1]]
    if ons:
        row["phase"] = peaks[-1] - ons[-1]
    return row


def summarize(jobdir, model=None):
    """Per column of Data.txt: (code or None, quantity, figures)."""
    job = Job(jobdir, model)
    names = code_names()
    return [(job.codes[c], job.label(c, names), column_summary(job, c))
            for c in range(job.data.shape[1])]


def figure_text(value, fmt):
    return "-" if value is None else fmt % value


def print_summary(rows, out):
    out.write("column\tcode\tquantity\tmin\tmax\tmean_last_48h\tperiod_h\tphase_h\n")
    for number, (code, label, s) in enumerate(rows, 1):
        quantity = label.split(": ", 1)[1] if ": " in label else label
        out.write(f"{number}\t{'' if code is None else code}\t{quantity}\t{s['min']:.6g}\t"
                  f"{s['max']:.6g}\t{s['mean48']:.6g}\t{figure_text(s['period'], '%.2f')}\t"
                  f"{figure_text(s['phase'], '%.2f')}\n")


# ---- the plot ----------------------------------------------------------------------------------


def chosen_columns(job, codes):
    if codes is None:
        return list(range(job.data.shape[1]))
    columns = []
    for code in codes:
        if code not in job.codes:
            listed = ", ".join(str(c) for c in job.codes if c is not None) or "none"
            raise ToolError(f"output code {code} is not a column of {job.dir / 'Data.txt'} "
                            f"(the model's .ops file lists: {listed})")
        columns.append(job.codes.index(code))
    return columns


def time_range_fault(time, t_from, t_to):
    """Why the range from t_from (default the first time) to t_to (the last) is empty."""
    if t_from is not None and t_to is not None:
        return f"empty time range: --from {t_from:g} --to {t_to:g}"
    if t_from is not None:
        return f"--from {t_from:g}: not before the job's last time, {time[-1]:g} h"
    if t_to is not None:
        return f"--to {t_to:g}: not after the job's first time, {time[0]:g} h"
    return (f"the job has results at one time only ({time[0]:g} h in Time.txt): nothing to plot "
            "over time")


def plot(job, output, codes, t_from, t_to):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    if job.data.shape[1] == 0:
        raise ToolError(f"{job.dir / 'Data.txt'}: no columns to plot (the job has no output "
                        "codes: its model's .ops file lists none)")
    columns = chosen_columns(job, codes)
    lo = job.time[0] if t_from is None else t_from
    hi = job.time[-1] if t_to is None else t_to
    if not hi > lo:
        raise ToolError(time_range_fault(job.time, t_from, t_to))
    shown = (job.time >= lo) & (job.time <= hi)
    if not np.any(shown):
        raise ToolError(f"no rows between {lo:g} h and {hi:g} h (the job ran from "
                        f"{job.time[0]:g} h to {job.time[-1]:g} h)")
    names = code_names()
    ncols = min(3, len(columns))
    nrows = math.ceil(len(columns) / ncols)
    fig, axes = plt.subplots(nrows, ncols, figsize=(4.2 * ncols, 2.4 * nrows), squeeze=False,
                             sharex=True)
    marks = [(x, "--", "tab:red") for x in job.parameter_changes()]
    marks += [(x, ":", "tab:purple") for x in job.state_perturbation_times()]
    spans = job.dark_spans()
    for panel, column in enumerate(columns):
        ax = axes[panel // ncols][panel % ncols]
        for start, end in spans:
            if end >= lo and start <= hi:
                ax.axvspan(max(start, lo), min(end, hi), color="0.85", lw=0)
        for x, style, colour in marks:
            if lo <= x <= hi:
                ax.axvline(x, ls=style, color=colour, lw=0.8)
        ax.plot(job.time[shown], job.data[shown, column], lw=1.0, color="tab:blue")
        ax.set_title(job.label(column, names), fontsize=8)
        ax.set_xlim(lo, hi)
        ax.tick_params(labelsize=7)
    for panel in range(len(columns), nrows * ncols):
        axes[panel // ncols][panel % ncols].axis("off")
    for ax in axes[-1]:
        ax.set_xlabel("time (h)", fontsize=8)
    fig.suptitle(f"{job.dir}" + (f" (model {job.model})" if job.model else ""), fontsize=9)
    fig.tight_layout(rect=(0, 0, 1, 0.97))
    fig.savefig(output)
    plt.close(fig)


def parse_codes(text):
    try:
        codes = [int(c) for c in text.split(",") if c.strip()]
    except ValueError:
        raise ToolError(f"--codes {text!r}: expected output codes separated by commas, e.g. 1,4,10")
    if not codes:
        raise ToolError("--codes: no code given")
    return codes


def main(argv=None):
    parser = argparse.ArgumentParser(prog=PROGRAM, description=__doc__.split("\n\n")[0])
    parser.add_argument("jobdir", metavar="JOBDIR")
    parser.add_argument("--summary", action="store_true", help="print the summary figures")
    parser.add_argument("-o", "--output", metavar="FILE", help="figure file (.png, .pdf or .svg; "
                        "default JOBDIR/plot.png)")
    parser.add_argument("--codes", help="output codes to plot, e.g. 1,4,10")
    parser.add_argument("--from", dest="t_from", type=float, metavar="H")
    parser.add_argument("--to", dest="t_to", type=float, metavar="H")
    parser.add_argument("--model", metavar="M", help="model name (default: the one .ops file)")
    args = parser.parse_args(argv)
    try:
        if args.summary:
            print_summary(summarize(args.jobdir, args.model), sys.stdout)
            return 0
        job = Job(args.jobdir, args.model)
        output = Path(args.output) if args.output else job.dir / "plot.png"
        if output.suffix.lower() not in (".png", ".pdf", ".svg"):
            raise ToolError(f"-o {output}: the figure file must end in .png, .pdf or .svg")
        codes = parse_codes(args.codes) if args.codes else None
        plot(job, output, codes, args.t_from, args.t_to)
        print(output)
        return 0
    except ToolError as e:
        print(f"{PROGRAM}: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"{PROGRAM}: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
