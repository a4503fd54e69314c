#!/usr/bin/python3
"""Draws the benchmark's JSON reports as time per update against N, log-log,
and prints the tables that the README and docs/benchmarks.md quote.

    plot_scaling.py OUT_DIR BENCH.json [BENCH.json ...]

Writes OUT_DIR/scaling.svg, the README's plot: two panels, honest ids and
crafted ids, drawn to be read at 880 pixels wide; and OUT_DIR/scaling-all.svg,
one panel per input shape. One line per updater; each point is the median of
its runs over all the reports (and of the repetitions within each). Each
legend entry of the full grid carries the exponent k of a least-squares fit
t ~ N^k over N >= 2,000, where fixed per-call costs no longer dominate.
"""

import json
import math
import os
import statistics
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

plt.rcParams["svg.fonttype"] = "none"  # text stays text: a smaller, greppable file
plt.rcParams["svg.hashsalt"] = "attack_boost"  # the same report gives the same file

UPDATERS = {  # name: (label, line style, line width)
    "defective": ("AttackBoostDefective, the scan it replaces", "-", 1.2),
    "fixed": ("AttackBoostFixed", "-", 2.2),
    "previous": ("AttackBoostFixed of release 1.0", "-.", 1.2),
    "previous_1_1": ("AttackBoostFixed of release 1.1", "-.", 1.0),
    "scan_path": ("AttackBoostFixed, scan path forced", ":", 1.2),
    "hash_path": ("AttackBoostFixed, hash path forced", ":", 1.2),
    "std_heap": ("its two sets on the global heap, no arena", ":", 1.0),
    "boost_flat": ("its passes on boost::unordered_flat_set", "--", 1.0),
    "absl_flat": ("its passes on absl::flat_hash_set", "--", 1.0),
    "frame": ("FrameUpdater with its report, kept warm", "-", 2.2),
    "fixed_warm": ("AttackBoostFixed, kept warm", "-", 1.2),
    "boost_flat_warm": ("the frame job on boost::unordered_flat_set, warm", "--", 1.0),
    "absl_flat_warm": ("the frame job on absl::flat_hash_set, warm", "--", 1.0),
    "boost_marks_warm": ("the frame job on one boost::unordered_flat_map of marks, warm", "--", 1.0),
    "absl_marks_warm": ("the frame job on one absl::flat_hash_map of marks, warm", "--", 1.0),
}
FIT_FROM = 2000
SMALL = [1, 2, 4, 8, 16, 32, 64]
SMALL_SHAPES = ["self_check", "disjoint", "unchanged", "from_empty", "one_changed"]
CRAFTED = ["colliding_candidates", "colliding_list", "colliding_lookups", "colliding_rehash_timed"]
# Crafted against FrameUpdater's table.
FRAME_CRAFTED = ["colliding_table", "colliding_folded", "colliding_rotation"]
HONEST = ["self_check", "disjoint", "unchanged", "from_empty", "one_changed", "front_removals",
          "duplicates", "random"]
SWEEP = "size_sweep_"  # shapes timed around each bucket count: a table, not a panel
# The benchmark's own order; shapes it adds later follow in the report's order.
SHAPES = [*HONEST, *CRAFTED, *FRAME_CRAFTED, "steady_frames"]
TITLES = {
    "self_check": "half kept, half replaced (the self-check's shape)",
    "disjoint": "disjoint: all removed, all new",
    "unchanged": "unchanged: candidates = list",
    "from_empty": "from an empty list",
    "one_changed": "one unit changed",
    "front_removals": "front half removed",
    "duplicates": "about 16 copies of each id",
    "random": "random 32-bit ids",
    "colliding_candidates": "crafted: list and candidates in one bucket",
    "colliding_list": "crafted: list in one bucket of the grown set",
    "colliding_lookups": "crafted: look-ups into one chain of 16",
    "colliding_rehash_timed": "crafted: timed to the rehashes",
    "colliding_table": "crafted: one slot of FrameUpdater's table",
    "colliding_folded": "crafted: one slot, folded or not",
    "colliding_rotation": "crafted: one slot once rotated",
    "steady_frames": "steady frames: one object, one unit changing",
}


