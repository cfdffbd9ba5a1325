#!/usr/bin/env python3
"""Runs the same inputs through the native tools and the Windows tools.

    compare_tools.py NATIVE-BUILD WINDOWS-BUILD WINDOWS-PORTABLE-BUILD WINE [WORK-FOLDER]

NATIVE-BUILD holds the tools built for this machine (portable tables),
WINDOWS-BUILD the .exe tools on the platform's conversion service, and
WINDOWS-PORTABLE-BUILD the .exe tools built with BITEXT_PORTABLE_CONVERSION=ON;
WINE is the loader that runs them. The inputs, all made here from fixed seeds:
the sample tables, random tables within the read-back limits, tables of any
bytes, the texts the dump tools write from those, random interchange text
with garbage in it (ill-formed UTF-8, CR, LF, 0x1A, '|', long columns),
language columns cut by pack inside every kind of sequence, and texts in
UTF-16 and UTF-32 with their byte-order mark, which both builds refuse alike
(status 1, no record, one line).

Every output of the Windows tools must equal the native one byte for byte,
but for records that pack writes from a language column holding one of the
UTF-8 forms of which Wine's decoder counts fewer U+FFFD (the class
fewer-replacements of expected_differences.txt). Such a record is explained
when only its language fields differ, its column holds such a form, and the
Windows tools on the portable tables write the native bytes for it. Any
other difference fails the run.

The report on standard error of the records that do not come back must name
the same records on both builds, with the same closing counts; the words of
a line may differ only in a pack run whose differences are all explained as
above. Written to a file, as to a pipe, a report is bytes: for the dump of
the first layout's table of any bytes and the packs of long columns, the file must
hold the native report's UTF-8 bytes, with CR LF line ends.
"""
import json
import os
import random
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Filled from the native build's layout_table (read_registries): for each
# record size, the language fields as (offset, width, code page) and the raw
# fields as (offset, width), in column order; and how many bytes of a
# language column pack keeps.
LAYOUTS = {}
RAW_FIELDS = {}
LANGUAGE_COLUMN_KEEP = 0


def read_registries(native):
    global LANGUAGE_COLUMN_KEEP
    table = json.loads(subprocess.run([os.path.join(native, 'layout_table')], stdout=subprocess.PIPE,
                                      check=True).stdout)
    for layout in table['layouts']:
        fields = layout['fields']
        LAYOUTS[layout['record_size']] = [(f['offset'], f['width'], f['code_page'])
                                          for f in fields if f['kind'] == 'code_page_text']
        RAW_FIELDS[layout['record_size']] = [(f['offset'], f['width']) for f in fields if f['kind'] == 'raw_text']
    LANGUAGE_COLUMN_KEEP = table['language_column_keep']

# The UTF-8 forms whose second byte Wine's decoder takes into the U+FFFD of
# the first: overlong, surrogate and out-of-range starts.
FEWER_REPLACEMENTS = re.compile(rb'\xE0[\x80-\x9F]|\xED[\xA0-\xBF]|\xF0[\x80-\x8F]|\xF4[\x90-\xBF]')


def round_trip_characters(native, size, code_page):
    """The characters of a code page, as its bytes, that the native tools
    dump and pack back into the same bytes, '|' left out: each candidate,
    one byte or a lead and a trail byte, goes through in a record of its own."""
    offset = next(o for o, _, cp in LAYOUTS[size] if cp == code_page)
    candidates = [bytes([b]) for b in range(1, 256) if b != ord('|')]
    candidates += [bytes([a, b]) for a in range(0x81, 0xFF) for b in range(0x40, 0xFF)]
    table = bytearray()
    for raw in candidates:
        record = bytearray(size)
        record[offset:offset + len(raw)] = raw
        table += record
    back = run([os.path.join(native, f'pack{size}')], run([os.path.join(native, f'dump{size}')], bytes(table)))
    return [raw for i, raw in enumerate(candidates) if back[i * size:(i + 1) * size] == table[i * size:(i + 1) * size]]


