#!/usr/bin/env python3
"""Real saves of a dump by the tools people edit with, and what pack says of each.

Two parts, each for both layouts.

First report lines. A small dump, with a line break inside a value, is saved
by iconv (CP932, CP949, UTF-16, UTF-16LE, UTF-32), vim (ff=mac,
fenc=utf-16le), dos2unix then unix2mac and Python's csv module without
newline=''; a spreadsheet-shaped fixture stands for a spreadsheet's export.
For each save the test checks pack's first report line, the number of report
lines and the exit status.

Line-end saves. A table of realistic records (Japanese and Korean messages
with %s and %d, values too long for their field, line breaks in the language
texts and in long_text, a raw long_text holding CR LF and one holding a lone
CR) is packed, dumped, and its dump checked to pack back in silence. Then
the dump is saved by dos2unix, unix2dos, mac2unix, unix2mac, vim (ff=unix,
ff=dos, ff=mac) and some of them in turn, and joined by cat to itself and to
another dump, plain or saved by one of those tools. A second table, the
first without its CR bytes in raw values, is saved the same ways. For every
save, pack gives back exactly the records the dumps held, or names on
standard error a line of every record that changes (a line "packN: line L:
...", "packN: lines A–B: ...", or a note on the whole text), lines counted
by LF, CR LF being one, and also by a lone CR in a text whose lines end in
CR; pack --check exits 1 whenever a record changed and 0 when it reports
nothing; and a save that leaves the text the same as pack reads it (CR LF
read as LF, the byte-order mark passed over) packs in silence. Each save
that breaks this is reported with the records that change, their lines and
what pack --check printed.

A save whose tool is missing is skipped with a message; when every save is
skipped the test exits 77, which ctest counts as skipped.

Usage: real_tools_test.py TOOL_FOLDER FIXTURE_FOLDER LAYOUT_TABLE

LAYOUT_TABLE is the build's layout_table, which gives the layouts.
"""
import bisect
import csv
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
BOM = b"\xef\xbb\xbf"


def run(command, data, environment=None):
    done = subprocess.run(command, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "backslashreplace")


# ---------------------------------------------------------------------------
# The tools a dump is saved with. Each takes the dump's bytes and gives the
# saved bytes, or None when the tool is not installed.

def vim_save(data, settings, environment=None):
    vim = shutil.which("vim") or shutil.which("vim.tiny")
    if vim is None:
        return None
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "table.txt")
        with open(path, "wb") as file:
            file.write(data)
        command = [vim, "-u", "NONE", "-N", "-es", "-c", "set " + settings, "-c", "wq", path]
        subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60, env=environment, check=True)
        with open(path, "rb") as file:
            return file.read()


def converter_save(data, converters):
    """The file saved in place by each of the dos2unix family in turn."""
    if any(shutil.which(converter) is None for converter in converters):
        return None
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "table.txt")
        with open(path, "wb") as file:
            file.write(data)
        for converter in converters:
            subprocess.run([converter, "-q", path], check=True, stdout=subprocess.DEVNULL)
        with open(path, "rb") as file:
            return file.read()


def unix2mac(data):
    """dos2unix, then unix2mac: every line end, and the CR LF of a value,
    made CR alone."""
    return converter_save(data, ["dos2unix", "unix2mac"])


# ---------------------------------------------------------------------------
# First report lines.

# The records, written as text and packed once: a line break in long_text
# of the second record, Japanese and Korean texts that both code pages
# hold in their own column.
SOURCE_LINES = {
    "110": ["|1|見本|견본|A01|Z99-abc|", "|0|ひらがな|한국어|K-07|two\nlines|", "|1|日本語|서울|T01|plain|"],
    "170": ["|1|견본|見本|A01|Z99-abc|", "|0|한국어|ひらがな|K-07|two\nlines|", "|1|서울|日本語|T01|plain|"],
}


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
    return data[3:] if data.startswith(BOM) else data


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


