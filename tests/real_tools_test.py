#!/usr/bin/env python3
"""Real saves of a dump by the tools people edit with, and what pack says of each.

A dump of both layouts, with a line break inside a value, is saved by iconv
(CP932, CP949, UTF-16, UTF-16LE, UTF-32), vim (ff=mac, fenc=utf-16le),
dos2unix then unix2mac and Python's csv module without newline=''; a spreadsheet-shaped
fixture stands for a spreadsheet's export. For each save the test checks
pack's first report line, the number of report lines and the exit status.
A save whose tool is missing is skipped with a message; when every save is
skipped the test exits 77, which ctest counts as skipped.

Usage: real_tools_test.py TOOL_FOLDER FIXTURE_FOLDER
"""
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77

# The records, written as text and packed once: a line break in long_text
# of the second record, Japanese and Korean texts that both code pages
# hold in their own column.
SOURCE_LINES = {
    "110": ["|1|見本|견본|A01|Z99-abc|", "|0|ひらがな|한국어|K-07|two\nlines|", "|1|日本語|서울|T01|plain|"],
    "170": ["|1|견본|見本|A01|Z99-abc|", "|0|한국어|ひらがな|K-07|two\nlines|", "|1|서울|日本語|T01|plain|"],
}


def run(command, data, check_status=None):
    done = subprocess.run(command, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stdout, done.stderr.decode("utf-8")


def make_dump(pack, dump, layout):
    text = "".join(line.replace("\n", "\r\n") + "\r\n" for line in SOURCE_LINES[layout])
    status, records, error = run([pack], text.encode("utf-8"))
    assert status == 0 and error == "", error
    status, dumped, error = run([dump], records)
    assert status == 0 and error == "", error
    return dumped


def iconv(target, data):
    if shutil.which("iconv") is None:
        return None
    done = subprocess.run(["iconv", "-c", "-f", "UTF-8", "-t", target], input=data, stdout=subprocess.PIPE)
    return done.stdout


def without_bom(data):
    return data[3:] if data.startswith(b"\xef\xbb\xbf") else data


def vim_save(data, settings):
    vim = shutil.which("vim") or shutil.which("vim.tiny")
    if vim is None:
        return None
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "table.txt")
        with open(path, "wb") as file:
            file.write(data)
        command = [vim, "-u", "NONE", "-N", "-es", "-c", "set " + settings, "-c", "wq", path]
        subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)
        with open(path, "rb") as file:
            return file.read()


def unix2mac(data):
    """dos2unix, then unix2mac: every line end, and the CR LF of a value,
    made CR alone."""
    if shutil.which("unix2mac") is None or shutil.which("dos2unix") is None:
        return None
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "table.txt")
        with open(path, "wb") as file:
            file.write(data)
        subprocess.run(["dos2unix", "-q", path], check=True)
        subprocess.run(["unix2mac", "-q", path], check=True)
        with open(path, "rb") as file:
            return file.read()


def python_csv_windows(data):
    """Python's csv read and written without newline='' on Windows: lines
    read with universal newlines, written with '\\r\\n' through a file
    that turns every '\\n' into '\\r\\n'."""
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.txt")
        target = os.path.join(folder, "out.txt")
        with open(source, "wb") as file:
            file.write(data)
        with open(source, encoding="utf-8") as reading, open(target, "w", encoding="utf-8", newline="\r\n") as writing:
            writer = csv.writer(writing, delimiter="|", quoting=csv.QUOTE_NONE, escapechar="\\",
                                lineterminator="\r\n")
            for row in csv.reader(reading, delimiter="|", quoting=csv.QUOTE_NONE):
                writer.writerow(row)
        with open(target, "rb") as file:
            return file.read()


def fixture(folder, layout):
    with open(os.path.join(folder, "spreadsheet_export%s.txt" % layout), "rb") as file:
        return file.read()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    folder = sys.argv[1]
    tools = {size: (os.path.join(folder, "pack" + size), os.path.join(folder, "dump" + size)) for size in SOURCE_LINES}
    fixtures = sys.argv[2]
    failures = []
    checked = 0
    for layout, (pack, dump) in tools.items():
        name = "pack" + layout
        dumped = make_dump(pack, dump, layout)
        # (what, the saved text, its first report line starts with, words
        # in it, report lines, exit status)
        saves = [
            ("iconv to CP932", iconv("CP932", dumped), name + ": note: the text is not UTF-8: its columns read as code page 932",
             "Japanese Windows", 2, 0),
            ("iconv to CP949", iconv("CP949", dumped), name + ": note: the text is not UTF-8: its columns read as code page 949",
             "Korean Windows", 2, 0),
            ("iconv to UTF-16", iconv("UTF-16", dumped), name + ": the text starts with FF FE, the byte-order mark of UTF-16LE",
             "it is not UTF-8 text", 1, 1),
            ("iconv to UTF-16LE", iconv("UTF-16LE", dumped), name + ": the text starts with FF FE, the byte-order mark of UTF-16LE",
             "no record is written", 1, 1),
            ("iconv to UTF-16LE, the dump's byte-order mark taken off first", iconv("UTF-16LE", without_bom(dumped)),
             name + ": note: the text starts with 7C 00, a '|' in UTF-16LE", "it is not UTF-8 text", 2, 0),
            ("iconv to UTF-32", iconv("UTF-32", dumped), name + ": the text starts with FF FE 00 00, the byte-order mark of UTF-32LE",
             "it is not UTF-8 text", 1, 1),
            ("vim, ff=mac", vim_save(dumped, "ff=mac"), name + ": line 2: note: the lines of the text end in CR alone",
             "the CR (0D) in long_text", 2, 0),
            ("vim, fenc=utf-16le", vim_save(dumped, "fenc=utf-16le"),
             name + ": the text starts with FF FE, the byte-order mark of UTF-16LE", "it is not UTF-8 text", 1, 1),
            ("dos2unix, then unix2mac", unix2mac(dumped), name + ": line 2: note: the lines of the text end in CR alone",
             "the CR (0D) in long_text", 2, 0),
            ("Python csv without newline=''", python_csv_windows(dumped),
             name + ": line 2: note: the lines of the text end in CR CR LF", "the CR LF (0D 0A) in long_text", 2, 0),
            ("a spreadsheet's export without the empty last column", fixture(fixtures, layout),
             name + ": note: every line of the text lacks its closing '|'", "spreadsheet", 2, 0),
        ]
        for what, saved, first, words, line_count, expected_status in saves:
            if saved is None:
                print("skipped: %s, %s: the tool is not installed" % (what, name))
                continue
            checked += 1
            status, records, report = run([pack], saved)
            lines = report.splitlines()
            problems = []
            if not lines or not lines[0].startswith(first) or words not in lines[0]:
                problems.append("first line")
            if len(lines) != line_count:
                problems.append("%d report lines, not %d" % (len(lines), line_count))
            if status != expected_status:
                problems.append("status %d, not %d" % (status, expected_status))
            if expected_status == 1 and records:
                problems.append("records written")
            if problems:
                failures.append("%s, %s: %s\n%s" % (what, name, ", ".join(problems), report))
            else:
                print("ok: %s, %s: %s" % (what, name, lines[0]))
    for failure in failures:
        print("FAILED: " + failure)
    if failures:
        return 1
    return 0 if checked > 0 else SKIPPED


if __name__ == "__main__":
    sys.exit(main())
