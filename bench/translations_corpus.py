#!/usr/bin/env python3
"""The translations corpus of the benchmark: tables of real translations.

    bench/translations_corpus.py --bin BUILD [--generated] SIZE RECORDS TABLE TEXT
    bench/translations_corpus.py --bin BUILD [--generated] --shape

The entries are the Japanese and Korean translations of the same message
in the message catalogs installed on the machine: for each domain with a
catalog in both /usr/share/locale/ja/LC_MESSAGES and
/usr/share/locale/ko/LC_MESSAGES, each original string that both
translate. The catalogs are read here (the .mo format: a magic number, the
count of strings, and the offsets of the tables of original strings and of
their translations). A message's context (the part before \\x04) is
dropped, a plural entry gives its first form, and control characters other
than LF are taken out; an entry with a '|' in any of its texts, or with an
empty translation, is left out, and an entry equal to one already taken
(the same message and texts in another domain) too. short_text is the
message's first ASCII letters, up to four, and long_text the message cut to
its field, at a character's end. The flag is set in seven entries in ten.

The catalogs are read in the order of their names and their strings in
order, then the entries are shuffled from a fixed seed, so the table is the
same on a given machine; a table of N records takes the entries in turn,
again from the first when they run out. Where the catalogs give fewer than
2,000 entries (or with --generated), the entries are generated, from the
same seed, with the shape of a larger set of catalogs (generated_entries).

The records are what the build's pack tool (BUILD/packSIZE) writes for the
interchange text of the entries, so a text too long for its field keeps the
longest run of whole characters that fits, as a real pack leaves it, and a
character without a code is written as pack writes it. The tables written
dump and pack back to themselves; they are not exact the way the other
corpora are: a peer that cuts a text elsewhere, or writes another
substitute, writes other records, so the benchmark does not compare the
peers' output with the tools' on them.

--shape prints the corpus's shape: the mean length of its texts, the share
of entries with a text too long for its field in each layout, and the
shares of texts with a line break and with a character without a code.
Lengths in the code pages are those of Python's codecs cp932 and cp949,
which follow the Windows tables; a character has a code where it goes into
the code page and comes back unchanged.
"""

import argparse
import json
import os
import random
import re
import statistics
import struct
import subprocess
import sys

CATALOGS = "/usr/share/locale"
# Fewer entries from the catalogs than this, and the corpus is generated.
MIN_CATALOG_ENTRIES = 2000
GENERATED_ENTRIES = 32768
SEED = 0x62697465787431
MO_MAGIC = 0x950412DE
FLAG_SHARE = 0.7
SHORT_LETTERS = 4
PYTHON_CODECS = {932: "cp932", 949: "cp949"}
# Control characters other than LF.
CONTROLS = re.compile("[\x00-\x09\x0b-\x1f\x7f-\x9f]")


def fail(what, reason):
    print(f"translations_corpus: {what}: {reason}", file=sys.stderr)
    sys.exit(2)


class Entry:
    def __init__(self, message, ja_text, ko_text):
        self.message = message
        self.ja_text = ja_text
        self.ko_text = ko_text
        self.flag = 0

    def key(self):
        return (self.message, self.ja_text, self.ko_text)


class Corpus:
    def __init__(self, entries, source):
        self.entries = entries
        self.source = source


# The catalogs.

def catalog_charset(header):
    found = re.search(rb"charset=([-\w]+)", header)
    return found.group(1).decode("ascii") if found else "utf-8"


def read_catalog(path):
    """The strings of a compiled message catalog (.mo): each original string,
    as its bytes, mapped to its translation, decoded as the catalog's header
    says; {} for a file that is no catalog."""
    with open(path, "rb") as catalog:
        data = catalog.read()
    try:
        order = "<" if struct.unpack_from("<I", data)[0] == MO_MAGIC else ">"
        if struct.unpack_from(order + "I", data)[0] != MO_MAGIC:
            return {}
        count, originals, translations = struct.unpack_from(order + "3I", data, 8)
        raw = {}
        for i in range(count):
            length, offset = struct.unpack_from(order + "2I", data, originals + 8 * i)
            original = data[offset:offset + length]
            length, offset = struct.unpack_from(order + "2I", data, translations + 8 * i)
            raw[original] = data[offset:offset + length]
    except struct.error:
        return {}
    charset = catalog_charset(raw.get(b"", b""))
    strings = {}
    for original, translation in raw.items():
        try:
            strings[original] = translation.decode(charset)
        except (UnicodeDecodeError, LookupError):
            continue
    return strings


