#!/usr/bin/env python3
"""Checks that a lesson's pictures can be told apart and seen on their cards.

  picture_check.py check CONTENT_DIR [SOURCE]  fails when a lesson repeats a picture file
                                               or a picture fades into its card; the course
                                               and card styles are read from SOURCE, which
                                               defaults to CONTENT_DIR
  picture_check.py sheets CONTENT_DIR OUT_DIR  writes one contact sheet per lesson,
                                               OUT_DIR/lesson<N>_pictures.png
  picture_check.py contrast SVG...             prints each picture's distance from the card

A picture is drawn at button size on the card's colour, and the mean colour of the whole
square is compared with the card's in CIE L*a*b*: a small or pale picture leaves the
square close to the card's colour, which is what a learner sees as a picture that
almost vanishes.
"""

import concurrent.futures
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source tree free of a bytecode cache
import kept_measures  # noqa: E402

SIZE = 96
# The smallest CIE76 colour difference between a picture's mean colour on its card and
# the card itself.
MIN_CONTRAST = 20.0
SHEET_CELL = 176


def card_colour(content_dir):
    styles = json.loads((content_dir / "layout/styles.json").read_text(encoding="utf-8"))["styles"]
    fills = {styles[name]["fill"].lower() for name in ("pictureCard", "pictureButton")}
    if len(fills) != 1:
        raise ValueError(f"picture cards and buttons differ in colour: {sorted(fills)}")
    fill = fills.pop()
    return tuple(int(fill[i : i + 2], 16) for i in (1, 3, 5))


def rgba(svgs, size):
    """Draws SVGs and returns each one's pixels as bytes of R, G, B, A.

    rsvg-convert draws each picture, side by side; one ffmpeg then reads every drawing,
    since its start-up costs far more than reading a small PNG."""
    if not svgs:
        return []
    with tempfile.TemporaryDirectory() as scratch:
        scratch = Path(scratch)

        def draw(index):
            subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o",
                            str(scratch / f"{index}.png"), str(svgs[index])], check=True)

        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
            list(pool.map(draw, range(len(svgs))))
        command = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin"]
        for index in range(len(svgs)):
            command += ["-i", str(scratch / f"{index}.png")]
        for index in range(len(svgs)):
            command += ["-map", f"{index}:v", "-f", "rawvideo", "-pix_fmt", "rgba",
                        str(scratch / f"{index}.rgba")]
        subprocess.run(command, check=True, capture_output=True)
        return [(scratch / f"{index}.rgba").read_bytes() for index in range(len(svgs))]


def lab(rgb):
    def linear(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (linear(c) for c in rgb)
    x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b
    z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883

    def f(t):
        return t ** (1 / 3) if t > 216 / 24389 else (24389 / 27 * t + 16) / 116

    return 116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))


def distance(pixels, card):
    """How far the mean colour of a picture's square on its card is from the card's own."""
    total = [0.0, 0.0, 0.0]
    for i in range(0, len(pixels), 4):
        alpha = pixels[i + 3] / 255.0
        for c in range(3):
            total[c] += pixels[i + c] * alpha + card[c] * (1 - alpha)
    count = len(pixels) // 4
    mean = tuple(t / count for t in total)
    return sum((p - q) ** 2 for p, q in zip(lab(mean), lab(card))) ** 0.5


# What each picture measured, by its bytes and its card, so that a process that checks the
# same pictures more than once (the content checks' own tests) draws each once.
MEASURED = {}
# And between runs where SU_PICTURE_CHECK_CACHE names a folder.
KEPT = kept_measures.KeptMeasures("SU_PICTURE_CHECK_CACHE", __file__,
                                  [["rsvg-convert", "--version"],
                                   ["ffmpeg", "-hide_banner", "-version"]])


def contrasts(svgs, card):
    """Returns each SVG's distance from its card, in the order given."""
    keys = [(hashlib.sha256(Path(svg).read_bytes()).hexdigest(), card) for svg in svgs]
    wanted = {}
    for key, svg in zip(keys, svgs):
        if key not in MEASURED:
            kept = KEPT.get(key)
            if kept is not None:
                MEASURED[key] = kept["distance"]
            else:
                wanted.setdefault(key, svg)
    for key, pixels in zip(wanted, rgba(list(wanted.values()), SIZE)):
        MEASURED[key] = distance(pixels, card)
        KEPT.keep(key, {"distance": MEASURED[key]})
    return [MEASURED[key] for key in keys]


