"""Checks and tabulates the peer benchmark of tools/bench-peers.sh (plain Python 3).

    report.py check REFERENCE.tsv DATA.txt NAME      final row of DATA.txt against the reference
    report.py table FLOORS.txt ROUND.json...         mean times, ratios and floors
"""
import json
import statistics
import sys


def check(reference, data, name):
    ref = [line.split() for line in open(reference) if not line.startswith("#")]
    final_ref = [float(v) for v in ref[-1][1:22]]
    final = [float(v) for v in open(data).read().split("\n")[-2].split()]
    worst = max(abs(a - b) / (1e-3 + abs(b)) for a, b in zip(final, final_ref))
    # A wrong port of the equations is off by far more than any method's global error at these
    # tolerances (about 1e-4 here, CVODE's Adams 1.4e-3).
    ok = len(final) == 21 and worst < 1e-2
    print("  %-16s final state at t = %s: worst |y - ref| / (1e-3 + |ref|) = %.2e  %s"
          % (name, ref[-1][0], worst, "ok" if ok else "WRONG"))
    return 0 if ok else 1


def table(floors_path, rounds):
    # floors: name evals ns_per_eval (our jobs only)
    floors = {}
    for line in open(floors_path):
        name, evals, ns = line.split()
        floors[name] = (int(evals), float(ns))
    times = {}
    for path in rounds:
        for r in json.load(open(path))["results"]:
            if r["command"].startswith("settle"):  # opens each round, not reported
                continue
            # The fastest run of a round: on a shared machine the noise only ever adds time.
            times.setdefault(r["command"], []).append(r["min"] * 1e3)
    ms = {name: statistics.median(v) for name, v in times.items()}
    start = ms.get("start-up")
    print("\n%-22s %10s   %s" % ("job (entrained, 240 h)", "ms", "notes"))
    for name, t in ms.items():
        note = ""
        if name in floors and start is not None:
            evals, ns = floors[name]
            floor = start + evals * ns * 1e-6
            note = "floor %.2f ms (start-up + %d evaluations x %.0f ns), %.2fx the floor" % (
                floor, evals, ns, t / floor)
        print("%-22s %10.2f   %s" % (name, t, note))
    pairs = [("ode45", "scipy-RK45"), ("ode15s", "scipy-BDF"), ("ode15s", "cvode-BDF"),
             ("ode113", "cvode-Adams"), ("ode45", "cvode-Adams")]
    print("\nratios (peer / ours, median of %d interleaved rounds):" % len(rounds))
    for prefix in ("", "baseline-"):
        for ours, peer in pairs:
            if prefix + ours in ms and peer in ms:
                print("  %-18s vs %-12s %8.1fx" % (prefix + ours, peer, ms[peer] / ms[prefix + ours]))
    for job in ("start-up", "ode45", "ode113", "ode15s"):
        if job in ms and "baseline-" + job in ms:
            print("  %-18s before/after %6.2fx" % (job, ms["baseline-" + job] / ms[job]))


if __name__ == "__main__":
    if sys.argv[1] == "check":
        sys.exit(check(*sys.argv[2:5]))
    table(sys.argv[2], sys.argv[3:])