def clean(text):
    return CONTROLS.sub("", text)


def catalog_entry(original, ja_translation, ko_translation):
    """The entry of one original string, or None where it is left out."""
    if not original:
        return None  # the catalog's header
    try:
        message = original.split(b"\0")[0].decode("utf-8")
    except UnicodeDecodeError:
        return None
    message = clean(message.split("\x04")[-1])
    ja_text = clean(ja_translation.split("\0")[0])
    ko_text = clean(ko_translation.split("\0")[0])
    if not ja_text or not ko_text or "|" in message + ja_text + ko_text:
        return None
    return Entry(message, ja_text, ko_text)


def catalog_entries(root):
    """The entries of the catalogs under `root`, and the number of domains."""
    folders = [os.path.join(root, language, "LC_MESSAGES") for language in ("ja", "ko")]
    names = []
    if all(os.path.isdir(folder) for folder in folders):
        names = sorted(set(os.listdir(folders[0])) & set(os.listdir(folders[1])))
    names = [name for name in names if name.endswith(".mo")]
    entries = []
    seen = set()
    for name in names:
        ja_strings = read_catalog(os.path.join(folders[0], name))
        ko_strings = read_catalog(os.path.join(folders[1], name))
        for original in sorted(ja_strings.keys() & ko_strings.keys()):
            entry = catalog_entry(original, ja_strings[original], ko_strings[original])
            if entry is not None and entry.key() not in seen:
                seen.add(entry.key())
                entries.append(entry)
    return entries, len(names)


# The generated corpus: messages of a few English words, their Japanese of
# kanji, kana and ASCII, their Korean of Hangul words, of about 51 bytes of
# UTF-8 in the Japanese texts and 44 in the Korean ones on average, with
# 45% of the entries too long for the 110-byte layout's language fields and
# 24% for the 170-byte one's, line breaks in 9% of the texts, a %s or %d in
# a quarter of the messages, and a character without a code in 0.3% of the
# texts.

ENGLISH_WORDS = ("file", "cannot", "open", "read", "write", "directory", "option", "invalid", "value",
                 "not", "found", "the", "of", "to", "for", "is", "error", "warning", "failed", "user",
                 "password", "server", "connection", "name", "list", "set", "use", "memory", "argument",
                 "missing", "unknown", "command", "line", "input", "output", "format", "version",
                 "display", "help", "and", "exit", "table", "column", "index", "database", "create")
KANJI = ("日本人年大中上下出入名前後今時分文字行列表示使用指定無効値見開読書込作成削除変更確認"
         "設定情報接続失敗成功警告入力出力形式版番号一覧実行終了管理者権限必要場合以外対象")
HIRAGANA = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
PARTICLES = ("を", "に", "は", "が", "で", "の", "と", "から", "ません", "ます", "できません", "します")
KATAKANA = "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン"
ASCII_TOKENS = ("%s", "%d", "UTF-8", "--help", "ID", "URL", "0", "1", "PID", "SQL")
# Characters that neither code page has.
NO_CODE = ("—", "©", "é", "✓", "•")
SPECIFIERS = ("%s", "%d")
PHRASES_MEAN = 4.3


def ks_syllables():
    """The Hangul syllables of KS X 1001, those of the 949 codes B0A1 to C8FE."""
    return [bytes((lead, trail)).decode("cp949") for lead in range(0xB0, 0xC9) for trail in range(0xA1, 0xFF)]


def japanese_phrase(rng):
    choice = rng.random()
    if choice < 0.55:
        stem = "".join(rng.choice(KANJI) for _ in range(rng.randint(1, 3)))
        return stem + rng.choice(PARTICLES)
    if choice < 0.75:
        word = "".join(rng.choice(KATAKANA) for _ in range(rng.randint(2, 5)))
        return word + ("ー" if rng.random() < 0.3 else "") + rng.choice(PARTICLES)
    if choice < 0.9:
        return "".join(rng.choice(HIRAGANA) for _ in range(rng.randint(1, 3)))
    return " " + rng.choice(ASCII_TOKENS) + " "


