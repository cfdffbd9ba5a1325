#!/usr/bin/env python3
"""Times dump and pack on large tables against a plain copy through a pipe.

For each layout and each corpus (the realistic table and the table of short
labels that make_bench_tables writes, and the table of translations from
the machine's message catalogs that translations_corpus.py writes) it
writes a table of N records, dumps it to text, packs the text again and
checks with cmp that the records come back exactly. Then it runs, in turns,

    cat < records | cat > /dev/null       the floor
    dumpNNN < records | cat > /dev/null
    cat < records | cat > /dev/null
    packNNN < text | cat > /dev/null
    cat < text | cat > /dev/null          for reference only
    dumpNNN < records > /dev/null         CPU time
    packNNN < text > /dev/null            CPU time
    cat < records > /dev/null             CPU time, for reference only

so that any drift of the machine reaches the floor and the tools alike, and
reports each pipeline's median wall time and the tools' medians divided by
the floor's. The timed commands are started directly, without a shell. For
the translations corpus the text that pack is timed on is the entries' own
text, texts too long for their fields included, which pack turned into the
records; the round trip is checked on the records' dump. What the programs
write on standard error (pack's report of the texts it cuts) goes to a file
in the work folder.

The CPU time per record is the user and system time of the tool alone, its
output going to /dev/null, as the kernel accounts it to the finished child
(wait4), divided by the records; the median over the runs. It moves less
with the load of the machine than the wall times do.

The peak resident set size is that of the first process of each pipeline
alone (the tool), taken in an untimed turn before the timed ones by GNU time
(-f %M) around it. A process started straight from this script would not
do: its peak counts the pages of the Python process it was spawned from,
while GNU time's own are a few hundred KiB, below any program it starts.

With --peers it also times, in the same turns of CPU time, the peers of
bench/: dump and pack written around iconv(3) (peer_iconv), ICU (peer_icu)
and the Rust crate encoding_rs (peer_encoding_rs), the last two where they
were built, and their framing alone with the texts copied instead of
converted (peer_copy). The turns of CPU time then come in a shuffled order,
another for each run (from a fixed seed). For each tool and table it prints
each peer's CPU time per record, whether the peer's output equals the
tool's on that table, the fastest peer's time divided by the tool's, and
the framing's time divided by the tool's. The output is compared on the
exact corpora (realistic and labels) only: in the translations corpus
texts too long for their fields are cut, and where a peer cuts a text or
substitutes a character otherwise than pack, it writes other records. A
tool must take at most half the fastest peer's time (a ratio of at least 2)
and aims at a third.

Run it through bench/run_benchmarks.sh, which builds what it needs first.

Sizes are in MB of 1024 KiB, as GNU time counts KiB.

Exit status: 0 when every target that must be reached is met, 1 when one is
missed, 2 on error.
"""

import argparse
import os
import platform
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import translations_corpus

# The targets: a tool's median over the floor's median, which it must reach
# and which it aims at, and its peak RSS.
RATIO_TARGETS = {"dump": (1.5, 1.25), "pack": (2.0, 1.5)}
RSS_TARGET_KIB = 4 * 1024
# The fastest peer's CPU time per record over the tool's: must reach, aim.
PEER_RATIO_TARGETS = (2.0, 3.0)
# The peers that convert, and the one that copies the texts (the framing).
CONVERTING_PEERS = ("iconv", "icu", "encoding_rs")
FRAMING_PEER = "copy"
CORPORA = ("realistic", "labels", "translations")
# The corpora whose texts all fit their fields and come back from their code
# pages, on which a peer's output must equal the tool's.
EXACT_CORPORA = ("realistic", "labels")
NOT_COMPARED = ("not compared: pack cuts its texts too long for their fields and substitutes for "
                "its characters without a code, and the peers cut and substitute otherwise")


def fail(what, reason):
    print(f"run_benchmarks: {what}: {reason}", file=sys.stderr)
    sys.exit(2)


# Where the programs run on the tables write their standard error: pack
# reports every text that it cuts, and the translations corpus has many.
# main names a file in the work folder; a failure shows its last line.
ERRORS = {"path": os.devnull}


def errors_action():
    return (os.POSIX_SPAWN_OPEN, 2, ERRORS["path"], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)