def raw_value(rng, width):
    length = width if rng.randrange(4) == 0 else rng.randrange(width + 1)
    return bytes(rng.choice(b'\r\n\x1a%') if rng.randrange(8) == 0 else rng.choice(range(1, 256)) for _ in range(length)).replace(b'|', b'!')


def tables_within_limits(native, size, count, seed):
    rng = random.Random(seed)
    pools = {cp: round_trip_characters(native, size, cp) for cp in (932, 949)}
    data = bytearray()
    for _ in range(count):
        record = bytearray(size)
        record[0] = rng.randrange(2)
        for offset, width, code_page in LAYOUTS[size]:
            target, text = rng.randrange(width), b''
            katakana = code_page == 932 and rng.randrange(4) == 0
            while len(text) < target:
                piece = bytes([rng.randrange(0xA1, 0xE0)]) if katakana else rng.choice(pools[code_page])
                if len(text) + len(piece) > width - 1:
                    break
                text += piece
            record[offset:offset + len(text)] = text
        for offset, width in RAW_FIELDS[size]:
            value = raw_value(rng, width)
            record[offset:offset + len(value)] = value
        data += record
    return bytes(data)


def tables_of_any_bytes(size, count, seed):
    rng = random.Random(seed)
    data = bytearray()
    for _ in range(count):
        data += bytes(rng.choice([0, 0x0A, 0x0D, 0x1A, 0x7C, rng.randrange(256)]) for _ in range(size))
    return bytes(data) + b'tail'


# Ill-formed UTF-8 that both decoders replace alike (with the backend's guard
# for the sequences cut by the NUL, such as F0 then 'A'), and the forms of
# which Wine's decoder counts fewer U+FFFD, taken more rarely.
ILL_FORMED = [b'\xE3\x81', b'\xF0\x9F\x98', b'\xC3', b'\xC0\x80', b'\xC1\xBF', b'\xF5\x80', b'\xF8\x88\x80\x80\x80',
              b'\xFE', b'\xFF', b'\x80', b'\xBF\xBF', b'\xF0A', b'\xF4A', b'\xE3A', b'\xF0\x9F', b'\xE3']
FEWER_REPLACEMENT_FORMS = [b'\xE0\x80\x80', b'\xE0\x9F\xBF', b'\xF0\x80\x80\x80', b'\xF0\x8F\xBF\xBF', b'\xED\xA0\x80',
                           b'\xED\xBF\xBF', b'\xF4\x90\x80\x80']
WELL_FORMED = ['見本', '견본', 'ｱｲｳ', 'abc', '①', '≒', '€', 'é', '\U0001F600', '￢', '∵', '\uFFFD', '\u00A0', '〜']


def garbage_column(rng):
    pieces = []
    for _ in range(rng.choice([0, 1, 2, 5, 20, 70])):
        kind = rng.randrange(10)
        if rng.randrange(200) == 0:
            pieces.append(rng.choice(FEWER_REPLACEMENT_FORMS))
        elif kind < 4:
            pieces.append(rng.choice(WELL_FORMED).encode('utf-8'))
        elif kind < 7:
            pieces.append(rng.choice(ILL_FORMED))
        elif kind < 8:
            pieces.append(rng.choice([b'\r', b'\n', b'\r\n', b'\x1a', b'\x00', b'|']))
        else:
            pieces.append(bytes(rng.randrange(256) for _ in range(rng.randrange(1, 4))))
    return b''.join(pieces)


def garbage_text(count, seed):
    rng = random.Random(seed)
    out = bytearray(b'\xEF\xBB\xBF' if rng.randrange(2) else b'')
    for _ in range(count):
        columns = [rng.choice([b'0', b'1', b'', b'7', b'10'])] + [garbage_column(rng) for _ in range(4)]
        out += b'|' + b'|'.join(columns) + b'|' + rng.choice([b'\r\n', b'\n', b'\r', b'', b'\r\n\r\n', b'junk\r\n'])
    return bytes(out)


