"""Runs pytest on the test files given, for ctest: status 77 (which ctest
counts as skipped, and says so) when this interpreter lacks pytest or
Hypothesis, so that a machine without them shows the tests as not run
instead of failed."""

import importlib.util
import sys

SKIPPED = 77

missing = [name for name in ("pytest", "hypothesis") if importlib.util.find_spec(name) is None]
if missing:
    print(f"{sys.executable} cannot import {' and '.join(missing)}: the tests of the module bitext are not run "
          f"(Debian: apt-get install python3-pytest python3-hypothesis, and configure with "
          f"-DPython3_EXECUTABLE=/usr/bin/python3 where another Python 3 comes first on the PATH)")
    sys.exit(SKIPPED)

import pytest  # noqa: E402

sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", *sys.argv[1:]]))
