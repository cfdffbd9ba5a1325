#!/usr/bin/env python3
"""Compares the CPU time of the same tools from several build folders.

    bench/compare_builds.py [--records N] [--runs N] [--layouts SIZE,...]
                            [--corpora realistic,labels,translations] [--generator PROGRAM]
                            [--work DIR] BUILD...

Each BUILD is a CMake build folder with the four tools; the first is the
reference. The tables are written as bench/run_benchmarks.py writes them:
by make_bench_tables (--generator, by default the first build's
bench/make_bench_tables), and the translations table (--corpora
...,translations) by translations_corpus.py with the first build's pack
tool. For each layout and corpus it runs every build's dump on the records
and pack on the text, output to /dev/null, in a shuffled order in each run
(from a fixed seed), and prints each build's median CPU time per record
(user and system time of the finished process, as the kernel accounts it)
and its ratio to the reference's. It first checks that every build's dump
writes the same bytes as the reference's.
"""

import argparse
import filecmp
import os
import random
import statistics
import subprocess
import sys
import tempfile

import translations_corpus


def fail(what, reason):
    print(f"compare_builds: {what}: {reason}", file=sys.stderr)
    sys.exit(2)


def build_layouts(builds):
    """The layouts' sizes that the first build with a layout_table gives."""
    for build in builds:
        program = os.path.join(build, "layout_table")
        if os.access(program, os.X_OK):
            return subprocess.run([program, "--sizes"], stdout=subprocess.PIPE, check=True, text=True).stdout.split()
    fail("--layouts", "no build has a layout_table: name the layouts")
    return []


def cpu_seconds(command, input_path):
    # Standard error too goes to /dev/null: pack reports every text of the
    # translations corpus that it cuts.
    with open(input_path, "rb") as source, open(os.devnull, "wb") as sink:
        pid = os.posix_spawn(command[0], command, os.environ, file_actions=[
            (os.POSIX_SPAWN_DUP2, source.fileno(), 0), (os.POSIX_SPAWN_DUP2, sink.fileno(), 1),
            (os.POSIX_SPAWN_DUP2, sink.fileno(), 2)])
        _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        fail(command[0], f"exit status {os.waitstatus_to_exitcode(status)}")
    return usage.ru_utime + usage.ru_stime


def run_to_file(command, input_path, output_path):
    with open(input_path, "rb") as source, open(output_path, "wb") as target:
        if subprocess.run(command, stdin=source, stdout=target, stderr=subprocess.DEVNULL).returncode != 0:
            fail(command[0], "failed")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--records", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--layouts", help="layouts by size (those of the first build with a layout_table)")
    parser.add_argument("--corpora", default="realistic,labels",
                        help="corpora (realistic,labels; translations may be named too)")
    parser.add_argument("--generator", help="the make_bench_tables program (the first build's)")
    parser.add_argument("--work", help="folder for the tables (a temporary folder, removed afterwards)")
    options = parser.parse_args()
    builds = [os.path.abspath(build) for build in options.builds]
    generator = options.generator or os.path.join(builds[0], "bench", "make_bench_tables")
    if not os.access(generator, os.X_OK):
        fail(generator, "not built")
    layouts = options.layouts.split(",") if options.layouts else build_layouts(builds)
    names = [os.path.basename(build) for build in builds]
    corpora = options.corpora.split(",")
    for corpus in corpora:
        if corpus not in ("realistic", "labels", "translations"):
            fail(corpus, "not a corpus (realistic, labels or translations)")
    translations = translations_corpus.load_corpus() if "translations" in corpora else None
    if translations is not None:
        print(f"translations: {translations.source}")
    print(f"records: {options.records} per table; median of {options.runs} runs in shuffled order; "
          f"CPU ns per record, and the ratio to {names[0]}")
    header = "".join(f" {name:>18}" for name in names)
    print(f"{'cell':<22}{header}")
    with tempfile.TemporaryDirectory(prefix="bitext-compare-", dir=options.work) as work:
        for layout in layouts:
            for corpus in corpora:
                table = os.path.join(work, "table.bin")
                text = os.path.join(work, "table.txt")
                other = os.path.join(work, "other")
                reference_text = text
                if corpus == "translations":
                    # pack is timed on the entries' text, which made the table.
                    translations_corpus.write_table(builds[0], layout, options.records, table, translations, text)
                    reference_text = os.path.join(work, "dumped.txt")
                elif subprocess.run([generator, layout, str(options.records), table, corpus]).returncode != 0:
                    fail(generator, "failed")
                run_to_file([os.path.join(builds[0], f"dump{layout}")], table, reference_text)
                turns = []
                for index, build in enumerate(builds):
                    for role, source, reference in (("dump", table, reference_text), ("pack", text, table)):
                        command = [os.path.join(build, f"{role}{layout}")]
                        run_to_file(command, source, other)
                        if role == "dump" and not filecmp.cmp(other, reference, shallow=False):
                            fail(command[0], f"writes other bytes than {names[0]}")
                        turns.append((index, role, command, source))
                times = {(index, role): [] for index, role, _, _ in turns}
                shuffle = random.Random(f"{layout} {corpus}")
                for _ in range(options.runs):
                    shuffle.shuffle(turns)
                    for index, role, command, source in turns:
                        times[(index, role)].append(cpu_seconds(command, source))
                for role in ("dump", "pack"):
                    medians = [1e9 * statistics.median(times[(index, role)]) / options.records
                               for index in range(len(builds))]
                    cells = "".join(f" {m:>8.1f} ({m / medians[0]:.3f})" for m in medians)
                    print(f"{role}{layout} {corpus:<12}{cells}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