def check_first_report_lines(layout, pack, dump, fixtures, failures):
    """Returns the number of saves checked."""
    name = "pack" + layout
    dumped = make_dump(pack, dump, layout)
    checked = 0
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
         name + ": the text starts with 7C 00, a '|' in UTF-16LE, and reads as the lines of a dump",
         "no record is written", 1, 1),
        ("iconv to UTF-32", iconv("UTF-32", dumped), name + ": the text starts with FF FE 00 00, the byte-order mark of UTF-32LE",
         "it is not UTF-8 text", 1, 1),
        ("vim, ff=mac", vim_save(dumped, "ff=mac"),
         name + ": line 2: note: long_text holds CR (0D) where the dump most likely wrote a line break as CR LF",
         "CR is stored", 3, 0),
        ("vim, fenc=utf-16le", vim_save(dumped, "fenc=utf-16le"),
         name + ": the text starts with FF FE, the byte-order mark of UTF-16LE", "it is not UTF-8 text", 1, 1),
        ("dos2unix, then unix2mac", unix2mac(dumped),
         name + ": line 2: note: long_text holds CR (0D) where the dump most likely wrote a line break as CR LF",
         "CR is stored", 3, 0),
        ("Python csv without newline=''", python_csv_windows(dumped),
         name + ": line 2: note: long_text holds CR LF (0D 0A) where the dump most likely wrote a line break as CR LF",
         "CR LF is stored", 3, 0),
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
    return checked


# ---------------------------------------------------------------------------
# Line-end saves.

# Filled from the build's layout_table (read_layouts), for each layout under
# its record size as text ("110"): its fields, in the order of the text's
# columns, as (name, offset, size, code page of a language text or None for
# a raw field), and its record size.
LAYOUTS = {}
RECORD_SIZES = {}


def read_layouts(layout_table):
    table = json.loads(subprocess.run([layout_table], stdout=subprocess.PIPE, check=True).stdout)
    for layout in table["layouts"]:
        size = str(layout["record_size"])
        LAYOUTS[size] = [(f["name"], f["offset"], f["width"], "cp%d" % f["code_page"] if f["code_page"] else None)
                         for f in layout["fields"]]
        RECORD_SIZES[size] = layout["record_size"]


# The table's rows: (flag, ja_text, ko_text, short_text, long_text), with
# "\n" for a line break in a value and "\r" for a CR byte, so "\r\n" in
# long_text is the raw bytes CR LF (written into the text as CR CR LF, as
# dump writes it). The first row has no line break, so that every save's
# text has the line ends of its own lines from its first line on.
TABLE_ROWS = [
    ("1", "ファイル %s を開けません", "파일 %s을(를) 열 수 없습니다", "E01", "open: %s"),
    ("0", "%d 個のファイルをコピーしました", "파일 %d개를 복사했습니다", "I%d", "%d files copied"),
    ("1", "設定を保存しますか？", "설정을 저장하시겠습니까?", "Q01", "設定\n保存"),
    ("1", "一行目\n二行目", "첫째 줄\n둘째 줄", "L2", "two\nlines"),
    # Too long for their fields in both layouts; the raw one is cut inside
    # a character in both.
    ("0", "ユーザー名またはパスワードが正しくありません。もう一度入力してください",
     "사용자 이름 또는 암호가 올바르지 않습니다. 다시 입력하십시오", "W12",
     "警告%d: 設定ファイルが見つからないため既定値を使います。詳細はログを参照してください"),
    ("1", "接続がタイムアウトしました", "연결 시간이 초과되었습니다", "T%s", "CR LF\r\ninside"),
    ("0", "東京都千代田区", "서울특별시 종로구", "ADDR", "line 1\rline 2"),
    ("1", "残り %d 秒", "남은 시간 %d초", "ABCDE", ""),
    ("0", "ｶﾀｶﾅ ﾃｽﾄ", "漢字 한자 混用", "한", "半角ｶﾅ and 한글"),
    ("1", "", "", "", ""),
    ("0", "〜から～まで", "%s부터 %s까지", "%s", "範囲: %s〜%s"),
    ("1", "café の地図", "café 지도", "é", "café"),
    ("0", "改行で終わる\n", "\n줄바꿈으로 시작", "", "\nends with a break\n"),
    ("1", "①②③ 丸数字", "①②③ 원문자", "N1", "%1$s と %2$d"),
    ("0", "ログ %s:%d", "로그 %s:%d", "LOG", "CR LF at the end\r\n"),
    ("1", "保存しました", "저장했습니다", "OK", "a\r\nb\rc\nd"),
    ("0", "%s さんがログインしました", "%s 님이 로그인했습니다", "U%s", "user=%s\nid=%d"),
]