def korean_word(rng, syllables):
    if rng.random() < 0.08:
        return rng.choice(ASCII_TOKENS)
    return "".join(rng.choice(syllables) for _ in range(rng.randint(1, 4)))


def english_message(rng, words):
    message = " ".join(rng.choice(ENGLISH_WORDS) for _ in range(words))
    return message[0].upper() + message[1:]


def with_break(text, rng):
    """The text with an LF at a space or at its end."""
    spaces = [i for i, character in enumerate(text) if character == " "]
    if spaces and rng.random() < 0.6:
        at = rng.choice(spaces)
        return text[:at] + "\n" + text[at + 1:]
    return text + "\n"


def generated_entry(rng, syllables):
    # The phrases of the entry: as many short texts as long ones, and a long
    # tail, which gives the lengths above.
    size = max(1, round(rng.expovariate(1 / PHRASES_MEAN)))
    message = english_message(rng, 2 * size)
    ja_text = "".join(japanese_phrase(rng) for _ in range(size)).strip()
    ko_text = " ".join(korean_word(rng, syllables) for _ in range(size + 1))
    if rng.random() < 0.25:
        specifier = rng.choice(SPECIFIERS)
        message = f"{message} {specifier}"
        ja_text = f"{specifier} {ja_text}"
        ko_text = f"{specifier} {ko_text}"
    ja_text += "。" if rng.random() < 0.5 else ""
    ko_text += "." if rng.random() < 0.5 else ""
    if rng.random() < 0.09:
        message, ja_text, ko_text = (with_break(text, rng) for text in (message, ja_text, ko_text))
    if rng.random() < 0.003:
        ja_text += rng.choice(NO_CODE)
    if rng.random() < 0.003:
        ko_text += rng.choice(NO_CODE)
    return Entry(message, ja_text, ko_text)


def generated_entries(count, rng):
    syllables = ks_syllables()
    return [generated_entry(rng, syllables) for _ in range(count)]


def load_corpus(generated=False, root=CATALOGS):
    """The corpus: the catalogs' entries, or generated ones where they are
    too few; shuffled, with their flags, from the fixed seed."""
    rng = random.Random(SEED)
    entries, domains = ([], 0) if generated else catalog_entries(root)
    if len(entries) >= MIN_CATALOG_ENTRIES:
        source = f"{len(entries)} entries from the catalogs of {domains} domains in {root}"
    else:
        reason = "as asked" if generated else (
            f"the catalogs in {root} give {len(entries)} entries, fewer than {MIN_CATALOG_ENTRIES}")
        entries = generated_entries(GENERATED_ENTRIES, rng)
        source = f"{len(entries)} generated entries ({reason})"
    rng.shuffle(entries)
    for entry in entries:
        entry.flag = 1 if rng.random() < FLAG_SHARE else 0
    return Corpus(entries, source)


# The tables.

def build_layouts(binaries):
    """The build's layouts by size, as its layout_table prints them."""
    program = os.path.join(binaries, "layout_table")
    if not os.access(program, os.X_OK):
        fail(program, "not built")
    printed = subprocess.run([program], stdout=subprocess.PIPE, check=True, text=True).stdout
    return {str(layout["record_size"]): layout["fields"] for layout in json.loads(printed)["layouts"]}


def cut_utf8(text, size):
    """The longest run of whole characters of `text` in at most `size` bytes
    of UTF-8."""
    data = text.encode("utf-8")
    if len(data) <= size:
        return text
    while size > 0 and (data[size] & 0xC0) == 0x80:
        size -= 1
    return data[:size].decode("utf-8")


def short_text(message):
    return "".join(character for character in message if character.isascii() and character.isalpha())[:SHORT_LETTERS]


def interchange_line(entry, fields):
    """The line of the interchange text for `entry` in a layout of `fields`."""
    values = []
    for field in fields:
        name = field["name"]
        if name == "flag":
            value = "1" if entry.flag else "0"
        elif name == "ja_text":
            value = entry.ja_text
        elif name == "ko_text":
            value = entry.ko_text
        elif name == "short_text":
            value = short_text(entry.message)
        else:
            value = cut_utf8(entry.message, field["width"])
        values.append(value.replace("\n", "\r\n"))
    return ("|" + "|".join(values) + "|\r\n").encode("utf-8")