def failed(name, status):
    last = ""
    try:
        with open(ERRORS["path"], encoding="utf-8", errors="replace") as errors:
            lines = errors.read().splitlines()
            last = f" ({lines[-1]})" if lines else ""
    except OSError:
        pass
    fail(name, f"exit status {status}{last}")


def find_program(name, package):
    path = shutil.which(name)
    if path is None:
        fail(name, f"not found; install it (Debian: apt-get install {package})")
    return path


def run_pipeline(first, input_path, sink):
    """Runs `first < input_path | sink > /dev/null` and returns the wall time
    in seconds."""
    read_end, write_end = os.pipe()
    source = os.open(input_path, os.O_RDONLY)
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter()
        first_pid = os.posix_spawn(first[0], first, os.environ, file_actions=[
            (os.POSIX_SPAWN_DUP2, source, 0), (os.POSIX_SPAWN_DUP2, write_end, 1), errors_action()])
        sink_pid = os.posix_spawn(sink[0], sink, os.environ, file_actions=[
            (os.POSIX_SPAWN_DUP2, read_end, 0), (os.POSIX_SPAWN_DUP2, devnull, 1)])
    finally:
        # The sink sees the end of its input only once no one else holds the
        # pipe's write end.
        for fd in (read_end, write_end, source, devnull):
            os.close(fd)
    _, first_status = os.waitpid(first_pid, 0)
    _, sink_status = os.waitpid(sink_pid, 0)
    elapsed = time.perf_counter() - start
    for name, status in ((first[0], first_status), (sink[0], sink_status)):
        if os.waitstatus_to_exitcode(status) != 0:
            failed(name, f"{os.waitstatus_to_exitcode(status)} in a pipeline")
    return elapsed


def cpu_seconds(command, input_path):
    """Runs `command < input_path > /dev/null` and returns the user and
    system time the kernel accounts to it, in seconds."""
    source = os.open(input_path, os.O_RDONLY)
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        pid = os.posix_spawn(command[0], command, os.environ, file_actions=[
            (os.POSIX_SPAWN_DUP2, source, 0), (os.POSIX_SPAWN_DUP2, devnull, 1), errors_action()])
    finally:
        os.close(source)
        os.close(devnull)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        failed(command[0], os.waitstatus_to_exitcode(status))
    return usage.ru_utime + usage.ru_stime


def peak_rss_kib(first, input_path, sink, gnu_time, work):
    """Runs the pipeline once with GNU time around `first` and returns the
    peak RSS of `first` in KiB."""
    report = os.path.join(work, "peak-rss")
    run_pipeline([gnu_time, "-f", "%M", "-o", report] + first, input_path, sink)
    with open(report, encoding="utf-8") as lines:
        return int(lines.read().split()[-1])


def run_to_file(command, input_path, output_path):
    with open(input_path, "rb") as source, open(output_path, "wb") as target, \
            open(ERRORS["path"], "wb") as errors:
        result = subprocess.run(command, stdin=source, stdout=target, stderr=errors)
    if result.returncode != 0:
        failed(command[0], result.returncode)


def machine_description():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    cores = os.cpu_count() or 0
    usable = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else cores
    memory = ""
    try:
        with open("/proc/meminfo", encoding="utf-8") as meminfo:
            for line in meminfo:
                if line.startswith("MemTotal:"):
                    memory = f", {int(line.split()[1]) // (1024 * 1024)} GiB of memory"
                    break
    except OSError:
        pass
    return (f"{model}, {cores} logical cores ({usable} usable){memory}; "
            f"{platform.system()} {platform.release()}")


def build_description(binaries):
    values = {}
    try:
        with open(os.path.join(binaries, "CMakeCache.txt"), encoding="utf-8") as cache:
            for line in cache:
                key, _, value = line.strip().partition("=")
                values[key.split(":")[0]] = value
    except OSError:
        return "unknown build"
    compiler = values.get("CMAKE_CXX_COMPILER", "")
    compiler = os.path.basename(os.path.realpath(compiler)) if compiler else "unknown compiler"
    build_type = values.get("CMAKE_BUILD_TYPE", "") or "default (-O2)"
    return f"{compiler}, build type {build_type}"