def load(paths):
    runs = defaultdict(lambda: defaultdict(list))  # (updater, shape) -> {n: [µs per update]}
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    context = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            report = json.load(f)
        context = context or report.get("context", {})
        # With repetitions in a report, its medians; otherwise its runs.
        medians = any(b.get("aggregate_name") == "median" for b in report["benchmarks"])
        for b in report["benchmarks"]:
            if medians and b.get("aggregate_name") != "median":
                continue
            if not medians and b.get("run_type") != "iteration":
                continue
            if b["run_name"].endswith(("_BigO", "_RMS")):
                continue
            updater, shape, n = b["run_name"].split("/")
            runs[(updater, shape)][int(n)].append(b["real_time"] * scale[b["time_unit"]])
    times = {key: {n: statistics.median(values) for n, values in points.items()}
             for key, points in runs.items()}
    return context, times


def shapes_of(times):
    found = list(dict.fromkeys(shape for _, shape in times if not shape.startswith(SWEEP)))
    return [s for s in SHAPES if s in found] + [s for s in found if s not in SHAPES]


def exponent(points):
    xs = [math.log(n) for n in points if n >= FIT_FROM]
    ys = [math.log(points[n]) for n in points if n >= FIT_FROM]
    if len(xs) < 2:
        return None
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)


def plot_grid(context, times, out):
    shapes = shapes_of(times)
    columns = 4
    rows = math.ceil(len(shapes) / columns)
    fig, axes = plt.subplots(rows, columns, figsize=(4.6 * columns, 3.9 * rows), squeeze=False)
    for ax, shape in zip(axes.flat, shapes):
        for updater, (label, style, width) in UPDATERS.items():
            points = times.get((updater, shape))
            if not points:
                continue
            ns = sorted(points)
            k = exponent(points)
            fit = f", N^{k:.2f}" if k is not None else ""
            ax.plot(ns, [points[n] for n in ns], style, linewidth=width, marker=".", label=f"{label}{fit}")
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_title(TITLES.get(shape, shape.replace("_", " ")), fontsize=9)
        ax.set_xlabel("N (candidates = listed units)", fontsize=8)
        ax.set_ylabel("µs per update", fontsize=8)
        ax.grid(True, which="major", alpha=0.3)
        ax.legend(fontsize=6)
    for ax in list(axes.flat)[len(shapes):]:
        ax.axis("off")
    date = context.get("date", "")[:10]
    fig.suptitle(
        "Time of one update (a fresh updater, N listed ids assigned, N candidates; steady frames: one object "
        "reused), median of interleaved repetitions.\n"
        f"N^k: least-squares fit over N >= {FIT_FROM:,}. Google Benchmark on {context.get('num_cpus')} CPUs at "
        f"{context.get('mhz_per_cpu')} MHz, built {context.get('attack_boost_build_type', 'unknown')}, {date}.",
        fontsize=9)
    fig.tight_layout(rect=(0, 0, 1, 0.96))
    fig.savefig(out, metadata={"Date": None})


# The README's plot: the updaters that matter to a reader, on one honest and
# one crafted shape, at 880 pixels wide (9.17 inches at 96 pixels an inch;
# matplotlib's points are 1/72 inch, so 9 points is 12 pixels).
HEADLINE_WIDTH_PX = 880
HEADLINE = {  # name: (label, colour, line style)
    "defective": ("AttackBoostDefective, the scan", "tab:red", "-"),
    "previous": ("AttackBoostFixed 1.0", "tab:gray", "-."),
    "fixed": ("AttackBoostFixed", "tab:blue", "-"),
    "frame": ("FrameUpdater with its report, kept warm", "tab:purple", "-"),
    "boost_flat": ("the same passes on boost::unordered_flat_set", "tab:green", "--"),
    "absl_flat": ("the same passes on absl::flat_hash_set", "tab:olive", ":"),
}
HEADLINE_SHAPES = [
    ("self_check", "Honest ids: half kept, half replaced"),
    ("colliding_candidates", "Crafted ids: all in one bucket"),
]
SCAN_LIMIT = 64  # AttackBoostFixed scans up to here at C = B = N


