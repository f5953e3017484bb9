#!/usr/bin/env python3
"""Byte damage against the repository reader.

Makes the sample's repository, writes COPIES copies of it with a few random bytes changed
(seeded: copy N is the same on every run), runs fixed `selectunder select` commands on
each with a timeout, and sorts the outcomes:

  same       exit 0, the undamaged answer
  refused    exit 2 with a message
  different  exit 0, another answer
  crash      killed by a signal (or an exit code no command gives)
  hang       still running at the timeout
  other      exit 1 or 2 without a message

For every "different" copy it prints the rows that differ from the undamaged repository,
so that each can be judged: only damage that left a well-formed value of the right kind
(a changed letter in a label, a digit in a number) should be there.

  scripts/damage/damage.py [--build build] [--copies 2000] [--seed 1] [--jobs 4]

This is a measurement to run by hand, not a test (it takes a minute or two).
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The answers compared: every path of the tree, a choice by an enumeration value, one by
# a number and one by a date (lazy types, values of every kind, link nodes, labels).
SELECTS = [
    ["--tree-node", "--value", "*"],
    ["--type", "Part", "--attribute", "Color", "--value", "Red"],
    ["--type", "Product", "--attribute", "Weight (kg)", "--value", "1*"],
    ["--type", "Product", "--attribute", "Modified", "--date", "before:2023-06-01"],
]


def run(tool, db, prefs, timeout):
    """Runs every select on db; gives (kind, answer, message)."""
    answers, messages = [], []
    for select in SELECTS:
        try:
            done = subprocess.run([tool, "select", db, "--json", "--prefs", prefs] + select,
                                  capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return "hang", None, " ".join(select)
        out = done.stdout.decode("utf-8", "replace")
        err = done.stderr.decode("utf-8", "replace").strip()
        if done.returncode < 0 or done.returncode not in (0, 1, 2):
            return "crash", None, "exit %d: %s" % (done.returncode, err[-300:])
        if done.returncode == 2:
            return ("refused" if err else "other"), None, err
        if done.returncode == 1:
            return "other", None, "exit 1: " + err
        answers.append(out)
        messages.append(err)
    return "answered", "\n".join(answers), "\n".join(messages)


def damage(original, path, seed):
    data = bytearray(original)
    rng = random.Random(seed)
    changed = []
    for _ in range(rng.randint(1, 4)):
        at = rng.randrange(len(data))
        value = rng.randrange(255)
        if value >= data[at]:
            value += 1  # never the byte it was
        changed.append((at, data[at], value))
        data[at] = value
    with open(path, "wb") as f:
        f.write(data)
    return changed


def rows(path):
    """Every row of every table, or None when SQLite cannot read the file."""
    try:
        db = sqlite3.connect("file:%s?mode=ro&immutable=1" % path, uri=True)
        db.text_factory = lambda b: b.decode("utf-8", "backslashreplace")
        tables = [r[0] for r in db.execute("SELECT name FROM sqlite_schema WHERE type = 'table'")]
        result = {t: set(db.execute('SELECT * FROM "%s"' % t.replace('"', '""')).fetchall()) for t in tables}
        db.close()
        return result
    except (sqlite3.Error, ValueError):
        return None


def describe(reference, path):
    damaged = rows(path)
    if damaged is None:
        return ["  (python's sqlite3 cannot read it)"]
    lines = []
    for table in sorted(set(reference) | set(damaged)):
        before, after = reference.get(table, set()), damaged.get(table, set())
        for row in sorted(before - after, key=repr):
            lines.append("  %s - %r" % (table, row))
        for row in sorted(after - before, key=repr):
            lines.append("  %s + %r" % (table, row))
    return lines or ["  (no row differs: the damage is outside the rows)"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--copies", type=int, default=2000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--keep", help="folder that keeps the copies that did not give the same answer or a refusal")
    args = parser.parse_args()

    tool = os.path.join(args.build, "bin", "selectunder")
    work = tempfile.mkdtemp(prefix="su-damage-")
    try:
        sample = os.path.join(work, "bicycle.db")
        subprocess.run([tool, "import", os.path.join(ROOT, "samples", "bicycle.json"), sample], check=True)
        prefs = os.path.join(work, "prefs")
        kind, reference_answer, message = run(tool, sample, prefs, args.timeout)
        if kind != "answered":
            sys.exit("the undamaged repository gives %s: %s" % (kind, message))
        with open(sample, "rb") as f:
            original = f.read()
        reference_rows = rows(sample)

        def one(n):
            path = os.path.join(work, "copy-%d.db" % n)
            changed = damage(original, path, args.seed * 1000003 + n)
            # Each copy gets its own preference folder, so that no run sees another's choices.
            kind, answer, message = run(tool, path, os.path.join(work, "prefs-%d" % n), args.timeout)
            if kind == "answered":
                kind = "same" if answer == reference_answer else "different"
            return n, path, changed, kind, message

        counts = {k: 0 for k in ("same", "refused", "different", "crash", "hang", "other")}
        report = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for n, path, changed, kind, message in pool.map(one, range(args.copies)):
                counts[kind] += 1
                if kind not in ("same", "refused"):
                    where = ", ".join("byte %d: %02x -> %02x" % c for c in changed)
                    report.append("copy %d (%s) %s: %s" % (n, kind, where, message.splitlines()[0] if message else ""))
                    if kind == "different":
                        report.extend(describe(reference_rows, path))
                    if args.keep:
                        os.makedirs(args.keep, exist_ok=True)
                        shutil.copy(path, args.keep)
                shutil.rmtree(os.path.join(work, "prefs-%d" % n), ignore_errors=True)
                os.remove(path)
        print("%d damaged copies of %s (%d bytes), seed %d" % (args.copies, "samples/bicycle.json's repository",
                                                            len(original), args.seed))
        for k, v in counts.items():
            print("  %-9s %5d" % (k, v))
        for line in report:
            print(line)
        return 0 if counts["crash"] == 0 and counts["hang"] == 0 else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