# What the table must still hold once the records dump reports are left
# out, or the saves below would check less than they say.
TABLE_NEEDS = [
    ("a line break in a language text", lambda values: any(b"\n" in values[name] for name in ("ja_text", "ko_text"))),
    ("a line break in long_text", lambda values: re.search(b"[^\r]\n", values["long_text"]) is not None),
    ("CR LF in long_text", lambda values: b"\r\n" in values["long_text"]),
    ("a lone CR in long_text", lambda values: re.search(b"\r(?!\n)", values["long_text"]) is not None),
    ("a %s or %d", lambda values: re.search(b"%[sd]", b"".join(values.values())) is not None),
]


def text_of_rows(layout, rows):
    """The interchange text of the rows, written as dump writes it."""
    lines = []
    for flag, ja_text, ko_text, short_text, long_text in rows:
        texts = [ja_text, ko_text] if LAYOUTS[layout][1][0] == "ja_text" else [ko_text, ja_text]
        lines.append("|" + "|".join([flag] + texts + [short_text, long_text]) + "|\n")
    return BOM + "".join(lines).replace("\n", "\r\n").encode("utf-8")


def split_records(layout, data):
    size = RECORD_SIZES[layout]
    return [data[start:start + size] for start in range(0, len(data), size)]


def field_values(layout, record):
    """Each field's value, up to its NUL."""
    return {name: record[offset:offset + size].split(b"\0")[0] for name, offset, size, _ in LAYOUTS[layout]}


def show_field(code_page, value):
    return repr(value.decode(code_page, "backslashreplace")) if code_page else repr(value)


def describe_change(layout, expected, got):
    if got is None:
        return "is missing"
    if expected is None:
        return "is one too many: %s" % show_field(None, got)
    if len(got) != len(expected):
        return "is %d bytes long, not %d" % (len(got), len(expected))
    changes = []
    for name, offset, size, code_page in LAYOUTS[layout]:
        before, after = expected[offset:offset + size], got[offset:offset + size]
        if before != after:
            changes.append("%s %s became %s" % (name, show_field(code_page, before.rstrip(b"\0")),
                                                show_field(code_page, after.rstrip(b"\0"))))
    return "; ".join(changes)


class Table:
    """The records of a table that come back, and their dump, named as a file."""

    def __init__(self, file_name, records, dumped):
        self.file_name, self.records, self.dumped = file_name, records, dumped


