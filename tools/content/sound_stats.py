#!/usr/bin/env python3
"""Measures the course's sounds the way a listener hears them.

  sound_stats.py loudness FILE       prints the integrated loudness in LUFS
  sound_stats.py report CONTENT_DIR [COURSE]  prints one row per sound
  sound_stats.py check CONTENT_DIR [COURSE]   fails when a sound is off its targets

COURSE is the course.json that names the phrases; it defaults to CONTENT_DIR's own.

Loudness and true peak come from ffmpeg's EBU R 128 meter. A sound shorter than one
400 ms gating block is padded with silence to that length before it is measured, so a
short chime is rated by the energy of the one block that holds it, as a listener's
momentary loudness would rate it. Silences and the pace are read from the samples in
5 ms windows: a window whose RMS level is below -45 dBFS is silent, and the speech is
the span from the first loud window to the last.
"""

import json
import math
import os
import re
import subprocess
import sys
import unicodedata
import wave
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

WINDOW_SECONDS = 0.005
SILENCE_DBFS = -45.0
BLOCK_SECONDS = 0.4

TARGET_LUFS = -20.0
LUFS_TOLERANCE = 0.5
MAX_TRUE_PEAK = -1.0
MAX_INNER_SILENCE = 0.070
PACE = (2.5, 4.5)
SLOW_PACE = (2.0, 3.2)
CHIME_BELOW_SPEECH = (2.0, 4.0)

STRONG = set("aeoáéóíú")
VOWELS = set("aeiouáéíóúü")


def syllables(text):
    """Counts a phrase's syllables word by word, as a dictionary would split them.

    Adjacent vowels share a syllable unless both are strong (a, e, o, or an accented
    i or u), which is where Spanish splits them; a lone "y" is a word of its own.
    """
    total = 0
    for word in re.findall(r"[^\W\d_]+", text.lower()):
        if word == "y":
            total += 1
            continue
        count = 0
        previous = None
        for letter in word:
            if letter in VOWELS:
                if previous is None or (previous in STRONG and letter in STRONG):
                    count += 1
                previous = letter
            else:
                previous = None
        total += max(count, 1)
    return total


def read_samples(path):
    with wave.open(str(path), "rb") as wav:
        if wav.getsampwidth() != 2 or wav.getnchannels() != 1:
            raise ValueError(f"{path}: not 16-bit mono")
        rate = wav.getframerate()
        frames = wav.readframes(wav.getnframes())
    samples = memoryview(frames).cast("h")
    return rate, samples


def windows(rate, samples):
    """Yields the RMS level in dBFS of each 5 ms window."""
    size = round(rate * WINDOW_SECONDS)
    for start in range(0, len(samples) - size + 1, size):
        chunk = samples[start : start + size]
        power = sum(s * s for s in chunk) / size
        yield -math.inf if power == 0 else 10 * math.log10(power / (32768.0 * 32768.0))


def speech_shape(path):
    """Returns the file's length, the length of its speech span and its longest inner silence."""
    rate, samples = read_samples(path)
    levels = list(windows(rate, samples))
    loud = [i for i, level in enumerate(levels) if level >= SILENCE_DBFS]
    if not loud:
        return len(samples) / rate, 0.0, 0.0
    longest = run = 0
    for level in levels[loud[0] : loud[-1] + 1]:
        run = run + 1 if level < SILENCE_DBFS else 0
        longest = max(longest, run)
    return len(samples) / rate, (loud[-1] - loud[0] + 1) * WINDOW_SECONDS, longest * WINDOW_SECONDS


def loudness(path):
    """Returns (integrated loudness in LUFS, true peak in dBTP) from ffmpeg's meter."""
    rate, samples = read_samples(path)
    pad = max(0, round(rate * BLOCK_SECONDS) - len(samples))
    result = subprocess.run(
        ["ffmpeg", "-hide_banner", "-nostats", "-nostdin", "-i", str(path),
         "-af", f"apad=pad_len={pad},ebur128=peak=true", "-f", "null", "-"],
        capture_output=True, text=True, check=True)
    summary = result.stderr[result.stderr.rfind("Summary:"):]
    integrated = re.search(r"I:\s+(-?[\d.]+|-inf) LUFS", summary)
    peak = re.search(r"True peak:\s+Peak:\s+(-?[\d.]+|-inf) dBFS", summary)
    if not integrated or not peak:
        raise RuntimeError(f"{path}: ffmpeg gave no loudness summary")
    return float(integrated.group(1)), float(peak.group(1))