def lessons(content_dir, source_dir=None):
    source_dir = source_dir or content_dir
    course = json.loads((source_dir / "course.json").read_text(encoding="utf-8"))
    assets = json.loads((content_dir / "assets.json").read_text(encoding="utf-8"))["pictures"]
    for number, lesson in enumerate(course["lessons"], start=1):
        names = [phrase["picture"] for phrase in lesson["phrases"]]
        yield number, lesson["title"], [(name, content_dir / assets[name]) for name in names]


def damaged(content_dir):
    """Every picture of the content that is not a whole SVG document: the app cannot draw
    it, even when it begins as one."""
    out = {}
    for path in sorted((content_dir / "pictures").glob("*.svg")):
        name, file = path.stem, path.relative_to(content_dir)
        try:
            root = xml.etree.ElementTree.parse(path).getroot()
            if root.tag not in ("svg", "{http://www.w3.org/2000/svg}svg"):
                out[path] = f"{name} ({file}): its document is <{root.tag}>, not an SVG picture"
        except (OSError, xml.etree.ElementTree.ParseError) as e:
            out[path] = f"{name} ({file}): cannot be read as an SVG picture: {e}"
    return out


def check(content_dir, source_dir=None):
    card = card_colour(source_dir or content_dir)
    broken = damaged(content_dir)
    problems = list(broken.values())
    every = [(number, title, [(name, path) for name, path in pictures if path not in broken])
             for number, title, pictures in lessons(content_dir, source_dir)]
    paths = list(dict.fromkeys(path for _, _, pictures in every for _, path in pictures))
    distances = dict(zip(paths, contrasts(paths, card)))
    for number, _, pictures in every:
        seen = {}
        for name, path in pictures:
            digest = hashlib.sha256(path.read_bytes()).hexdigest()
            if digest in seen:
                problems.append(f"lesson {number}: {name} is the same picture as {seen[digest]}")
            seen[digest] = name
            if distances[path] < MIN_CONTRAST:
                problems.append(f"lesson {number}: {name} differs from its card by only "
                                f"{distances[path]:.1f}, not {MIN_CONTRAST:g}")
    for problem in problems:
        print(f"picture check: {problem}", file=sys.stderr)
    return 1 if problems else 0


def sheets(content_dir, out_dir):
    """Draws each lesson's four pictures side by side on their cards' colour."""
    card = "0x%02x%02x%02x" % card_colour(content_dir)
    out_dir.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        for number, _, pictures in lessons(content_dir):
            inputs, graph = [], []
            for index, (name, path) in enumerate(pictures):
                png = Path(scratch) / f"{number}-{index}.png"
                subprocess.run(["rsvg-convert", "-w", "128", "-h", "128", "-o", str(png), str(path)],
                               check=True)
                inputs += ["-i", str(png)]
                graph.append(f"color=c={card}:s={SHEET_CELL}x{SHEET_CELL}[bg{index}];"
                             f"[bg{index}][{index}:v]overlay=24:24:format=auto[c{index}]")
            stack = "".join(f"[c{i}]" for i in range(len(pictures)))
            graph.append(f"{stack}hstack=inputs={len(pictures)},format=rgb24")
            subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                            *inputs, "-filter_complex", ";".join(graph), "-frames:v", "1",
                            "-fflags", "+bitexact", "-flags", "+bitexact",
                            str(out_dir / f"lesson{number}_pictures.png")], check=True)
            print(f"{out_dir / f'lesson{number}_pictures.png'}: "
                  f"{', '.join(name for name, _ in pictures)}")


def main(argv):
    if len(argv) in (3, 4) and argv[1] == "check":
        return check(Path(argv[2]), Path(argv[3]) if len(argv) == 4 else None)
    if len(argv) == 4 and argv[1] == "sheets":
        sheets(Path(argv[2]), Path(argv[3]))
        return 0
    if len(argv) >= 3 and argv[1] == "contrast":
        card = card_colour(Path(__file__).resolve().parents[2] / "content")
        for svg, found in zip(argv[2:], contrasts([Path(svg) for svg in argv[2:]], card)):
            print(f"{found:6.1f}  {svg}")
        return 0
    print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
