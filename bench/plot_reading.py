#!/usr/bin/env python3
"""Plots the figures of plm_reading: reading whole against reading by branch.

  build/bin/plm_reading --benchmark_out=reading.json --benchmark_out_format=json
  bench/plot_reading.py reading.json [more.json ...] [docs/benchmarks-open.png]

Left: opening with the root expanded, by node count (log scales), whole and by branch.
Right: expanding a node of 10^3 children and walking every node of 10^6, side by side.
Needs matplotlib (python3-matplotlib).
"""
import json
import re
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def runs(paths):
    """(name, {arg: value}, milliseconds) of every run of the files, repetitions averaged."""
    benchmarks = []
    for path in paths:
        with open(path) as f:
            benchmarks += json.load(f)["benchmarks"]
    times = {}
    for b in benchmarks:
        if b.get("run_type") == "aggregate":
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        times.setdefault(name, []).append(b["real_time"] * scale)
    out = []
    for name, values in times.items():
        base, *args = name.split("/")
        parsed = {}
        for a in args:
            m = re.match(r"(.+):(\d+)$", a)
            if m:
                parsed[m.group(1)] = int(m.group(2))
        out.append((base, parsed, sum(values) / len(values)))
    return out


def main():
    sources = [a for a in sys.argv[1:] if a.endswith(".json")]
    targets = [a for a in sys.argv[1:] if a.endswith(".png")]
    target = targets[0] if targets else "docs/benchmarks-open.png"
    data = runs(sources)
    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.2))

    for branch, label, style in ((0, "whole (before)", "o-"), (1, "by branch", "s-")):
        points = sorted((a["nodes"], t) for base, a, t in data
                        if base == "BM_OpenRootExpanded" and a.get("by branch") == branch)
        if points:
            left.plot([p[0] for p in points], [p[1] for p in points], style, label=label)
            for n, t in points:
                left.annotate("%.3g ms" % t, (n, t), textcoords="offset points", xytext=(4, 4), fontsize=8)
    left.axhline(300, color="grey", linestyle=":", label="goal 0.3 s")
    left.set_xscale("log")
    left.set_yscale("log")
    left.set_xlabel("nodes (root expanded)")
    left.set_ylabel("open, ms")
    left.set_title("Opening (SQLite)")
    left.legend(fontsize=8)

    labels, whole, branch = [], [], []
    for base, title in (("BM_ExpandNodeOf1000Children", "expand 10^3 children"),
                        ("BM_OpenAndWalkAll", "open + walk 10^6")):
        w = [t for b, a, t in data if b == base and a.get("by branch") == 0]
        v = [t for b, a, t in data if b == base and a.get("by branch") == 1]
        if w and v:
            labels.append(title)
            whole.append(w[0])
            branch.append(v[0])
    xs = range(len(labels))
    right.bar([x - 0.2 for x in xs], whole, 0.4, label="whole (before)")
    right.bar([x + 0.2 for x in xs], branch, 0.4, label="by branch")
    for x, (w, v) in enumerate(zip(whole, branch)):
        right.annotate("%.3g" % w, (x - 0.2, w), ha="center", va="bottom", fontsize=8)
        right.annotate("%.3g" % v, (x + 0.2, v), ha="center", va="bottom", fontsize=8)
    right.set_xticks(list(xs))
    right.set_xticklabels(labels)
    right.set_yscale("log")
    right.set_ylabel("ms")
    right.set_title("Expanding (SQLite; PostgreSQL when it lands)")
    right.legend(fontsize=8)

    fig.tight_layout()
    fig.savefig(target, dpi=110)
    print("wrote", target)


if __name__ == "__main__":
    main()
