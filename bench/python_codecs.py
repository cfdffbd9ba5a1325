#!/usr/bin/env python3
"""Times the Python module bitext against Python's own codecs.

    taskset -c 3 python3 bench/python_codecs.py --build BUILD [--texts N] [--runs R]

The texts are real translations: the Japanese and Korean texts of the
message catalogs installed on the machine, read as the translations corpus
reads them (bench/translations_corpus.py), taken in turn up to N texts
(1,000,000 by default) of each language. Each code page is timed both
ways: bitext.decode(data, code_page) against data.decode("cp932") (or
"cp949"), and bitext.encode(text, code_page) against text.encode("cp932"),
each call in a list comprehension over the N texts, R times (5 by default)
in CPU time (time.process_time). The figures are the best run and the
median, in nanoseconds a call, with the same loop around nothing taken off
("net"), and the ratio of Python's codec's time to bitext's (above 1:
bitext is faster).

The texts are those that Python's codec converts exactly both ways, so
that both sides do the same work: the module's default, bestfit, and
Python's default, strict, then write the same characters. bitext's
"strict" is timed too; it checks, in addition, that each character comes
back.

Run it on a pinned core (taskset -c N): the script prints the processors
it may run on, and warns when that is more than one.
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import translations_corpus  # noqa: E402  (beside this script)

PYTHON_CODECS = {932: "cp932", 949: "cp949"}


def corpus_texts(code_page, count):
    """`count` texts of the language of `code_page` from the catalogs, those
    Python's codec converts exactly both ways, taken in turn."""
    entries, domains = translations_corpus.catalog_entries(translations_corpus.CATALOGS)
    if not entries:
        sys.exit(f"python_codecs: no catalogs with both ja and ko translations in {translations_corpus.CATALOGS}")
    codec = PYTHON_CODECS[code_page]
    texts = []
    for entry in entries:
        text = entry.ja_text if code_page == 932 else entry.ko_text
        try:
            if text.encode(codec).decode(codec) == text:
                texts.append(text)
        except UnicodeError:
            continue
    return [texts[n % len(texts)] for n in range(count)], len(texts), domains


def cpu_times(function, items, runs):
    times = []
    for _ in range(runs):
        start = time.process_time()
        function(items)
        times.append(time.process_time() - start)
    return times


def timed_calls(code_page, texts, encoded, runs):
    """{name: [seconds of each run]} for each way of each side."""
    import bitext

    decode = bitext.decode
    encode = bitext.encode
    codec = PYTHON_CODECS[code_page]
    ways = {
        "loop alone": (lambda items: [None for item in items], texts),
        f"bitext.decode(data, {code_page})": (lambda items: [decode(data, code_page) for data in items], encoded),
        f"bitext.decode(data, {code_page}, 'strict')":
            (lambda items: [decode(data, code_page, "strict") for data in items], encoded),
        f"data.decode('{codec}')": (lambda items: [data.decode(codec) for data in items], encoded),
        f"bitext.encode(text, {code_page})": (lambda items: [encode(text, code_page) for text in items], texts),
        f"bitext.encode(text, {code_page}, 'strict')":
            (lambda items: [encode(text, code_page, "strict") for text in items], texts),
        f"text.encode('{codec}')": (lambda items: [text.encode(codec) for text in items], texts),
    }
    return {name: cpu_times(function, items, runs) for name, (function, items) in ways.items()}


def per_call(seconds, count):
    return seconds / count * 1e9


def report(code_page, times, count):
    loop = min(times["loop alone"])
    codec = PYTHON_CODECS[code_page]
    print(f"{'':46} {'best':>8} {'median':>8} {'net':>8}  ns a call")
    for name, runs in times.items():
        best = min(runs)
        print(f"{name:46} {per_call(best, count):8.1f} {per_call(statistics.median(runs), count):8.1f} "
              f"{per_call(best - loop, count):8.1f}")
    for way, ours, theirs in (("decode", f"bitext.decode(data, {code_page})", f"data.decode('{codec}')"),
                              ("encode", f"bitext.encode(text, {code_page})", f"text.encode('{codec}')")):
        gross = min(times[theirs]) / min(times[ours])
        net = (min(times[theirs]) - loop) / (min(times[ours]) - loop)
        print(f"{way} {code_page}: Python's {codec} takes {gross:.2f} times bitext's time "
              f"({net:.2f} times without the loop)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="the CMake build folder (its python/ holds the module)")
    parser.add_argument("--texts", type=int, default=1_000_000, help="texts of each language (1,000,000)")
    parser.add_argument("--runs", type=int, default=5, help="runs of each way (5)")
    options = parser.parse_args()
    sys.path.insert(0, os.path.join(os.path.abspath(options.build), "python"))
    import bitext

    processors = sorted(os.sched_getaffinity(0))
    print(f"bitext {bitext.__version__} from {os.path.dirname(bitext.__file__)}; Python {sys.version.split()[0]}; "
          f"processors {processors}")
    if len(processors) > 1:
        print("python_codecs: warning: not pinned to one processor (run it under taskset -c N)", file=sys.stderr)
    for code_page in (932, 949):
        texts, distinct, domains = corpus_texts(code_page, options.texts)
        encoded = [text.encode(PYTHON_CODECS[code_page]) for text in texts]
        mean = statistics.mean(len(data) for data in encoded)
        print(f"\ncode page {code_page}: {len(texts)} texts, {distinct} distinct ones from the catalogs of "
              f"{domains} domains, {mean:.1f} bytes on average; {options.runs} runs, CPU time")
        report(code_page, timed_calls(code_page, texts, encoded, options.runs), len(texts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