def make_table(layout, pack, dump, file_name, rows, needs, failures):
    """Packs the rows, keeps the records that dump does not report, and
    checks that their dump packs back in silence."""
    what = "the dump of the rows (%s)" % file_name
    name = "pack" + layout
    status, packed, report = run([pack], text_of_rows(layout, rows))
    if status != 0 or len(packed) != len(rows) * RECORD_SIZES[layout]:
        failures.append("%s, %s: packing the rows gave status %d and %d bytes\n%s"
                        % (name, what, status, len(packed), report))
        return None
    status, dumped, report = run([dump], packed)
    unreported = [record for number, record in enumerate(split_records(layout, packed), 1)
                  if not re.search(r"^dump%s: record %d \(" % (layout, number), report, re.M)]
    if len(unreported) < len(rows):
        print("note: %s, %s: %d of %d records are left out, dump reports them:\n%s"
              % (name, what, len(rows) - len(unreported), len(rows), report))
    missing = [need for need, holds in needs if not any(holds(field_values(layout, record)) for record in unreported)]
    if missing:
        failures.append("%s, %s: the records that come back hold no %s" % (name, what, ", no ".join(missing)))
    records = b"".join(unreported)
    status, dumped, report = run([dump], records)
    problems = []
    if status != 0 or report:
        problems.append("dump gives status %d and reports\n%s" % (status, report))
    status, repacked, report = run([pack], dumped)
    if status != 0 or report:
        problems.append("pack of the dump gives status %d and reports\n%s" % (status, report))
    if repacked != records:
        changed = [number for number, (before, after) in
                   enumerate(zip(split_records(layout, records), split_records(layout, repacked)), 1) if before != after]
        problems.append("the dump packs back into %d bytes, not %d; records that differ: %s"
                        % (len(repacked), len(records), changed))
    if problems:
        failures.append("%s, %s: %s" % (name, what, "; ".join(problems)))
    else:
        print("ok: %s, %s: %d records dump and pack back in silence" % (name, what, len(unreported)))
    return Table(file_name, split_records(layout, records), dumped)


def line_ends(data, lone_cr):
    """Where each line of the text ends: every LF (CR LF is one line end)
    and, in a text whose lines end in CR, every CR not before an LF."""
    ends = [match.start() for match in re.finditer(b"\n", data)]
    if lone_cr:
        ends = sorted(ends + [match.start() for match in re.finditer(b"\r(?!\n)", data)])
    return ends


def lines_end_in_cr(data):
    """Whether the line of the text's first record ends in CR alone."""
    separators = [match.start() for match in re.finditer(b"\\|", data)]
    if len(separators) < 6:
        return False
    after = data[separators[5] + 1:separators[5] + 3]
    return after.startswith(b"\r") and not after.startswith(b"\r\n")


def record_line_spans(parts, record_count):
    """For each record of the joined parts (and any beyond them that pack
    writes), the lines its line spans, from its opening separator to its
    closing one, as (first, last): counted over the whole text by the line
    ends of its first record, and counted part by part by each part's own
    line ends. The two are the same for a text of one part."""
    text = b"".join(parts)
    whole_ends = line_ends(text, lines_end_in_cr(text))
    spans = []
    lines_before = 0
    offset = 0
    for part in parts:
        ends = line_ends(part, lines_end_in_cr(part))
        separators = [match.start() for match in re.finditer(b"\\|", part)]
        for opening in range(0, len(separators) - 5, 6):
            first, last = separators[opening], separators[opening + 5]
            spans.append({(1 + bisect.bisect_left(whole_ends, offset + first),
                           1 + bisect.bisect_left(whole_ends, offset + last)),
                          (1 + lines_before + bisect.bisect_left(ends, first),
                           1 + lines_before + bisect.bisect_left(ends, last))})
        lines_before += len(ends)
        offset += len(part)
    rest = {(1 + len(whole_ends), 1 + len(whole_ends)), (1 + lines_before, 1 + lines_before)}
    return [spans[index] if index < len(spans) else rest for index in range(record_count)]


def show_spans(spans):
    return " or ".join(str(first) if first == last else "%d\u2013%d" % (first, last) for first, last in sorted(spans))


def named_lines(name, report):
    """The lines the report names, as (first, last), and whether it holds a
    note on the whole text."""
    ranges = []
    for first, last in re.findall(r"^%s: lines? (\d+)(?:\s*[\u2013-]\s*(\d+))?: " % name, report, re.M):
        ranges.append((int(first), int(last or first)))
    return ranges, re.search(r"^%s: note: " % name, report, re.M) is not None