def source_revision(root):
    try:
        revision = subprocess.run(["git", "-C", root, "describe", "--always", "--dirty"],
                                  capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown revision"
    return revision


class Samples:
    def __init__(self, label):
        self.label = label
        self.times = []
        self.cpu_times = []
        self.peak_kib = 0

    def add(self, elapsed):
        self.times.append(elapsed)

    def median_ms(self):
        return 1000 * statistics.median(self.times)

    def cpu_ns_per_record(self, records):
        return 1e9 * statistics.median(self.cpu_times) / records


def prepare_table(layout, corpus, records, binaries, work, translations):
    """The table of `corpus`, the text that pack is timed on, and whether the
    table comes back through dump and pack. The text is what dump writes for
    the table, but for the translations corpus: there it is the entries'
    text as pack takes it in, texts too long for their fields included,
    that pack turned into the table."""
    table = os.path.join(work, f"table{layout}-{corpus}.bin")
    text = os.path.join(work, f"table{layout}-{corpus}.txt")
    dumped = os.path.join(work, f"dumped{layout}-{corpus}.txt")
    back = os.path.join(work, f"back{layout}-{corpus}.bin")
    if corpus == "translations":
        translations_corpus.write_table(binaries, layout, records, table, translations, text)
    else:
        generator = os.path.join(binaries, "bench", "make_bench_tables")
        result = subprocess.run([generator, layout, str(records), table, corpus])
        if result.returncode != 0:
            fail(generator, f"exit status {result.returncode}")
        dumped = text
    run_to_file([os.path.join(binaries, f"dump{layout}")], table, dumped)
    run_to_file([os.path.join(binaries, f"pack{layout}")], dumped, back)
    same = subprocess.run([find_program("cmp", "diffutils"), table, back]).returncode == 0
    os.remove(back)
    if dumped != text:
        os.remove(dumped)
    return table, text, same


class PeerSamples:
    """A peer's CPU times for one role (dump or pack) on one table."""

    def __init__(self, peer, role, layout):
        self.peer = peer
        self.role = role
        self.command = [peer_path(peer), role, layout] + PEER_ARGUMENTS.get(peer, [])
        self.label = f"peer_{peer} {role} {layout}"
        self.cpu_times = []
        self.same = None

    def cpu_ns_per_record(self, records):
        return 1e9 * statistics.median(self.cpu_times) / records


PEER_BINARIES = {}
# What a peer is given after `dump|pack SIZE`: peer_encoding_rs reads the
# layouts from a file of layout_table's output.
PEER_ARGUMENTS = {}


def peer_path(peer):
    return PEER_BINARIES[peer]


def skipped_reason(path):
    """Why the build skipped a peer, where its configure wrote it down."""
    try:
        with open(f"{path}.skipped", encoding="utf-8") as reason:
            return f": skipped by the build: {reason.read().strip()}"
    except OSError:
        return ""


def find_peers(binaries):
    """The peers built in `binaries`: peer_copy must be, the others may be."""
    for peer in CONVERTING_PEERS + (FRAMING_PEER,):
        path = os.path.join(binaries, "bench", f"peer_{peer}")
        if os.access(path, os.X_OK):
            PEER_BINARIES[peer] = path
        elif peer == FRAMING_PEER:
            fail(path, "not built (run bench/run_benchmarks.sh --peers)")
        else:
            print(f"peers:    peer_{peer} not built, left out{skipped_reason(path)}")
    if not any(peer in PEER_BINARIES for peer in CONVERTING_PEERS):
        fail("--peers", "no converting peer is built (" + ", ".join(f"peer_{peer}" for peer in CONVERTING_PEERS) + ")")
    return [peer for peer in CONVERTING_PEERS + (FRAMING_PEER,) if peer in PEER_BINARIES]


def check_peers(layout, corpus, table, text, peers, work):
    """Each peer's samples for dump and pack on this table, with whether
    its output equals the tool's (the text dump wrote, the records), on the
    exact corpora; on the others each peer is run once, and not compared."""
    found = []
    output = os.path.join(work, "peer-output")
    cmp = find_program("cmp", "diffutils")
    for peer in peers:
        for role, source, expected in (("dump", table, text), ("pack", text, table)):
            samples = PeerSamples(peer, role, layout)
            run_to_file(samples.command, source, output)
            if corpus in EXACT_CORPORA:
                samples.same = subprocess.run([cmp, "-s", output, expected]).returncode == 0
            found.append(samples)
    os.remove(output)
    return found


def time_table(layout, table, text, binaries, runs, cat, gnu_time, work, peer_samples=()):
    dump = [os.path.join(binaries, f"dump{layout}")]
    pack = [os.path.join(binaries, f"pack{layout}")]
    floor = Samples("cat < records | cat")
    dumped = Samples(f"dump{layout} < records | cat")
    packed = Samples(f"pack{layout} < text | cat")
    text_floor = Samples("cat < text | cat")
    order = ((floor, [cat], table), (dumped, dump, table), (floor, [cat], table),
             (packed, pack, text), (text_floor, [cat], text))
    # The CPU time of each tool alone, and of cat for reference.
    cpu_order = [(dumped, dump, table), (packed, pack, text), (floor, [cat], table)]
    for samples in peer_samples:
        cpu_order.append((samples, samples.command, table if samples.role == "dump" else text))
    shuffle = random.Random(f"{layout} {os.path.basename(table)}") if peer_samples else None
    # An untimed turn takes the peak RSS and brings the inputs and the
    # programs into the page cache.
    for samples, command, source in order:
        samples.peak_kib = max(samples.peak_kib, peak_rss_kib(command, source, [cat], gnu_time, work))
    for _ in range(runs):
        for samples, command, source in order:
            samples.add(run_pipeline(command, source, [cat]))
        if shuffle is not None:
            shuffle.shuffle(cpu_order)
        for samples, command, source in cpu_order:
            samples.cpu_times.append(cpu_seconds(command, source))
    return floor, dumped, packed, text_floor


def meets(ratio, ratio_target, peak_kib):
    return ratio <= ratio_target and peak_kib <= RSS_TARGET_KIB


class Row:
    def __init__(self, tool, corpus, samples, base, records):
        self.tool = tool
        self.corpus = corpus
        self.median = samples.median_ms()
        self.base = base
        self.ratio = self.median / base
        self.must, self.aim = RATIO_TARGETS[tool[:4]]
        self.cpu_ns = samples.cpu_ns_per_record(records)
        self.peak_kib = samples.peak_kib
        self.passed = meets(self.ratio, self.must, self.peak_kib)
        self.aim_met = meets(self.ratio, self.aim, self.peak_kib)

    def result(self):
        return "PASS" if self.passed else "FAIL"

    def aim_text(self):
        return f"<= {self.aim:.2f}x ({'met' if self.aim_met else 'not met'})"


class PeerRow:
    """One tool on one table beside its peers."""

    def __init__(self, tool, corpus, tool_samples, peer_samples, records):
        self.tool = tool
        self.corpus = corpus
        self.cpu_ns = tool_samples.cpu_ns_per_record(records)
        role = tool[:4]
        mine = [samples for samples in peer_samples if samples.role == role]
        converting = [samples for samples in mine if samples.peer != FRAMING_PEER]
        self.fastest = min(converting, key=lambda samples: samples.cpu_ns_per_record(records))
        self.fastest_ns = self.fastest.cpu_ns_per_record(records)
        self.ratio = self.fastest_ns / self.cpu_ns
        framing = [samples for samples in mine if samples.peer == FRAMING_PEER][0]
        self.framing_ns = framing.cpu_ns_per_record(records)
        self.framing_ratio = self.framing_ns / self.cpu_ns
        self.passed = self.ratio >= PEER_RATIO_TARGETS[0]
        self.aim_met = self.ratio >= PEER_RATIO_TARGETS[1]

    def result(self):
        return "PASS" if self.passed else "FAIL"


def print_peer_figures(tool_rows, peer_samples, records, peer_rows, corpus):
    if corpus not in EXACT_CORPORA:
        print(f"  the peers' output and the tools' on the {corpus} corpus are {NOT_COMPARED}")
    print(f"  {'peer':<28} {'CPU ns/rec':>11}  output equals the tool's")
    for samples in peer_samples:
        if samples.peer == FRAMING_PEER:
            same = "(texts copied, not converted)"
        elif samples.same is None:
            same = "not compared"
        else:
            same = "yes" if samples.same else "NO"
        print(f"  {samples.label:<28} {samples.cpu_ns_per_record(records):>11.0f}  {same}")
    for tool_row, tool_samples in tool_rows:
        row = PeerRow(tool_row.tool, corpus, tool_samples, peer_samples, records)
        peer_rows.append(row)
        print(f"  {row.tool}: {row.cpu_ns:.0f} ns; fastest peer {row.fastest.peer} {row.fastest_ns:.0f} ns, "
              f"{row.ratio:.2f}x ours (must reach >= {PEER_RATIO_TARGETS[0]:.0f}x, aim >= "
              f"{PEER_RATIO_TARGETS[1]:.0f}x: {'met' if row.aim_met else 'not met'}) {row.result()}; "
              f"framing alone {row.framing_ns:.0f} ns, {row.framing_ratio:.2f}x ours")
    print()


def print_table_figures(floor, dumped, packed, text_floor, base, records, rows, corpus):
    print(f"  {'command':<28} {'median ms':>10} {'min ms':>9} {'max ms':>9} {'x floor':>8} "
          f"{'CPU ns/rec':>11} {'peak RSS':>10}  must reach  aim                 result")
    for samples in (floor, dumped, packed, text_floor):
        ratio = samples.median_ms() / base
        cpu = f"{samples.cpu_ns_per_record(records):>11.0f}" if samples.cpu_times else f"{'':>11}"
        line = (f"  {samples.label:<28} {samples.median_ms():>10.1f} "
                f"{1000 * min(samples.times):>9.1f} {1000 * max(samples.times):>9.1f} "
                f"{ratio:>8.2f} {cpu} {samples.peak_kib / 1024:>7.2f} MB")
        if samples in (dumped, packed):
            row = Row(samples.label.split()[0], corpus, samples, base, records)
            rows.append(row)
            line += f"  <= {row.must:.1f}x     {row.aim_text():<19} {row.result()}"
        elif samples is floor:
            line += "  (the floor; CPU: cat < records > /dev/null)"
        else:
            line += "  (reference)"
        print(line)
    print()


def print_peer_summary(peer_rows, corpora, machine, build, revision, options):
    print("For doc/performance.md (beside the peers):")
    print()
    print(f"Measured on {machine}; {build}, source {revision}; {options.records} records, median of "
          f"{options.runs} runs in shuffled order. CPU time per record; in brackets the fastest peer's time "
          f"divided by ours, then the peers' framing alone (texts copied) divided by ours.")
    print()
    print("| tool | " + " | ".join(corpora) + " |")
    print("|---|" + "---|" * len(corpora))
    tools = []
    for row in peer_rows:
        if row.tool not in tools:
            tools.append(row.tool)
    for tool in tools:
        cells = []
        for corpus in corpora:
            row = [r for r in peer_rows if r.tool == tool and r.corpus == corpus][0]
            cells.append(f"{row.cpu_ns:.0f} ns ({row.fastest.peer} {row.ratio:.2f}x; framing {row.framing_ratio:.2f}x)")
        print(f"| `{tool}` | " + " | ".join(cells) + " |")
    print()


def build_layouts(binaries):
    """The sizes of the build's layouts, as its layout_table gives them."""
    program = os.path.join(binaries, "layout_table")
    if not os.access(program, os.X_OK):
        fail(program, "not built (run bench/run_benchmarks.sh)")
    return subprocess.run([program, "--sizes"], stdout=subprocess.PIPE, check=True, text=True).stdout.split()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True, help="the CMake build folder with the tools")
    parser.add_argument("--records", type=int, default=1_000_000, help="records per table (1000000)")
    parser.add_argument("--runs", type=int, default=7, help="timed runs of each command (7)")
    parser.add_argument("--layouts", help="layouts to time, by size (all of the build's layout_table)")
    parser.add_argument("--corpora", default=",".join(CORPORA),
                        help=f"corpora to time ({','.join(CORPORA)})")
    parser.add_argument("--work", help="folder for the tables (a temporary folder, removed afterwards)")
    parser.add_argument("--peers", action="store_true",
                        help="also time the peers on iconv, ICU and encoding_rs and their framing alone")
    options = parser.parse_args()
    if options.records < 1 or options.runs < 1:
        fail("--records and --runs", "must be at least 1")
    known = build_layouts(os.path.abspath(options.bin))
    layouts = options.layouts.split(",") if options.layouts else known
    for layout in layouts:
        if layout not in known:
            fail(layout, f"not a layout ({' or '.join(known)})")
    corpora = options.corpora.split(",")
    for corpus in corpora:
        if corpus not in CORPORA:
            fail(corpus, f"not a corpus ({' or '.join(CORPORA)})")
    binaries = os.path.abspath(options.bin)
    for program in ["bench/make_bench_tables"] + [f"{role}{layout}" for layout in layouts
                                                  for role in ("dump", "pack")]:
        if not os.access(os.path.join(binaries, program), os.X_OK):
            fail(os.path.join(binaries, program), "not built (run bench/run_benchmarks.sh)")
    cat = find_program("cat", "coreutils")
    gnu_time = "/usr/bin/time"
    if not os.access(gnu_time, os.X_OK):
        fail(gnu_time, "not found; install GNU time (Debian: apt-get install time)")
    find_program("cmp", "diffutils")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

    machine = machine_description()
    build = build_description(binaries)
    revision = source_revision(root)
    print(f"machine:  {machine}")
    print(f"build:    {build}, source {revision}")
    print(f"records:  {options.records} per table; median of {options.runs} runs, interleaved with the floor")
    peers = find_peers(binaries) if options.peers else []
    if peers:
        print(f"peers:    {', '.join('peer_' + peer for peer in peers)}; CPU turns shuffled in each run")
        print(f"          output compared with the tools' on the {' and '.join(EXACT_CORPORA)} corpora only")
    translations = None
    if "translations" in corpora:
        translations = translations_corpus.load_corpus()
        layouts_fields = translations_corpus.build_layouts(binaries)
        print("translations corpus:")
        for line in translations_corpus.shape(translations, layouts_fields):
            print(f"          {line}")
    print()

    rows = []
    peer_rows = []
    all_same = True
    with tempfile.TemporaryDirectory(prefix="bitext-bench-", dir=options.work) as work:
        ERRORS["path"] = os.path.join(work, "stderr")
        if "encoding_rs" in peers:
            layouts_path = os.path.join(work, "layouts.json")
            with open(layouts_path, "w", encoding="utf-8") as printed:
                subprocess.run([os.path.join(binaries, "layout_table")], stdout=printed, check=True)
            PEER_ARGUMENTS["encoding_rs"] = [layouts_path]
        for layout in layouts:
            for corpus in corpora:
                table, text, same = prepare_table(layout, corpus, options.records, binaries, work, translations)
                text_kind = "text" if corpus in EXACT_CORPORA else "text (the entries, uncut; pack made the records)"
                print(f"layout {layout}, {corpus} corpus: {os.path.getsize(table)} bytes of records, "
                      f"{os.path.getsize(text)} bytes of {text_kind}; pack gives back the records: "
                      f"{'yes' if same else 'NO (cmp differs)'}")
                all_same = all_same and same
                peer_samples = check_peers(layout, corpus, table, text, peers, work) if peers else []
                floor, dumped, packed, text_floor = time_table(
                    layout, table, text, binaries, options.runs, cat, gnu_time, work, peer_samples)
                print_table_figures(floor, dumped, packed, text_floor, floor.median_ms(),
                                    options.records, rows, corpus)
                if peers:
                    print_peer_figures(((rows[-2], dumped), (rows[-1], packed)), peer_samples,
                                       options.records, peer_rows, corpus)
                os.remove(table)
                os.remove(text)

    print("For doc/performance.md (current figures):")
    print()
    print(f"Measured on {machine}; {build}, source {revision}; "
          f"{options.records} records, median of {options.runs} runs.")
    print()
    print("| tool | corpus | median | floor (cat) | ratio | must reach | aim | CPU per record | peak RSS "
          "| result |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for row in rows:
        print(f"| `{row.tool}` | {row.corpus} | {row.median:.0f} ms | {row.base:.0f} ms | {row.ratio:.2f}x "
              f"| <= {row.must:.1f}x | {row.aim_text()} | {row.cpu_ns:.0f} ns | {row.peak_kib / 1024:.1f} MB "
              f"| {row.result()} |")
    print()
    if peers:
        print_peer_summary(peer_rows, corpora, machine, build, revision, options)
    all_pass = all_same and all(row.passed for row in rows) and all(row.passed for row in peer_rows)
    if not all_same:
        print("some tables did not come back through dump and pack")
    print("all targets met" if all_pass else "some targets missed")
    return 0 if all_pass else 1


if __name__ == "__main__":
    sys.exit(main())
