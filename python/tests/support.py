"""What the tests of the module bitext share: the build's tools, run as
programs, and the layouts as the build's layout_table prints them (the
registry itself, not the module's reading of it)."""

import json
import os
import pathlib
import subprocess
import tempfile

import pytest

BYTE_ORDER_MARK = b"\xef\xbb\xbf"


def from_environment(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run the tests through ctest, which sets it (python/CMakeLists.txt)",
                    pytrace=False)
    return value


def tool_path(name):
    return pathlib.Path(from_environment("BITEXT_TOOL_FOLDER")) / name


def run_tool(name, stdin, *arguments):
    """The tool's run on `stdin` (bytes), read from a file: a
    CompletedProcess of bytes. A tool that reads a file knows the input's
    size before its first record, as a run over bytes in memory does (it
    notes a table of another layout first, and leaves out the lines that the
    note stands for); through a pipe it learns it only at the end."""
    with tempfile.TemporaryFile() as input_file:
        input_file.write(stdin)
        input_file.seek(0)
        return subprocess.run([str(tool_path(name)), *arguments], stdin=input_file, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, check=False, timeout=120)


def stderr_lines(run):
    """The lines the tool wrote to standard error, without their line ends,
    as the report's messages hold them."""
    return run.stderr.decode("utf-8", "surrogateescape").splitlines()


def examples_folder():
    return pathlib.Path(from_environment("BITEXT_EXAMPLES"))


_layouts = None


def build_layouts():
    """{record size: [field, ...]} as layout_table prints them, each field a
    dict with name, offset, width, kind and code_page (0 for none)."""
    global _layouts
    if _layouts is None:
        printed = subprocess.run([from_environment("BITEXT_LAYOUT_TABLE")], stdout=subprocess.PIPE, check=True,
                                 timeout=60).stdout
        _layouts = json.loads(printed)
    return {layout["record_size"]: layout["fields"] for layout in _layouts["layouts"]}


def build_code_pages():
    build_layouts()
    return list(_layouts["code_pages"])


def language_fields():
    """(record size, field) for each language field of each layout."""
    return [(size, field) for size, fields in build_layouts().items() for field in fields
            if field["kind"] == "code_page_text"]


def record_with(size, values):
    """A record of `size` bytes, each field of `values` ({name: bytes})
    at its offset, zero elsewhere (the flag too)."""
    record = bytearray(size)
    for field in build_layouts()[size]:
        value = values.get(field["name"], b"")
        assert len(value) <= field["width"]
        record[field["offset"]:field["offset"] + len(value)] = value
    return bytes(record)


def field_of(record, field):
    return record[field["offset"]:field["offset"] + field["width"]]


def line_with(size, values, flag="0"):
    """The interchange line of a layout whose columns hold `values`
    ({name: str}), the others empty, with its CR LF."""
    columns = [flag if field["name"] == "flag" else values.get(field["name"], "")
               for field in build_layouts()[size]]
    return "|" + "|".join(columns) + "|\r\n"
