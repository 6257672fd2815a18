#!/usr/bin/env python3
"""Lists the classes of the app's headers with the most public members.

    tools/class_sizes.py [--top N] [--at-least N]

Every header under src/ is read by clang's parser (clang++-14), and each class, struct or
union of the su namespace is counted: its public data members and member functions
(constructors, the destructor, operators and member templates each count; overloads each
count), plus what it inherits publicly from the namespace's own classes. Members the
compiler makes itself and nested types are not counted; nor are members inherited from the
standard library (`enable_shared_from_this` and the like). It reports only; it fails nothing.
"""

import argparse
import json
import pathlib
import shlex
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
MEMBER_KINDS = {"FieldDecl", "CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl",
                "CXXConversionDecl", "FunctionTemplateDecl", "VarDecl"}


def dump():
    headers = sorted(p.relative_to(ROOT / "src") for p in (ROOT / "src").rglob("*.h"))
    source = "".join(f'#include "{h}"\n' for h in headers)
    flags = subprocess.run(["pkg-config", "--cflags", "sdl2", "SDL2_ttf", "SDL2_image"],
                           capture_output=True, text=True, check=True).stdout
    command = ["clang++-14", "-std=c++20", "-xc++", "-", "-fsyntax-only", "-I", str(ROOT / "src"),
               *shlex.split(flags), "-Xclang", "-ast-dump=json",
               "-Xclang", "-ast-dump-filter", "-Xclang", "su::"]
    out = subprocess.run(command, input=source, capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(out.stderr[-4000:])
    return out.stdout


def records(text):
    decoder = json.JSONDecoder()
    at = 0
    while True:
        while at < len(text) and text[at].isspace():
            at += 1
        if at >= len(text):
            return
        node, at = decoder.raw_decode(text, at)
        yield from walk(node, "su::")


def walk(node, scope):
    if node.get("kind") == "CXXRecordDecl" and node.get("completeDefinition"):
        name = scope + node.get("name", "(anonymous)")
        yield name, node
        for inner in node.get("inner", []):
            yield from walk(inner, name + "::")


def own_public(node):
    default = "private" if node.get("tagUsed") == "class" else "public"
    access, count = default, 0
    for inner in node.get("inner", []):
        kind = inner.get("kind")
        if kind == "AccessSpecDecl":
            access = inner.get("access", access)
        elif kind in MEMBER_KINDS and not inner.get("isImplicit") and access == "public":
            count += 1
    return count


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--top", type=int, default=10)
    parser.add_argument("--at-least", type=int, default=0)
    args = parser.parse_args()
    found = {}
    for name, node in records(dump()):
        bases = [b["type"]["qualType"] for b in node.get("bases", [])
                 if b.get("access") == "public"]
        found.setdefault(name, (own_public(node), bases))

    def total(name, seen=()):
        own, bases = found[name]
        return own + sum(total(b, seen + (name,)) for b in bases
                         if b in found and b not in seen)

    rows = sorted(((total(n), found[n][0], n) for n in found), reverse=True)
    rows = [r for r in rows if r[0] >= args.at_least][: args.top]
    print(f"{'public':>6} {'own':>4}  class")
    for all_members, own, name in rows:
        print(f"{all_members:6} {own:4}  {name}")


if __name__ == "__main__":
    main()
