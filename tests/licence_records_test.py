#!/usr/bin/env python3
"""The licence records say what the shipped files are: every picture and sound of the
content folder is listed in content/LICENSES.md as made from what tools/pictures.json and
the course say, every committed file falls under a paragraph of debian/copyright with the
right licence and that licence's full text, the metainfo's own licence is recorded, and
the copyright years of the libraries compiled in are those of the installed headers.

    tests/licence_records_test.py SOURCE_DIR
"""
import fnmatch
import json
import re
import subprocess
import sys
from pathlib import Path

root = Path(sys.argv[1])
failures = []


def fail(message):
    failures.append(message)


# The DEP-5 file: its Files paragraphs in order (a later match wins) and its licences.
paragraphs = [p for p in re.split(r"\n\s*\n", (root / "debian/copyright").read_text()) if p.strip()]
files_paragraphs = []
licence_texts = {}
for paragraph in paragraphs:
    fields = {}
    key = None
    for line in paragraph.split("\n"):
        if line.startswith((" ", "\t")) and key:
            fields[key].append(line)
        else:
            key, _, value = line.partition(":")
            fields[key] = [value.strip()]
    if "Files" in fields:
        patterns = " ".join(v.strip() for v in fields["Files"]).split()
        files_paragraphs.append((patterns, fields["License"][0]))
    elif "License" in fields and "Format" not in fields:
        licence_texts[fields["License"][0]] = fields["License"][1:]

for name, text in licence_texts.items():
    if len(text) < 3:
        fail(f"debian/copyright: the licence {name} has no text")


def licence_of(path):
    found = None
    for patterns, licence in files_paragraphs:
        if any(fnmatch.fnmatchcase(path, p) for p in patterns):
            found = licence
    return found


# The committed files; in an unpacked source tarball, which has no repository, every file
# but the build folders and the content tools' downloads.
listing = subprocess.run(["git", "-C", str(root), "ls-files"], capture_output=True, text=True)
if listing.returncode == 0:
    tracked = listing.stdout.split()
else:
    tracked = [str(p.relative_to(root)) for p in root.rglob("*")
               if p.is_file() and not p.relative_to(root).parts[0].startswith("build")
               and "node_modules" not in p.parts and p.parts[-1] != "obj"]
used = set()
for path in tracked:
    licence = licence_of(path)
    if licence is None:
        fail(f"debian/copyright: no paragraph covers {path}")
        continue
    for part in re.split(r"\s+and\s+|\s+or\s+", licence):
        used.add(part)
for name in sorted(used - set(licence_texts)):
    fail(f"debian/copyright: {name} is used but has no licence paragraph")

# Each kind of shipped file under the licence its records give.
expected = {
    "content/pictures/": "CC-BY-4.0",
    "packaging/icons/": "CC-BY-4.0",
    "content/sounds/": "CC-BY-SA-4.0",
    "content/layout/": "CC-BY-SA-4.0",
    "content/course.json": "CC-BY-SA-4.0",
    "content/glossary.json": "CC-BY-SA-4.0",
    "content/fonts/": "bitstream-vera and Arev",
    "packaging/io.github.spanishunit1.SpanishUnit1.metainfo.xml": "CC0-1.0",
    "app/": "GPL-3.0+",
    "src/": "GPL-3.0+",
}
for path in tracked:
    for prefix, licence in expected.items():
        if path.startswith(prefix) and licence_of(path) != licence:
            fail(f"debian/copyright: {path} is under {licence_of(path)}, not {licence}")
metainfo = (root / "packaging/io.github.spanishunit1.SpanishUnit1.metainfo.xml").read_text()
meta_licence = re.search(r"<metadata_license>([^<]+)<", metainfo).group(1)
if meta_licence != licence_of("packaging/io.github.spanishunit1.SpanishUnit1.metainfo.xml"):
    fail(f"the metainfo says its licence is {meta_licence}, debian/copyright does not")

# The libraries compiled in, with the years their installed headers give.
copyright_text = (root / "debian/copyright").read_text()
records = (root / "content/LICENSES.md").read_text()
for header, pattern in [("/usr/include/CLI/CLI.hpp", r"Copyright \(c\) (\d{4}-\d{4})"),
                        ("/usr/include/nlohmann/json.hpp", r"SPDX-FileCopyrightText: (\d{4}-\d{4}) Niels")]:
    match = re.search(pattern, Path(header).read_text())
    if not match:
        fail(f"{header} has no copyright line")
        continue
    for name, text in [("debian/copyright", copyright_text), ("content/LICENSES.md", records)]:
        if match.group(1) not in text:
            fail(f"{name} does not give {header}'s years {match.group(1)}")

# Every picture and sound shipped is in LICENSES.md, as made from what the lists say.
pictures = json.loads((root / "tools/pictures.json").read_text())
sources = {**pictures["pictures"], **pictures["icons"]}
sources.update({name: recipe["from"] for name, recipe in pictures.get("derivedIcons", {}).items()})
# A picture drawn from several emoji names them all, joined by "+".
sources.update({name: "+".join(layer["from"] for layer in recipe["layers"])
                for name, recipe in pictures.get("composedPictures", {}).items()})
rows = dict(re.findall(r"^\| `pictures/([^`]+)\.svg` \| ([0-9a-f+-]+) \|", records, re.M))
for svg in sorted((root / "content/pictures").glob("*.svg")):
    name = svg.stem
    if name not in rows:
        fail(f"content/LICENSES.md does not list pictures/{svg.name}")
    elif rows[name] != sources.get(name):
        fail(f"content/LICENSES.md: pictures/{svg.name} is made from {sources.get(name)}, "
             f"not {rows[name]}")
for name in rows:
    if not (root / "content/pictures" / f"{name}.svg").exists():
        fail(f"content/LICENSES.md lists pictures/{name}.svg, which is not shipped")
for wav in sorted((root / "content/sounds").glob("*.wav")):
    if f"`sounds/{wav.name}`" not in records:
        fail(f"content/LICENSES.md does not list sounds/{wav.name}")

for message in failures:
    print(f"licence_records: {message}", file=sys.stderr)
if failures:
    sys.exit(1)
print("licence_records: the records match the files shipped")