def reads_as(data):
    """A dump's text as pack reads it: CR LF as LF, and the byte-order mark
    (which dos2unix and mac2unix leave out) passed over."""
    return without_bom(data).replace(b"\r\n", b"\n")


# A step of a save: a converter of the dos2unix family, or vim with a
# file format. vim runs in a UTF-8 locale, as an editor of these texts does.
VIM_ENVIRONMENT = dict(os.environ, LC_ALL="C.UTF-8")


def save_with(step, data):
    if step.startswith("ff="):
        return vim_save(data, step, VIM_ENVIRONMENT)
    return converter_save(data, [step])


# Each save: its parts, joined as cat joins files. A part is the dump of
# the table being checked ("dump") or of the other table ("other"), saved
# by each step in turn. Not here: unix2dos after dos2unix or vim's ff=unix,
# whose text is byte for byte a dump of the changed records, so that
# nothing in it can tell pack what changed.
LINE_END_SAVES = [
    [("dump", ["dos2unix"])],
    [("dump", ["unix2dos"])],
    [("dump", ["mac2unix"])],
    [("dump", ["unix2mac"])],
    [("dump", ["dos2unix", "unix2mac"])],
    [("dump", ["dos2unix", "unix2mac", "mac2unix"])],
    [("dump", ["ff=unix"])],
    [("dump", ["ff=dos"])],
    [("dump", ["ff=mac"])],
    [("dump", []), ("dump", [])],
    [("dump", []), ("other", [])],
    [("dump", []), ("other", ["dos2unix"])],
    [("dump", []), ("other", ["unix2mac"])],
    [("dump", []), ("other", ["dos2unix", "unix2mac"])],
    [("dump", []), ("dump", ["dos2unix", "unix2mac"])],
    [("other", ["dos2unix", "unix2mac"]), ("dump", [])],
    [("dump", []), ("other", ["ff=mac"])],
    [("dump", []), ("other", ["ff=unix"])],
]


def step_name(step):
    return "vim " + step if step.startswith("ff=") else step


def save_label(parts):
    """What a save is, in words: "table.txt saved by dos2unix", or "cat
    table.txt (plain.txt saved by dos2unix, then unix2mac)"."""
    words = []
    for table, steps in parts:
        if not steps:
            words.append(table.file_name)
        else:
            names = [step_name(step) for step in steps]
            saved_by = names[0] if len(names) == 1 else ", ".join(names[:-1]) + ", then " + names[-1]
            words.append("%s saved by %s" % (table.file_name, saved_by))
    if len(words) == 1:
        return words[0]
    return "cat " + " ".join(word if " " not in word else "(%s)" % word for word in words)