def catalogue(content_dir, course_file):
    """Lists (sound name, file, phrase text or None for a chime, slow?) for every sound."""
    course = json.loads(course_file.read_text(encoding="utf-8"))
    assets = json.loads((content_dir / "assets.json").read_text(encoding="utf-8"))["sounds"]
    texts = {}
    for lesson in course["lessons"]:
        for phrase in lesson["phrases"]:
            texts[phrase["sound"]] = phrase["text"]
            texts[phrase["sound"] + "_slow"] = phrase["text"]
    rows = []
    for name, file in assets.items():
        rows.append((name, content_dir / file, texts.get(name), name.endswith("_slow")))
    chimes = set(course["feedbackSounds"].values())
    missing = [n for n in texts if n not in assets] + [n for n in chimes if n not in assets]
    return rows, missing


def bare(path):
    """True when the WAV holds only its format and its samples: no metadata, no dates."""
    data = path.read_bytes()
    return (len(data) >= 44 and data[12:16] == b"fmt " and data[16:20] == (16).to_bytes(4, "little")
            and data[36:40] == b"data" and int.from_bytes(data[40:44], "little") == len(data) - 44)


def measure_one(row):
    name, path, text, slow = row
    duration, span, silence = speech_shape(path)
    lufs, peak = loudness(path)
    rate = syllables(text) / span if text and span > 0 else None
    return dict(name=name, text=text, slow=slow, duration=duration, span=span, rate=rate,
                lufs=lufs, peak=peak, silence=silence, bare=bare(path))


def measure(content_dir, course_file):
    rows, missing = catalogue(content_dir, course_file)
    # The meter runs in its own process per file, so the files are measured side by side.
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        return list(pool.map(measure_one, rows)), missing


def problems(measured, missing):
    found = [f"{name}: listed by the course but not in assets.json" for name in missing]
    speech = [m for m in measured if m["text"]]
    speech_lufs = sum(m["lufs"] for m in speech) / len(speech) if speech else TARGET_LUFS
    for m in measured:
        name = m["name"]
        if not m["bare"]:
            found.append(f"{name}: the WAV file holds more than its format and samples")
        if m["peak"] > MAX_TRUE_PEAK:
            found.append(f"{name}: true peak {m['peak']:.1f} dBTP above {MAX_TRUE_PEAK:.1f}")
        if m["text"] is None:
            below = speech_lufs - m["lufs"]
            low, high = CHIME_BELOW_SPEECH
            if not low <= below <= high:
                found.append(f"{name}: {below:.1f} LU below the speech, not {low:g}-{high:g}")
            continue
        if abs(m["lufs"] - TARGET_LUFS) > LUFS_TOLERANCE:
            found.append(f"{name}: {m['lufs']:.1f} LUFS, not {TARGET_LUFS:g} ± {LUFS_TOLERANCE:g}")
        if m["silence"] > MAX_INNER_SILENCE + 1e-9:
            found.append(f"{name}: {m['silence'] * 1000:.0f} ms of silence inside the phrase")
        low, high = SLOW_PACE if m["slow"] else PACE
        if m["rate"] is None or not low <= m["rate"] <= high:
            found.append(f"{name}: {m['rate'] or 0:.2f} syllables a second, not {low:g}-{high:g}")
    return found


def report(measured):
    print(f"{'sound':<22} {'length s':>8} {'speech s':>8} {'syl/s':>6} {'LUFS':>6} "
          f"{'dBTP':>6} {'silence ms':>10}")
    for m in measured:
        rate = f"{m['rate']:.2f}" if m["rate"] is not None else "-"
        print(f"{m['name']:<22} {m['duration']:8.2f} {m['span']:8.2f} {rate:>6} "
              f"{m['lufs']:6.1f} {m['peak']:6.1f} {m['silence'] * 1000:10.0f}")


def main(argv):
    if len(argv) == 3 and argv[1] == "loudness":
        print(f"{loudness(Path(argv[2]))[0]:.2f}")
        return 0
    if len(argv) == 3 and argv[1] == "rate":
        text = unicodedata.normalize("NFC", sys.stdin.read())
        _, span, silence = speech_shape(Path(argv[2]))
        print(f"{syllables(text) / span:.3f} {silence:.3f}")
        return 0
    if len(argv) in (3, 4) and argv[1] in ("report", "check"):
        content_dir = Path(argv[2])
        course_file = Path(argv[3]) if len(argv) == 4 else content_dir / "course.json"
        measured, missing = measure(content_dir, course_file)
        if argv[1] == "report":
            report(measured)
        found = problems(measured, missing)
        for problem in found:
            print(f"sound check: {problem}", file=sys.stderr)
        return 1 if found else 0
    print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
