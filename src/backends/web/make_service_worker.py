#!/usr/bin/env python3
"""Writes SITE/sw.js from the template: the site's files and a version that changes
whenever one of them does."""
import hashlib
import json
import pathlib
import sys

template, site = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
files = sorted(p for p in site.rglob("*") if p.is_file() and p.name != "sw.js")
digest = hashlib.sha256()
for p in files:
    digest.update(p.relative_to(site).as_posix().encode() + b"\0" + p.read_bytes())
names = ["./"] + [p.relative_to(site).as_posix() for p in files]
text = template.read_text().replace("@VERSION@", digest.hexdigest()[:16])
text = text.replace("@FILES@", json.dumps(names))
(site / "sw.js").write_text(text)