def plot_headline(context, times, out):
    font = 9
    fig, axes = plt.subplots(1, 2, figsize=(HEADLINE_WIDTH_PX / 96, 4.3), sharey=True)
    handles = {}
    for ax, (shape, title) in zip(axes, HEADLINE_SHAPES):
        for updater, (label, colour, style) in HEADLINE.items():
            points = times.get((updater, shape))
            if not points:
                continue
            ns = sorted(points)
            main = updater in ("fixed", "frame")
            width = 2.4 if main else 1.4
            (line,) = ax.plot(ns, [points[n] for n in ns], style, color=colour, linewidth=width,
                              marker="o", markersize=3 if main else 2.2)
            handles[label] = line
        ax.axvline(SCAN_LIMIT, color="black", linewidth=0.8, linestyle=(0, (2, 2)))
        ax.text(SCAN_LIMIT / 1.25, 0.97, "scan", transform=ax.get_xaxis_transform(), ha="right",
                va="top", fontsize=font)
        ax.text(SCAN_LIMIT * 1.25, 0.97, "hash", transform=ax.get_xaxis_transform(), ha="left",
                va="top", fontsize=font)
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_title(title, fontsize=font + 1)
        ax.set_xlabel("N: listed ids = candidates", fontsize=font)
        ax.tick_params(labelsize=font)
        ax.grid(True, which="major", alpha=0.3)
    axes[0].set_ylabel("µs per update", fontsize=font)
    fig.legend(list(handles.values()), list(handles.keys()), loc="lower center", ncol=3,
               fontsize=font, frameon=False)
    date = context.get("date", "")[:10]
    fig.suptitle(f"One update, N ids listed, N candidates. Google Benchmark, g++ -O3, {date}; "
                 f"every shape: docs/scaling-all.svg", fontsize=font)
    fig.tight_layout(rect=(0, 0.1, 1, 0.97))
    fig.savefig(out, metadata={"Date": None})


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b is not None else "–"


def small_table(times):
    rows = ["| shape | " + " | ".join(f"N = {n}" for n in SMALL) + " |",
            "|---|" + "---|" * len(SMALL)]
    for shape in SMALL_SHAPES + ["steady_frames"]:
        fixed = times.get(("fixed", shape), {})
        defective = times.get(("defective", shape), {})
        cells = [ratio(fixed.get(n), defective.get(n)) for n in SMALL]
        rows.append(f"| {shape.replace('_', ' ')} | " + " | ".join(cells) + " |")
    return "\n".join(rows)


def paths_table(times):
    sizes = [16, 32, 64, 256, 1024]
    rows = ["| shape | " + " | ".join(f"N = {n:,}" for n in sizes) + " |", "|---|" + "---|" * len(sizes)]
    for shape in SMALL_SHAPES:
        scan = times.get(("scan_path", shape), {})
        hashed = times.get(("hash_path", shape), {})
        rows.append(f"| {shape.replace('_', ' ')} | "
                    + " | ".join(ratio(scan.get(n), hashed.get(n)) for n in sizes) + " |")
    return "\n".join(rows)


def crafted_table(times):
    rows = ["| shape | N | AttackBoostFixed | ÷ random ids | ÷ AttackBoostDefective "
            "| release 1.0 ÷ random ids |",
            "|---|---|---|---|---|---|"]
    for shape in CRAFTED:
        for n in (2000, 16384):
            fixed = times.get(("fixed", shape), {}).get(n)
            random_ = times.get(("fixed", "random"), {}).get(n)
            defective = times.get(("defective", shape), {}).get(n)
            previous = times.get(("previous", shape), {}).get(n)
            previous_random = times.get(("previous", "random"), {}).get(n)
            us = f"{fixed:,.1f} µs" if fixed is not None else "not run"
            rows.append(f"| {shape.replace('_', ' ')} | {n:,} | {us} | {ratio(fixed, random_)} "
                        f"| {ratio(fixed, defective)} | {ratio(previous, previous_random)} |")
    return "\n".join(rows)


