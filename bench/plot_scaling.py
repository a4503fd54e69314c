#!/usr/bin/python3
"""Draws the benchmark's JSON output as time per update against N, log-log.

    plot_scaling.py BENCH.json OUT.svg

One panel per input shape, one line per updater; the flat-set peers are dashed.
With repetitions in the report, each point is the median of its repetitions.
Each legend entry carries the exponent k of a least-squares fit t ~ N^k over
N >= 2,000, where fixed per-call costs no longer dominate. Also prints two
Markdown tables: every updater on the self-check shape at N = 2,000 and
256,000, and AttackBoostFixed against the flat-set peers on every shape.
"""

import json
import math
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

plt.rcParams["svg.fonttype"] = "none"  # text stays text: a smaller, greppable file
plt.rcParams["svg.hashsalt"] = "attack_boost"  # the same report gives the same file

UPDATERS = {  # name: (label, line style)
    "defective": ("AttackBoostDefective", "-"),
    "fixed": ("AttackBoostFixed", "-"),
    "std_heap": ("same, global heap", ":"),
    "boost_flat": ("boost::unordered_flat_set", "--"),
    "absl_flat": ("absl::flat_hash_set", "--"),
}
FIT_FROM = 2000
# The benchmark's own order; shapes it adds later follow in the report's order.
SHAPES = ["self_check", "disjoint", "unchanged", "front_removals", "duplicates", "random", "colliding"]


def load(path):
    with open(path, encoding="utf-8") as f:
        report = json.load(f)
    times = defaultdict(dict)  # (updater, shape) -> {n: microseconds per update}
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    # With repetitions, take each benchmark's median; otherwise its one run.
    medians = any(b.get("aggregate_name") == "median" for b in report["benchmarks"])
    for b in report["benchmarks"]:
        if medians and b.get("aggregate_name") != "median":
            continue
        if not medians and b.get("run_type") != "iteration":
            continue
        if b["run_name"].endswith(("_BigO", "_RMS")):
            continue
        updater, shape, n = b["run_name"].split("/")
        times[(updater, shape)][int(n)] = b["real_time"] * scale[b["time_unit"]]
    return report.get("context", {}), times


def shapes_of(times):
    found = list(dict.fromkeys(shape for _, shape in times))
    return [s for s in SHAPES if s in found] + [s for s in found if s not in SHAPES]


def exponent(points):
    xs = [math.log(n) for n in points if n >= FIT_FROM]
    ys = [math.log(points[n]) for n in points if n >= FIT_FROM]
    if len(xs) < 2:
        return None
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)


def plot(times, out):
    shapes = shapes_of(times)
    columns = 4
    rows = math.ceil(len(shapes) / columns)
    fig, axes = plt.subplots(rows, columns, figsize=(4.2 * columns, 3.6 * rows), squeeze=False)
    for ax, shape in zip(axes.flat, shapes):
        for updater, (label, style) in UPDATERS.items():
            points = times.get((updater, shape))
            if not points:
                continue
            ns = sorted(points)
            k = exponent(points)
            fit = f"  N^{k:.2f}" if k is not None else ""
            ax.plot(ns, [points[n] for n in ns], style, marker=".", label=f"{label}{fit}")
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_title(shape.replace("_", " "))
        ax.set_xlabel("N (candidates = listed units)")
        ax.set_ylabel("µs per update")
        ax.grid(True, which="major", alpha=0.3)
        ax.legend(fontsize=7)
    for ax in list(axes.flat)[len(shapes):]:
        ax.axis("off")
    fig.tight_layout()
    fig.savefig(out, metadata={"Date": None})


def table(times):
    shape = "self_check"
    rows = ["| updater | N = 2,000 | N = 256,000 | vs AttackBoostFixed at 2,000 / 256,000 |",
            "|---|---|---|---|"]
    fixed = times.get(("fixed", shape), {})
    for updater, (label, _) in UPDATERS.items():
        points = times.get((updater, shape))
        if not points:
            continue
        cells = []
        for n in (2000, 256000):
            cells.append(f"{points[n]:,.1f} µs" if n in points else "not run")
        ratios = []
        for n in (2000, 256000):
            ratios.append(f"{points[n] / fixed[n]:.2f}x" if n in points and n in fixed else "–")
        rows.append(f"| {label} | {cells[0]} | {cells[1]} | {' / '.join(ratios)} |")
    return "\n".join(rows)


def shape_table(times):
    rows = ["| shape | AttackBoostFixed at 2,000 / 256,000 | fit, Fixed / Defective "
            "| Fixed ÷ boost flat | Fixed ÷ absl flat |",
            "|---|---|---|---|---|"]
    shapes = shapes_of(times)
    for shape in shapes:
        fixed = times.get(("fixed", shape), {})
        defective = times.get(("defective", shape), {})

        def us(n):
            return f"{fixed[n]:,.1f} µs" if n in fixed else "not run"

        def fit(points):
            k = exponent(points) if points else None
            return f"N^{k:.2f}" if k is not None else "–"

        def ratio(peer):
            points = times.get((peer, shape), {})
            cells = [f"{fixed[n] / points[n]:.2f}x" if n in fixed and n in points else "–"
                     for n in (2000, 256000)]
            return " / ".join(cells)

        rows.append(f"| {shape.replace('_', ' ')} | {us(2000)} / {us(256000)} "
                    f"| {fit(fixed)} / {fit(defective)} | {ratio('boost_flat')} | {ratio('absl_flat')} |")
    return "\n".join(rows)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    context, times = load(sys.argv[1])
    plot(times, sys.argv[2])
    print(f"host: {context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz, "
          f"updaters built {context.get('attack_boost_build_type', 'unknown')}")
    print(table(times))
    print()
    print(shape_table(times))


if __name__ == "__main__":
    main()
