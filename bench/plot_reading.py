#!/usr/bin/env python3
"""Plots the figures of plm_reading: reading whole against reading by branch, SQLite and
PostgreSQL side by side.

  build/bin/plm_reading --benchmark_out=reading.json --benchmark_out_format=json
  bench/plot_reading.py reading.json [more.json ...] [docs/benchmarks-open.png]

Left: opening with the root expanded, by node count (log scales), whole and by branch, for
each repository. Middle: expanding a node of 10^3 children and walking every node of 10^6.
Right: each reader's wall time, one reader alone and 8 at once on one server.
Runs without a "server" argument (older files) count as SQLite.
Needs matplotlib (python3-matplotlib).
"""
import json
import re
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


# The connections a PostgreSQL reader by branch reads a range on by default
# (ZEMPLMPostgresRepository::DefaultConnections): the walk's bar is of that count.
DEFAULT_CONNECTIONS = 3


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
    fig, (left, middle, right) = plt.subplots(1, 3, figsize=(15, 4.4),
                                              gridspec_kw={"width_ratios": [3, 3, 1.4]})
    kinds = ((0, "SQLite"), (1, "PostgreSQL"))
    styles = {(0, 0): "o-", (0, 1): "s-", (1, 0): "o--", (1, 1): "s--"}

    for server, name in kinds:
        for branch, how in ((0, "whole"), (1, "by branch")):
            points = sorted((a["nodes"], t) for base, a, t in data
                            if base == "BM_OpenRootExpanded" and a.get("by branch") == branch
                            and a.get("server", 0) == server)
            if points:
                left.plot([p[0] for p in points], [p[1] for p in points], styles[(server, branch)],
                          label="%s, %s" % (name, how))
                for n, t in points:
                    left.annotate("%.3g ms" % t, (n, t), textcoords="offset points", xytext=(4, 4),
                                  fontsize=7)
    left.axhline(300, color="grey", linestyle=":", label="goal 0.3 s")
    left.set_xscale("log")
    left.set_yscale("log")
    left.set_xlabel("nodes (root expanded)")
    left.set_ylabel("open, ms")
    left.set_title("Opening")
    left.legend(fontsize=7)

    cases = (("BM_ExpandNodeOf1000Children", "expand 10^3 children"),
             ("BM_OpenAndWalkAll", "open + walk 10^6"))
    bars = [(server, branch, "%s, %s" % (name, how))
            for server, name in kinds for branch, how in ((0, "whole"), (1, "by branch"))]
    width = 0.2
    for i, (server, branch, label) in enumerate(bars):
        xs, ys = [], []
        for x, (base, _) in enumerate(cases):
            v = [t for b, a, t in data if b == base and a.get("by branch") == branch
                 and a.get("server", 0) == server
                 and a.get("connections", 0) in (0, DEFAULT_CONNECTIONS)]
            if v:
                xs.append(x + (i - 1.5) * width)
                ys.append(v[0])
        if xs:
            middle.bar(xs, ys, width, label=label)
            for x, y in zip(xs, ys):
                middle.annotate("%.3g" % y, (x, y), ha="center", va="bottom", fontsize=7)
    middle.set_xticks(range(len(cases)))
    middle.set_xticklabels([title for _, title in cases])
    middle.set_yscale("log")
    middle.set_ylabel("ms")
    middle.set_title("Expanding")
    middle.legend(fontsize=7)

    readers = []
    for path in sources:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("name", "").startswith("BM_BranchReaders") and "ms per reader" in b:
                    readers.append((b.get("threads", 1), b["ms per reader"]))
    readers.sort()
    if readers:
        right.bar([str(n) for n, _ in readers], [t for _, t in readers], 0.5, color="tab:purple")
        for n, t in readers:
            right.annotate("%.3g" % t, (str(n), t), ha="center", va="bottom", fontsize=8)
    right.set_xlabel("readers at once")
    right.set_ylabel("each reader's wall time, ms")
    right.set_title("PostgreSQL readers")

    fig.tight_layout()
    fig.savefig(target, dpi=110)
    print("wrote", target)


if __name__ == "__main__":
    main()