def previous_table(times):
    rows = ["| shape | ÷ 1.1 at N = 2,000 | ÷ 1.1 at N = 256,000 | ÷ 1.0 at N = 2,000 "
            "| ÷ 1.0 at N = 256,000 |", "|---|---|---|---|---|"]
    for shape in ["self_check", "disjoint", "unchanged", "from_empty", "one_changed",
                  "front_removals", "duplicates", "random"]:
        fixed = times.get(("fixed", shape), {})
        cells = []
        for previous in ("previous_1_1", "previous"):
            points = times.get((previous, shape), {})
            cells += [ratio(fixed.get(n), points.get(n)) for n in (2000, 256000)]
        rows.append(f"| {shape.replace('_', ' ')} | " + " | ".join(cells) + " |")
    return "\n".join(rows)


def sweep_table(times):
    """The cost per id at each bucket count and either side of it, over the
    cost per id at 0.9 and 1.1 times it: the largest of those ratios."""
    rows = ["| updater | shape | largest cost per id ÷ at 0.9 or 1.1 times the bucket count | at N |",
            "|---|---|---|---|"]
    for updater in ("fixed", "previous_1_1"):
        for shape in ("self_check", "unchanged"):
            points = times.get((updater, SWEEP + shape), {})
            if not points:
                continue
            ns = sorted(points)
            worst, at = 0.0, None
            # The sizes come in fives: 0.9 P, P - 1, P, P + 1, 1.1 P.
            for i in range(0, len(ns) - 4, 5):
                below, above = ns[i], ns[i + 4]
                for n in ns[i + 1:i + 4]:
                    per_id = points[n] / n
                    r = max(per_id / (points[below] / below), per_id / (points[above] / above))
                    if r > worst:
                        worst, at = r, n
            rows.append(f"| {UPDATERS[updater][0]} | {shape.replace('_', ' ')} | {worst:.2f} | {at:,} |")
    return "\n".join(rows)


def table(times):
    shape = "self_check"
    rows = ["| updater | N = 2,000 | N = 256,000 | vs AttackBoostFixed at 2,000 / 256,000 |",
            "|---|---|---|---|"]
    fixed = times.get(("fixed", shape), {})
    for updater, (label, _, _) in UPDATERS.items():
        if updater in ("scan_path", "hash_path"):
            continue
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
    shapes = [s for s in shapes_of(times) if s != "steady_frames"]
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


def frame_table(times):
    """FrameUpdater against AttackBoostFixed and the flat sets, all warm."""
    rows = ["| shape | FrameUpdater, N = 2,000 / 256,000 | report ÷ none | AttackBoostFixed ÷ it "
            "| it ÷ faster flat set | fit |",
            "|---|---|---|---|---|---|"]

    def at(updater, shape, n):
        return times.get((updater, shape), {}).get(n)

    for shape in HONEST:
        frame = times.get(("frame", shape), {})
        if not frame:
            continue
        cells = {"us": [], "report": [], "fixed": [], "flat": []}
        for n in (2000, 256000):
            f = frame.get(n)
            cells["us"].append(f"{f:,.1f} µs" if f is not None else "–")
            cells["report"].append(ratio(f, at("frame_no_report", shape, n)))
            cells["fixed"].append(ratio(at("fixed_warm", shape, n), f))
            flats = [x for x in (at(job, shape, n) for job in ("boost_flat_warm", "absl_flat_warm",
                                                              "boost_marks_warm", "absl_marks_warm")) if x]
            cells["flat"].append(ratio(f, min(flats)) if flats else "–")
        k = exponent(frame)
        rows.append(f"| {shape.replace('_', ' ')} | {' / '.join(cells['us'])} "
                    f"| {' / '.join(cells['report'])} | {' / '.join(cells['fixed'])} "
                    f"| {' / '.join(cells['flat'])} | {f'N^{k:.2f}' if k is not None else '–'} |")
    return "\n".join(rows)