def long_columns_text():
    """Lines whose language columns run past the bytes that pack keeps of
    them, so that the cut falls at every place inside a two-, three- and
    four-byte sequence, with raw columns longer than their fields."""
    out = bytearray(b'\xEF\xBB\xBF')
    for run in ('é', 'あ', 'ｱ', '견', '\U0001F600'):
        for shift in range(8):
            column = ('a' * shift + run * 200).encode('utf-8')
            out += b'|1|' + column + b'|' + column[:170] + b'|' + b'x' * 9 + b'|' + b'y' * 70 + b'|\r\n'
    return bytes(out)


def run(command, data, from_file=None):
    """The tool's output for `data` on a pipe, or from the file `from_file`
    that holds it."""
    return run_reporting(command, data, from_file)[0]


def run_reporting(command, data, from_file=None):
    """The tool's output, and the lines of its report (those that start with
    the tool's name: Wine may add lines of its own)."""
    if from_file is None:
        result = subprocess.run(command, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    else:
        with open(from_file, 'rb') as stdin:
            result = subprocess.run(command, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if result.returncode != 0:
        sys.exit(f'compare_tools: {" ".join(command)}: exit status {result.returncode}: {result.stderr.decode(errors="replace")}')
    tool = os.path.basename(command[-1]).split('.')[0].encode()
    report = [line for line in result.stderr.replace(b'\r\n', b'\n').split(b'\n') if line.startswith(tool + b': ')]
    return result.stdout, report


def report_in_file(command, data, file_name):
    """The bytes a tool writes to standard error when it is the file
    `file_name`, with `data` on standard input through a pipe."""
    with open(file_name, 'wb') as err:
        result = subprocess.run(command, input=data, stdout=subprocess.DEVNULL, stderr=err, check=False)
    if result.returncode != 0:
        sys.exit(f'compare_tools: {" ".join(command)}: exit status {result.returncode}')
    with open(file_name, 'rb') as err:
        return err.read()


def check_report_in_file(what, native_command, windows_command, data, work):
    """1 after printing why, else 0: the Windows tool's report, written to a
    file, must be the native tool's bytes (UTF-8 as it is, in lines that end
    in CR LF, as standard error is in text mode), and hold characters beyond
    ASCII for the check to mean something."""
    base = os.path.join(work, what.replace(' ', '-'))
    native = report_in_file(native_command, data, base + '-native.err')
    windows = report_in_file(windows_command, data, base + '-windows.err')
    if not any(byte >= 0x80 for byte in native):
        print(f'{what}: the report holds no character beyond ASCII to check', file=sys.stderr)
        return 1
    if windows != native.replace(b'\n', b'\r\n'):
        print(f'{what}: the report written to a file is not the native bytes (kept in {base}-*.err)', file=sys.stderr)
        return 1
    print(f'{what}: the report written to a file holds the native bytes ({len(windows)} bytes)')
    return 0


def report_difference(native, windows, words_may_differ):
    """What differs between two reports that may not, or None."""
    if native == windows:
        return None
    def named(report):
        return [line.split(b': ', 2)[1] for line in report[:-1]]
    if named(native) != named(windows):
        return 'the reports name other records'
    if native[-1:] != windows[-1:]:
        return 'the reports close with other counts'
    return None if words_may_differ else 'the reports word the same records otherwise'


def check_reports(what, native, windows, words_may_differ=False):
    """1 after printing the difference of the reports, else 0."""
    difference = report_difference(native, windows, words_may_differ)
    if difference is None:
        if native != windows:
            otherwise = sum(1 for a, b in zip(native, windows) if a != b)
            print(f'{what}: {otherwise} report lines worded otherwise, in explained records')
        return 0
    print(f'{what}: {difference}', file=sys.stderr)
    for line in [l for l in native if l not in windows][:5]:
        print('  native:  ' + line.decode(errors='replace'), file=sys.stderr)
    for line in [l for l in windows if l not in native][:5]:
        print('  windows: ' + line.decode(errors='replace'), file=sys.stderr)
    return 1


def text_records(text):
    """The columns of each record that pack reads from `text`: skip past a
    '|', then five columns each ended by '|' or by the end of the input."""
    records, position = [], 0
    while True:
        start = text.find(b'|', position)
        if start < 0:
            return records
        position, columns = start + 1, []
        for _ in range(5):
            end = text.find(b'|', position)
            if end < 0:
                columns.append(text[position:])
                records.append(columns)
                return records
            columns.append(text[position:end])
            position = end + 1
        records.append(columns)


def language_column(column):
    kept = column[:LANGUAGE_COLUMN_KEEP]
    return kept.split(b'\0', 1)[0]


def explain_pack(size, text, native, windows, portable):
    """Unexplained differences between pack outputs, as messages."""
    if len(native) != len(windows):
        return [f'output lengths differ: {len(native)} and {len(windows)} bytes'], 0
    problems, explained = [], 0
    columns = text_records(text)
    for index in range(len(native) // size):
        at = slice(index * size, (index + 1) * size)
        if native[at] == windows[at]:
            continue
        where = f'record {index}'
        differing = [i for i, (offset, width, _) in enumerate(LAYOUTS[size])
                     if native[at][offset:offset + width] != windows[at][offset:offset + width]]
        outside = bytearray(native[at])
        inside = bytearray(windows[at])
        for offset, width, _ in LAYOUTS[size]:
            outside[offset:offset + width] = inside[offset:offset + width] = bytes(width)
        if outside != inside:
            problems.append(f'{where}: bytes outside the language fields differ')
        elif portable[at] != native[at]:
            problems.append(f'{where}: also differs on the portable tables')
        elif index >= len(columns) or not all(
                FEWER_REPLACEMENTS.search(language_column(columns[index][1 + i])) for i in differing):
            problems.append(f'{where}: its language column holds no form of a known difference')
        else:
            explained += 1
            continue
        problems[-1] += f'\n    native  {native[at].hex(" ")}\n    windows {windows[at].hex(" ")}'
    return problems, explained


def refused_texts(size):
    """Texts that start with the byte-order mark of UTF-16 or UTF-32: pack
    refuses them, writing no record, with status 1."""
    words = {932: '見本', 949: '견본'}
    line = '|1|' + '|'.join(words[code_page] for _, _, code_page in LAYOUTS[size]) + '|A01|Z99-abc|\r\n'
    return {encoding: line.encode(encoding) for encoding in ('utf-16', 'utf-16-be', 'utf-32')}


def check_refusals(native, windows, wine, size):
    """The number of refused texts on which the Windows tool does not do what
    the native one does: status 1, nothing on standard output, the same
    report."""
    failures = 0
    for encoding, text in refused_texts(size).items():
        if encoding == 'utf-16-be':
            text = b'\xfe\xff' + text
        runs = []
        for command in ([os.path.join(native, f'pack{size}')], [wine, os.path.join(windows, f'pack{size}.exe')]):
            result = subprocess.run(command, input=text, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
            tool = os.path.basename(command[-1]).split('.')[0].encode()
            report = [l for l in result.stderr.replace(b'\r\n', b'\n').split(b'\n') if l.startswith(tool + b': ')]
            runs.append((result.returncode, result.stdout, report))
        if runs[0] != runs[1] or runs[0][0] != 1 or runs[0][1] != b'' or len(runs[0][2]) != 1:
            failures += 1
            print(f'pack{size} on {encoding}: the refusal differs: native {runs[0]}, windows {runs[1]}', file=sys.stderr)
    return failures


def losses_in(report):
    """The lines of a report that name a loss: not a note (a value's CR CR
    LF, say, is noted, and comes back), nor the closing line that says every
    record reads back."""
    every_record_back = (b' records read back exactly', b' record reads back exactly')
    return [line for line in report
            if b': note: ' not in line and not any(words in line for words in every_record_back)]


def main(argv):
    if len(argv) not in (4, 5):
        sys.exit(__doc__)
    native, windows, portable, wine = argv[:4]
    work = argv[4] if len(argv) == 5 else tempfile.mkdtemp()
    read_registries(native)
    sizes = sorted(LAYOUTS)
    failures, explained_total, compared, reported = 0, 0, 0, 0
    for size in sizes:
        tables = {
            'sample': open(os.path.join(ROOT, 'examples', f'sample{size}.bin'), 'rb').read(),
            'within-limits': tables_within_limits(native, size, 3000, 20261222 + size),
            'any-bytes': tables_of_any_bytes(size, 3000, 1 + size),
        }
        texts = {'garbage': garbage_text(4000, 7 + size), 'long columns': long_columns_text()}
        for name, table in tables.items():
            # Records from a file, text through a pipe: both kinds of input.
            table_file = os.path.join(work, f'{name}{size}.bin')
            with open(table_file, 'wb') as out:
                out.write(table)
            dumped, dump_report = run_reporting([os.path.join(native, f'dump{size}')], table, table_file)
            if name == 'within-limits' and run([os.path.join(native, f'pack{size}')], dumped) != table:
                sys.exit(f'compare_tools: the native tools do not bring back the table {name}{size}')
            windows_dumped, windows_dump_report = run_reporting(
                [wine, os.path.join(windows, f'dump{size}.exe')], table, table_file)
            compared += 1
            if dumped != windows_dumped:
                failures += 1
                print(f'dump{size} on {name}: the Windows tool writes other text', file=sys.stderr)
            if name == 'within-limits' and losses_in(dump_report):
                failures += 1
                print(f'dump{size} on {name}: records within the limits are reported', file=sys.stderr)
            failures += check_reports(f'dump{size} on {name}', dump_report, windows_dump_report)
            if name == 'any-bytes' and size == sizes[0]:  # another layout's reports ASCII only
                failures += check_report_in_file(f'dump{size} on {name}', [os.path.join(native, f'dump{size}')],
                                                 [wine, os.path.join(windows, f'dump{size}.exe')], table, work)
            reported += len(dump_report)
            texts[f'dump of {name}'] = dumped
        for name, text in texts.items():
            packed, pack_report = run_reporting([os.path.join(native, f'pack{size}')], text)
            windows_packed, windows_pack_report = run_reporting([wine, os.path.join(windows, f'pack{size}.exe')], text)
            compared += 1
            reported += len(pack_report)
            if name == 'long columns':
                failures += check_report_in_file(f'pack{size} on {name}', [os.path.join(native, f'pack{size}')],
                                                 [wine, os.path.join(windows, f'pack{size}.exe')], text, work)
            if packed == windows_packed:
                failures += check_reports(f'pack{size} on {name}', pack_report, windows_pack_report)
                continue
            portable_packed = run([wine, os.path.join(portable, f'pack{size}.exe')], text)
            problems, explained = explain_pack(size, text, packed, windows_packed, portable_packed)
            explained_total += explained
            if explained:
                print(f'pack{size} on {name}: {explained} records differ by fewer-replacements (explained)')
            failures += check_reports(f'pack{size} on {name}', pack_report, windows_pack_report,
                                      words_may_differ=not problems)
            if problems:
                failures += 1
                with open(os.path.join(work, f'pack{size}-{name.replace(" ", "-")}.txt'), 'wb') as kept:
                    kept.write(text)
                print(f'pack{size} on {name}: {len(problems)} unexplained differences', file=sys.stderr)
                for problem in problems[:10]:
                    print('  ' + problem, file=sys.stderr)
    for size in sizes:
        failures += check_refusals(native, windows, wine, size)
        compared += len(refused_texts(size))
    print(f'compare_tools: {compared} runs compared, {reported} report lines compared, '
          f'{explained_total} records explained, {failures} runs failed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
