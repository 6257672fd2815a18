#!/usr/bin/env python3
"""Lists the longest functions of C++ sources, from signature to closing brace.

    tools/function_sizes.py [--top N] [--at-least LINES] [PATH ...]   (default: src/)

A function is a brace block whose opening follows a parameter list (`) {`, `) const {`,
`) override {`, a constructor's initialiser list ...); its first line is the line where
its signature starts. Nested blocks and lambdas count toward the function around them.
Comments, strings and character literals are skipped. It reports only; it fails nothing.
"""

import argparse
import pathlib
import re
import sys

CONTROL = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype",
           "alignof", "noexcept", "requires", "static_assert", "do", "else"}


def strip(text):
    """The text with comments, strings and character literals blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(" ")  # a digit separator, 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def functions(path):
    text = strip(path.read_text(encoding="utf-8", errors="replace"))
    stack = []  # for each open brace: (offset, start line or None)
    line_of = [0] * (len(text) + 1)
    line = 1
    for k, ch in enumerate(text):
        line_of[k] = line
        if ch == "\n":
            line += 1
    found = []
    for k, ch in enumerate(text):
        if ch == "{":
            start = None
            if not any(s is not None for _, s, _ in stack):
                start, name = signature(text, k)
                if start is not None:
                    stack.append((k, line_of[start], name))
                    continue
            stack.append((k, None, None))
        elif ch == "}" and stack:
            _, start, name = stack.pop()
            if start is not None:
                found.append((line_of[k] - start + 1, name, path, start))
    return found


def signature(text, brace):
    """(offset of the signature's first character, name) when the brace opens a function."""
    head = text[max(0, brace - 3000):brace]
    base = brace - len(head)
    # The head up to the last statement or block boundary.
    cut = max(head.rfind(";"), head.rfind("}"), head.rfind("{"))
    head_part = head[cut + 1:]
    offset = base + cut + 1
    stripped = head_part.strip()
    if not stripped or stripped.startswith("#"):
        return None, None
    # Drop preprocessor lines and access labels.
    lines = head_part.split("\n")
    keep_from = 0
    for idx, ln in enumerate(lines):
        s = ln.strip()
        if s.startswith("#") or re.fullmatch(r"(public|private|protected)\s*:", s):
            keep_from = idx + 1
    head_part = "\n".join(lines[keep_from:])
    offset += sum(len(ln) + 1 for ln in lines[:keep_from])
    m = re.search(r"([~\w:<>]+)\s*\(", head_part)
    if not m or m.group(1).split("::")[-1] in CONTROL:
        return None, None
    if re.match(r"\s*(class|struct|namespace|enum|union)\b", head_part):
        return None, None
    if "=" in head_part[:m.start()] and "operator" not in head_part[:m.end()]:
        return None, None  # a variable initialised with braces or a lambda
    tail = head_part[head_part.rfind(")"):] if ")" in head_part else ""
    if not tail:
        return None, None
    lead = len(head_part) - len(head_part.lstrip())
    return offset + lead, m.group(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("paths", nargs="*", default=["src"])
    parser.add_argument("--top", type=int, default=15)
    parser.add_argument("--at-least", type=int, default=0)
    args = parser.parse_args()
    found = []
    for p in args.paths:
        root = pathlib.Path(p)
        files = [root] if root.is_file() else sorted(
            f for f in root.rglob("*") if f.suffix in (".cpp", ".h", ".cc", ".hpp"))
        for f in files:
            found.extend(functions(f))
    found.sort(key=lambda f: (-f[0], str(f[2]), f[3]))
    shown = [f for f in found if f[0] >= args.at_least][:args.top]
    for size, name, path, start in shown:
        print(f"{size:4d}  {path}:{start}  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
