#!/usr/bin/env python3
"""Mutation check: do the tests catch small faults put into the code?

Each mutant of scripts/mutants.txt is one small substitution in one source file
(a bound moved by one, a comparison turned, a check dropped).  The sources are
copied into a work folder and built once; then, one mutant at a time, the
substitution is made in the copy, the copy is built again and the tests run.  A
mutant is killed when a test fails (or the run takes too long), survives when
every test passes.  A mutant whose text no longer stands exactly once in its file
is stale (the code changed under it): it is reported and skipped, never a failure
of the check.  A mutant that does not compile is reported and not counted.

Usage: scripts/mutate.py [--work DIR] [--keep] [--min-rate PERCENT] [NAME...]
  NAME...          only these mutants (by name)
  --work DIR       the work folder (default: a new temporary folder, removed at the end)
  --keep           keep the work folder
  --min-rate P     exit 1 when fewer than P % of the counted mutants are killed
The exit status is 0 otherwise; 2 when the unchanged copy does not build or pass.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MUTANTS = os.path.join(TOP, "scripts", "mutants.txt")


def read_mutants(path):
    """The mutants: blocks of 'name:', 'file:', ['near:',] 'from:', 'to:' lines; '#' lines are remarks."""
    mutants, cur = [], {}
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines + [""], 1):
        if line.startswith("#"):
            continue
        if not line.strip():
            if cur:
                missing = {"name", "file", "from", "to"} - cur.keys()
                if missing:
                    sys.exit(f"{path}:{number}: mutant without {', '.join(sorted(missing))}")
                mutants.append(cur)
                cur = {}
            continue
        key, sep, value = line.partition(": ")
        if not sep or key not in ("name", "file", "near", "from", "to"):
            sys.exit(f"{path}:{number}: expected 'name: ', 'file: ', 'near: ', 'from: ' or 'to: '")
        if key in cur:
            sys.exit(f"{path}:{number}: '{key}' twice in one mutant")
        cur[key] = value
    names = [m["name"] for m in mutants]
    for name in names:
        if names.count(name) > 1:
            sys.exit(f"{path}: mutant '{name}' named twice")
    return mutants


def source_files():
    """The files of the checkout (tracked and new, not ignored); every file but build folders elsewhere."""
    try:
        out = subprocess.run(["git", "-C", TOP, "ls-files", "-co", "--exclude-standard", "-z"],
                             check=True, capture_output=True).stdout
        return [p for p in out.decode().split("\0") if p and os.path.isfile(os.path.join(TOP, p))]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for root, dirs, names in os.walk(TOP):
            dirs[:] = [d for d in dirs if not (root == TOP and (d.startswith("build") or d in (".git", "out")))]
            files += [os.path.relpath(os.path.join(root, n), TOP) for n in names]
        return files


def locate(text, m):
    """Where the mutant's text stands: the one place of 'from', or its first place after
    the one place of 'near'; -1 and the reason when the file no longer holds it so."""
    if "near" in m:
        if text.count(m["near"]) != 1:
            return -1, f"'near' text found {text.count(m['near'])} times in {m['file']}"
        start = text.index(m["near"])
        at = text.find(m["from"], start)
        return (at, "") if at >= 0 else (-1, f"text not found after the 'near' text in {m['file']}")
    if text.count(m["from"]) != 1:
        return -1, f"text found {text.count(m['from'])} times in {m['file']}"
    return text.index(m["from"]), ""


def run(cmd, log, timeout=None):
    """Runs a command with its output appended to the log; True when it succeeds."""
    with open(log, "a") as f:
        f.write("$ " + " ".join(cmd) + "\n")
        f.flush()
        try:
            return subprocess.run(cmd, stdout=f, stderr=subprocess.STDOUT, timeout=timeout).returncode == 0
        except subprocess.TimeoutExpired:
            f.write("(timed out)\n")
            return False


def first_failure(log):
    """The first failing test that ctest names in the log."""
    with open(log, errors="replace") as f:
        for line in f:
            if "***Failed" in line or "***Timeout" in line or "(Failed)" in line or "***Exception" in line:
                return line.split(":", 1)[-1].split("...")[0].strip()
    return "timed out" if "(timed out)" in open(log, errors="replace").read() else "?"


def main():
    ap = argparse.ArgumentParser(description="Mutation check of the tests.")
    ap.add_argument("names", nargs="*")
    ap.add_argument("--work")
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--min-rate", type=float)
    args = ap.parse_args()

    mutants = read_mutants(MUTANTS)
    if args.names:
        unknown = set(args.names) - {m["name"] for m in mutants}
        if unknown:
            sys.exit("unknown mutant: " + ", ".join(sorted(unknown)))
        mutants = [m for m in mutants if m["name"] in args.names]

    # What building and testing need (Debian packages), as scripts/build.sh installs it.
    subprocess.run([os.path.join(TOP, "scripts", "setup.sh")], check=True)
    work = args.work or tempfile.mkdtemp(prefix="tmom-mutants-")
    src, build, log = os.path.join(work, "src"), os.path.join(work, "build"), os.path.join(work, "log")
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 2))
    tjobs = os.environ.get("CTEST_PARALLEL_LEVEL", jobs)
    os.makedirs(work, exist_ok=True)
    # The sources into the copy: only what differs, with the time of the copying, so
    # that a work folder used again builds exactly what changed.
    for rel in source_files():
        dst = os.path.join(src, rel)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        with open(os.path.join(TOP, rel), "rb") as f:
            data = f.read()
        try:
            with open(dst, "rb") as f:
                if f.read() == data:
                    continue
        except OSError:
            pass
        with open(dst, "wb") as f:
            f.write(data)
        shutil.copymode(os.path.join(TOP, rel), dst)

    build_cmd = ["cmake", "--build", build, "-j", jobs]
    test_cmd = ["ctest", "--test-dir", build, "-j", tjobs, "--stop-on-failure", "--timeout", "90",
                "--output-on-failure"]
    print(f"mutants: {len(mutants)}, work folder {work}", flush=True)
    base = os.path.join(work, "base.log")
    if not (run(["cmake", "-S", src, "--preset", "default", "-B", build], base)
            and run(build_cmd, base) and run(test_cmd, base)):
        print(f"mutate: the unchanged sources do not build or pass their tests (log {base})")
        return 2

    results = {"killed": [], "survived": [], "stale": [], "no build": []}
    os.makedirs(log, exist_ok=True)
    for m in mutants:
        path = os.path.join(src, m["file"])
        mlog = os.path.join(log, m["name"] + ".log")
        if os.path.exists(mlog):
            os.remove(mlog)
        try:
            with open(path, encoding="utf-8") as f:
                original = f.read()
        except OSError:
            original = ""
        at, why = locate(original, m)
        if at < 0:
            verdict = "stale"
        else:
            start = time.time()
            with open(path, "w", encoding="utf-8") as f:
                f.write(original[:at] + m["to"] + original[at + len(m["from"]):])
            try:
                if not run(build_cmd, mlog, timeout=1800):
                    verdict, why = "no build", f"log {mlog}"
                elif run(test_cmd, mlog, timeout=1800):
                    verdict, why = "survived", ""
                else:
                    verdict, why = "killed", first_failure(mlog)
            finally:
                # The original text again (with a new time: the next build compiles it again).
                with open(path, "w", encoding="utf-8") as f:
                    f.write(original)
            why += f" ({time.time() - start:.0f} s)"
        results[verdict].append(m["name"])
        print(f"{verdict:9} {m['name']}: {why}", flush=True)

    counted = len(results["killed"]) + len(results["survived"])
    rate = 100.0 * len(results["killed"]) / counted if counted else 100.0
    print(f"killed {len(results['killed'])} of {counted} ({rate:.1f} %); "
          f"{len(results['stale'])} stale, {len(results['no build'])} not built")
    for verdict in ("survived", "stale", "no build"):
        if results[verdict]:
            print(f"{verdict}: " + " ".join(results[verdict]))
    if not args.keep and not args.work:
        shutil.rmtree(work, ignore_errors=True)
    if args.min_rate is not None and rate < args.min_rate:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
