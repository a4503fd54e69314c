#!/usr/bin/env python3
"""Checks that every figure README.md, docs/api.md and docs/limits.md quote is in
docs/report.md, the one report that tools/run-bench writes, so that no page
carries a figure of its own that no run reproduces.

    doc_figures_test.py SOURCE_DIR [--expect-missing FIGURE ...]

With --expect-missing (the check's own test, on tests/doc_figures_fixture),
passes when exactly those figures are missing.

A figure is a number with a decimal point (3.4, 0.18, 1,204.5), in prose or a
table; not one in code (fenced blocks, `spans`), and not a version: three
parts (1.9.0), or after "release", "releases", "version", "Wine", "g++",
"clang++", "Boost" or "CMake". Each must occur in the report as it is
written, as a whole number, not inside a longer one.
"""

import os
import re
import sys

FIGURE = re.compile(r"(?<![\w.,])\d[\d,]*\.\d+(?![\w.]*\d)")
VERSION_BEFORE = re.compile(
    r"(release|releases|version|Wine|g\+\+|clang\+\+|Boost|CMake|and|or|to)\s+$", re.I)


def prose(text):
    """The text without fenced code blocks, inline code and link targets."""
    text = re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)
    text = re.sub(r"`[^`]*`", "", text)
    return re.sub(r"\]\([^)]*\)", "]", text)


def figures(text):
    found = []
    for match in FIGURE.finditer(prose(text)):
        token = match.group(0)
        before = match.string[max(0, match.start() - 12):match.start()]
        after = match.string[match.end():match.end() + 2]
        if after.startswith(".") and after[1:2].isdigit():
            continue  # 1.9.0
        if VERSION_BEFORE.search(before) and re.fullmatch(r"\d+\.\d+", token) and \
                re.search(r"(release|releases|version|Wine|g\+\+|clang\+\+|Boost|CMake)",
                          match.string[max(0, match.start() - 40):match.start()], re.I):
            continue  # release 1.7, releases 1.1 and 1.0
        found.append(token)
    return found


def main():
    source = sys.argv[1]
    expected = sys.argv[3:] if sys.argv[2:3] == ["--expect-missing"] else None
    with open(os.path.join(source, "docs", "report.md"), encoding="utf-8") as f:
        report = f.read()
    quoted_in_report = set(FIGURE.findall(report))
    missing = []
    for page in ("README.md", os.path.join("docs", "api.md"), os.path.join("docs", "limits.md")):
        with open(os.path.join(source, page), encoding="utf-8") as f:
            for figure in figures(f.read()):
                if figure not in quoted_in_report:
                    missing.append(f"{page}: {figure}")
    if expected is not None:
        found = sorted(m.split(": ", 1)[1] for m in missing)
        print(f"missing: {found}, expected: {sorted(expected)}")
        return 0 if found == sorted(expected) else 1
    if missing:
        print("figures that docs/report.md does not hold (rerun tools/run-bench "
              "--refresh-docs, or quote the report's):\n  " + "\n  ".join(missing))
        return 1
    print("every figure of README.md, docs/api.md and docs/limits.md is in docs/report.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
