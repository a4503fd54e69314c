#!/usr/bin/env python3
"""Checks that docs/api.md has an entry for every public name: each class and
alias outside namespace detail in the public headers, each public member of
those classes (a class's members include those of a base in detail), each
macro the headers define, and each CMake option and cache variable of the
project. An entry is the name in backticks, members as Class::member.

    api_reference_test.py SOURCE_DIR [--headers H...] [--expect-missing NAME...]

--headers checks those headers instead of membership/*.hpp (with --expect-
missing, for the check's own test: it must then report exactly those names).
"""

import argparse
import glob
import os
import re
import sys


def strip(text):
    """Comments and string literals removed, line breaks kept."""
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'"(\\.|[^"\\\n])*"', '""', text)


def matching(text, start):
    """The index just past the brace that closes the one at text[start]."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
    raise ValueError("unbalanced braces")


CLASS = re.compile(r"\b(class|struct)\s+(\w+)\s*(?:final\s*)?(?::\s*([^{;]*))?\{")


def classes(text):
    """(name, kind, bases, body) of each class defined in text, nested ones
    included."""
    found = []
    for match in CLASS.finditer(text):
        start = match.end() - 1
        body = text[start + 1:matching(text, start) - 1]
        found.append((match.group(2), match.group(1), match.group(3) or "", body))
    return found


def flatten(body):
    """The class body with every nested brace block replaced by ;."""
    out, i = [], 0
    while i < len(body):
        if body[i] == "{":
            i = matching(body, i)
            out.append(";")
        else:
            out.append(body[i])
            i += 1
    return "".join(out)


DECLARED = re.compile(r"(operator\s*(?:\[\]|\(\)|[^\s(]+)|~?\w+)\s*\(")


def public_members(name, kind, body):
    members = set()
    access = "public" if kind == "struct" else "private"
    for part in re.split(r"(;|\b(?:public|private|protected)\s*:)", flatten(body)):
        label = re.match(r"(public|private|protected)\s*:", part or "")
        if label:
            access = label.group(1)
            continue
        declaration = " ".join((part or "").split())
        if access != "public" or not declaration or declaration == ";":
            continue
        if re.match(r"(static_assert|friend)\b", declaration):
            continue
        declaration = re.sub(r"^template\s*<.*?>\s*(?=[\w\[~])", "", declaration)
        alias = re.match(r"using\s+(\w+)\s*=", declaration)
        if alias:
            members.add(alias.group(1))
            continue
        declaration = re.sub(r"\s*:\s*\w+\(.*", "(", declaration)  # a constructor's initializers
        call = DECLARED.search(re.sub(r"<[^()]*?>", "", declaration))
        if call:
            members.add(call.group(1).replace(" ", ""))
            continue
        data = re.search(r"(\w+)\s*(=.*)?$", declaration)
        if data:
            members.add(data.group(1))
    return members


def remove_detail(text):
    """text without the bodies of namespace detail."""
    while True:
        match = re.search(r"\bnamespace\s+detail\s*\{", text)
        if not match:
            return text
        end = matching(text, match.end() - 1)
        text = text[:match.start()] + text[end:]


def public_names(headers, detail_headers):
    names = set()
    detail_classes = {}
    for header in detail_headers + headers:
        text = strip(open(header, encoding="utf-8").read())
        for match in re.finditer(r"\bnamespace\s+detail\s*\{", text):
            block = text[match.end() - 1:matching(text, match.end() - 1)]
            for name, kind, _, body in classes(block):
                detail_classes[name] = public_members(name, kind, body)
    for header in headers:
        text = remove_detail(strip(open(header, encoding="utf-8").read()))
        for name, kind, bases, body in classes(text):
            names.add(name)
            members = public_members(name, kind, body)
            for base in re.findall(r"detail::(\w+)", bases):
                members |= detail_classes.get(base, set())
            names |= {f"{name}::{member}" for member in members}
        # Aliases at namespace scope (within the classes' bodies they are members).
        outside = text
        for _, _, _, body in classes(text):
            outside = outside.replace(body, "")
        names |= set(re.findall(r"\busing\s+(\w+)\s*=", outside))
    return names


def macros(paths):
    found = set()
    for path in paths:
        found |= set(re.findall(r"^\s*#\s*define\s+(ATTACK_BOOST_\w+)",
                                open(path, encoding="utf-8").read(), re.M))
    return found


def cmake_names(source):
    paths = [os.path.join(source, "CMakeLists.txt")]
    paths += glob.glob(os.path.join(source, "cmake", "*.cmake"))
    paths += glob.glob(os.path.join(source, "*", "CMakeLists.txt"))
    found = set()
    for path in paths:
        text = open(path, encoding="utf-8").read()
        found |= set(re.findall(r"\boption\((ATTACK_BOOST_\w+)", text))
        found |= set(re.findall(r"\bset\((ATTACK_BOOST_\w+)[^)]*\bCACHE\b", text))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("--headers", nargs="*")
    parser.add_argument("--expect-missing", nargs="*", default=[])
    args = parser.parse_args()
    source = args.source
    detail = sorted(glob.glob(os.path.join(source, "membership", "detail", "**", "*.hpp"),
                              recursive=True))
    if args.headers:
        headers = args.headers
        names = public_names(headers, detail) | macros(headers)
    else:
        headers = sorted(glob.glob(os.path.join(source, "membership", "*.hpp")))
        names = public_names(headers, detail) | macros(headers + detail) | cmake_names(source)
    reference = open(os.path.join(source, "docs", "api.md"), encoding="utf-8").read()
    missing = sorted(n for n in names
                     if not re.search("`" + re.escape(n) + r"(?=[`(<\s\[])", reference))
    if args.headers:
        if missing != sorted(args.expect_missing):
            print(f"expected {sorted(args.expect_missing)} missing, found {missing}")
            return 1
        return 0
    print(f"docs/api.md: {len(names) - len(missing)} of the {len(names)} public names have an entry")
    for name in missing:
        print(f"  no entry for {name}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
