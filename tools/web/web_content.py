#!/usr/bin/python3
"""Makes the course's content folder for the web build: the content as it is, but with
each font cut down to the characters a Latin script uses (Spanish and English, their
punctuation, the euro and a few arrows) and every character the course's texts hold,
which a learner then downloads in a tenth of the bytes. The desktop's files stay as they
are.

    web_content.py CONTENT_DIR OUT_DIR"""
import pathlib
import shutil
import sys

from fontTools import subset

# The characters kept besides those of the course's own texts (content/**/*.json): what
# the app's code and a learner's own names may show.
UNICODES = "U+0020-007E,U+00A0-017F,U+2010-2027,U+2030-203A,U+20AC,U+2122,U+2190-2193,U+FFFD"

content, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
shutil.rmtree(out, ignore_errors=True)
shutil.copytree(content, out, ignore=shutil.ignore_patterns("*.md", "LICENSE"))
used = set()
for text in sorted(content.rglob("*.json")):
    used |= {ord(c) for c in text.read_text(encoding="utf-8")}
for font in sorted((out / "fonts").glob("*.ttf")):
    options = subset.Options()
    options.layout_features = ["*"]
    options.legacy_kern = True
    options.hinting = True
    options.notdef_outline = True
    options.glyph_names = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    loaded = subset.load_font(str(font), options)
    cutter = subset.Subsetter(options)
    cutter.populate(unicodes=set(subset.parse_unicodes(UNICODES)) | used)
    cutter.subset(loaded)
    cut = font.with_suffix(".cut")
    subset.save_font(loaded, str(cut), options)
    loaded.close()
    cut.replace(font)