def write_text(fields, records, path, corpus):
    """Writes the interchange text of `records` entries, taken in turn, in a
    layout of `fields` to `path`."""
    lines = [interchange_line(entry, fields) for entry in corpus.entries]
    turn = b"".join(lines)
    with open(path, "wb") as text:
        text.write(b"\xEF\xBB\xBF")
        for _ in range(records // len(lines)):
            text.write(turn)
        text.write(b"".join(lines[:records % len(lines)]))


def write_table(binaries, size, records, path, corpus, text_path):
    """Writes a table of `records` records of layout `size` to `path`: the
    entries' interchange text, written to `text_path`, through the build's
    pack tool."""
    fields = build_layouts(binaries).get(str(size))
    if fields is None:
        fail(str(size), "not a layout of the build")
    pack = os.path.join(binaries, f"pack{size}")
    if not os.access(pack, os.X_OK):
        fail(pack, "not built")
    write_text(fields, records, text_path, corpus)
    with open(text_path, "rb") as text, open(path, "wb") as table:
        # pack reports each text it cuts or cannot convert: that is the
        # corpus, not news.
        result = subprocess.run([pack], stdin=text, stdout=table, stderr=subprocess.DEVNULL)
    if result.returncode != 0:
        fail(pack, f"exit status {result.returncode}")


# The shape.

def code_page_length(text, code_page):
    return len(text.encode(PYTHON_CODECS[code_page], errors="replace"))


def has_code(text, code_page):
    codec = PYTHON_CODECS[code_page]
    try:
        return text.encode(codec).decode(codec) == text
    except UnicodeError:
        return False


def language_fields(fields):
    return [field for field in fields if field["kind"] == "code_page_text"]


def too_long(entry, fields):
    return any(code_page_length(getattr(entry, field["name"]), field["code_page"]) > field["width"] - 1
               for field in language_fields(fields))


def shape(corpus, layouts):
    """The corpus's shape, as lines of text."""
    entries = corpus.entries
    code_pages = {field["name"]: field["code_page"] for field in language_fields(next(iter(layouts.values())))}
    texts = [(getattr(entry, name), code_page) for entry in entries for name, code_page in code_pages.items()]
    lines = [f"source: {corpus.source}"]
    lines.append(f"mean length: {statistics.mean(len(entry.ja_text.encode()) for entry in entries):.1f} bytes "
                 f"of UTF-8 (ja_text), {statistics.mean(len(entry.ko_text.encode()) for entry in entries):.1f} "
                 f"(ko_text)")
    for size, fields in layouts.items():
        share = sum(too_long(entry, fields) for entry in entries) / len(entries)
        lines.append(f"layout {size}: {100 * share:.1f}% of the entries hold a language text too long for its field")
    breaks = sum("\n" in text for text, _ in texts) / len(texts)
    entries_with_breaks = sum(any("\n" in value for value in entry.key()) for entry in entries) / len(entries)
    lines.append(f"line breaks: in {100 * breaks:.1f}% of the language texts; "
                 f"{100 * entries_with_breaks:.1f}% of the entries hold one in some text")
    no_code = sum(not has_code(text, code_page) for text, code_page in texts) / len(texts)
    lines.append(f"a character without a code: in {100 * no_code:.2f}% of the language texts")
    specifiers = sum(re.search("%[sd]", entry.message) is not None for entry in entries) / len(entries)
    lines.append(f"%s or %d: in {100 * specifiers:.1f}% of the messages")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True, help="the CMake build folder with the tools")
    parser.add_argument("--generated", action="store_true", help="generate the entries, whatever is installed")
    parser.add_argument("--shape", action="store_true", help="print the corpus's shape")
    parser.add_argument("table", nargs="*", help="SIZE RECORDS TABLE TEXT")
    options = parser.parse_args()
    binaries = os.path.abspath(options.bin)
    corpus = load_corpus(options.generated)
    if options.shape and not options.table:
        print("\n".join(shape(corpus, build_layouts(binaries))))
        return 0
    if len(options.table) != 4 or not options.table[1].isdigit() or int(options.table[1]) < 1:
        parser.error("give SIZE RECORDS TABLE TEXT, or --shape")
    size, records, path, text_path = options.table
    write_table(binaries, size, int(records), path, corpus, text_path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