def check_line_end_save(layout, pack, parts):
    """Packs one save of the parts, each (table, steps); returns None when
    the save is skipped, else a failure or ""."""
    name = "pack" + layout
    label = "%s, %s" % (name, save_label(parts))
    saved_parts, expected, original_parts = [], [], []
    for table, steps in parts:
        data = table.dumped
        for step in steps:
            data = save_with(step, data)
            if data is None:
                print("skipped: %s: %s is not installed" % (label, step_name(step).split()[0]))
                return None
        saved_parts.append(data)
        original_parts.append(table.dumped)
        expected.extend(table.records)
    saved = b"".join(saved_parts)
    status, packed, report = run([pack], saved)
    check_status, check_output, check_report = run([pack, "--check"], saved)
    got = split_records(layout, packed)
    count = max(len(got), len(expected))
    changed = [index for index in range(count)
               if index >= len(got) or index >= len(expected) or got[index] != expected[index]]
    spans = record_line_spans(saved_parts, count)
    ranges, whole_text_note = named_lines(name, check_report)
    problems = []
    # A record is named by a line from its first to its last: pack names a
    # column by the line the column starts on.
    unnamed = [index for index in changed if not whole_text_note and
               not any(first <= span_last and span_first <= last
                       for span_first, span_last in spans[index] for first, last in ranges)]
    for index in unnamed:
        problems.append("record %d (line %s) changes in silence: it %s"
                        % (index + 1, show_spans(spans[index]),
                           describe_change(layout, expected[index] if index < len(expected) else None,
                                           got[index] if index < len(got) else None)))
    if status != 0:
        problems.append("pack exits %d, not 0" % status)
    if check_output:
        problems.append("pack --check writes %d bytes on standard output" % len(check_output))
    if changed and check_status != 1:
        problems.append("pack --check exits %d, not 1, though %d records change" % (check_status, len(changed)))
    if not changed and check_status != (1 if check_report else 0):
        problems.append("pack --check exits %d with %s report" % (check_status, "a" if check_report else "no"))
    if bool(report) != bool(check_report):
        problems.append("pack reports %s, pack --check %s" % ("something" if report else "nothing",
                                                              "something" if check_report else "nothing"))
    # A save that pack reads as the text the dumps wrote changes nothing,
    # and must be packed as the dumps are: in silence.
    same_text = [reads_as(part) for part in saved_parts] == [reads_as(part) for part in original_parts]
    if same_text and (report or check_report):
        problems.append("the save reads as the dumps' own text, yet pack reports")
    if problems:
        shown = check_report.rstrip("\n").replace("\n", "\n    ") if check_report else "(nothing)"
        return "%s: %d of %d records change, %d in silence\n  %s\n  pack --check exits %d and prints:\n    %s" % (
            label, len(changed), len(expected), len(unnamed), "\n  ".join(problems), check_status, shown)
    if changed:
        print("ok: %s: %d of %d records change, each named (lines %s)" % (
            label, len(changed), len(expected), ", ".join(show_spans(spans[index]) for index in changed)))
    elif same_text:
        print("ok: %s: reads as the dumps' own text, and packs back in silence" % label)
    elif check_report:
        print("ok: %s: the records come back; pack notes %d lines" % (label, len(check_report.splitlines())))
    else:
        print("ok: %s: the records come back, in silence" % label)
    return ""


def check_line_end_saves(layout, pack, dump, failures):
    """Returns the number of saves checked."""
    plain_rows = [row for row in TABLE_ROWS if "\r" not in row[3] + row[4]]
    # Without CR bytes in its raw values, the plain table holds no CR in long_text.
    plain_needs = [(need, holds) for need, holds in TABLE_NEEDS
                   if need not in ("CR LF in long_text", "a lone CR in long_text")]
    full = make_table(layout, pack, dump, "table.txt", TABLE_ROWS, TABLE_NEEDS, failures)
    plain = make_table(layout, pack, dump, "plain.txt", plain_rows, plain_needs, failures)
    if full is None or plain is None:
        return 0
    checked = 0
    for table, other in ((full, plain), (plain, full)):
        for parts in LINE_END_SAVES:
            failure = check_line_end_save(layout, pack, [(table if source == "dump" else other, steps)
                                                         for source, steps in parts])
            if failure is None:
                continue
            checked += 1
            if failure:
                failures.append(failure)
    return checked


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    folder = sys.argv[1]
    read_layouts(sys.argv[3])
    tools = {size: (os.path.join(folder, "pack" + size), os.path.join(folder, "dump" + size)) for size in LAYOUTS}
    fixtures = sys.argv[2]
    failures = []
    checked = 0
    started = time.monotonic()
    for layout, (pack, dump) in tools.items():
        checked += check_first_report_lines(layout, pack, dump, fixtures, failures)
        checked += check_line_end_saves(layout, pack, dump, failures)
    for failure in failures:
        print("FAILED: " + failure)
    if failures:
        print("failed:")
        for failure in failures:
            print("  " + failure.splitlines()[0])
    print("%d saves checked, %d failed, in %.1f s" % (checked, len(failures), time.monotonic() - started))
    if failures:
        return 1
    return 0 if checked > 0 else SKIPPED


if __name__ == "__main__":
    sys.exit(main())