def frame_small_table(times):
    """FrameUpdater ÷ AttackBoostDefective, both warm, at small N."""
    rows = ["| shape | " + " | ".join(f"N = {n}" for n in SMALL) + " |",
            "|---|" + "---|" * len(SMALL)]
    for shape in HONEST:
        frame = times.get(("frame", shape), {})
        defective = times.get(("defective_warm", shape), {})
        if frame and defective:
            cells = [ratio(frame.get(n), defective.get(n)) for n in SMALL]
            rows.append(f"| {shape.replace('_', ' ')} | " + " | ".join(cells) + " |")
    return "\n".join(rows)


def frame_crafted_table(times):
    """FrameUpdater on crafted ids ÷ on random ids of the same size."""
    rows = ["| shape | N | FrameUpdater | ÷ random ids |", "|---|---|---|---|"]
    for shape in CRAFTED + FRAME_CRAFTED:
        for n in (2000, 16384):
            f = times.get(("frame", shape), {}).get(n)
            if f is None:
                continue
            rows.append(f"| {shape.replace('_', ' ')} | {n:,} | {f:,.1f} µs "
                        f"| {ratio(f, times.get(('frame', 'random'), {}).get(n))} |")
    return "\n".join(rows)


def memory_table(times):
    """Random ids against as many independent random reads of a table as large."""
    rows = ["| N | FrameUpdater, random ids | the same number of random reads | ratio |",
            "|---|---|---|---|"]
    for n in (2000, 256000, 1 << 20):
        f = times.get(("frame", "random"), {}).get(n)
        r = times.get(("random_reads", "random"), {}).get(n)
        if f is not None and r is not None:
            rows.append(f"| {n:,} | {f:,.1f} µs | {r:,.1f} µs | {f / r:.2f} |")
    return "\n".join(rows)


def repeated_table(times):
    """Warm, one update repeated against a different update each time."""
    rows = ["| shape | FrameUpdater, repeated ÷ different, N = 2,000 / 256,000 "
            "| AttackBoostFixed, the same |", "|---|---|---|"]
    for shape in HONEST:
        cells = []
        for name in ("frame", "fixed_warm"):
            pairs = [ratio(times.get((name + "_repeated", shape), {}).get(n),
                           times.get((name, shape), {}).get(n)) for n in (2000, 256000)]
            cells.append(" / ".join(pairs))
        if any(c != "– / –" for c in cells):
            rows.append(f"| {shape.replace('_', ' ')} | {cells[0]} | {cells[1]} |")
    return "\n".join(rows)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out_dir = sys.argv[1]
    context, times = load(sys.argv[2:])
    plot_headline(context, times, os.path.join(out_dir, "scaling.svg"))
    plot_grid(context, times, os.path.join(out_dir, "scaling-all.svg"))
    print(f"host: {context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz, "
          f"updaters built {context.get('attack_boost_build_type', 'unknown')}, {context.get('date')}")
    for title, text in [
        ("AttackBoostFixed / AttackBoostDefective at small N", small_table(times)),
        ("Scan path / hash path, both forced", paths_table(times)),
        ("Crafted ids", crafted_table(times)),
        ("AttackBoostFixed / releases 1.1 and 1.0 on honest ids", previous_table(times)),
        ("Cost per id around the bucket counts", sweep_table(times)),
        ("Every updater on the self-check's shape", table(times)),
        ("AttackBoostFixed shape by shape, against the flat sets", shape_table(times)),
        ("FrameUpdater, warm, against AttackBoostFixed and the flat sets", frame_table(times)),
        ("FrameUpdater / AttackBoostDefective at small N, both warm", frame_small_table(times)),
        ("FrameUpdater on crafted ids", frame_crafted_table(times)),
        ("FrameUpdater on random ids against random reads", memory_table(times)),
        ("One update repeated against a different update each time", repeated_table(times)),
    ]:
        print(f"\n## {title}\n\n{text}")


if __name__ == "__main__":
    main()
