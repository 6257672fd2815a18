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

A slow recording is also held to its normal one: its speech span is at least 1.6 times
as long, and its words stand apart, with as many pauses of 120-250 ms as the phrase has
word boundaries and no other silence over 70 ms. A question's melody is read at its end:
the pitch is tracked every 10 ms by autocorrelation, and the pitch at the onset of the
last stressed syllable is compared with the pitch at the end of the voice. Spanish is
syllable-timed, so the last word's span is split evenly among its syllables to find
that syllable. A question with an interrogative word ("¿Cómo...?", "¿De dónde...?")
falls by at least 2 semitones there; any other question rises by as much. Every sound
is also measured through a 300 Hz high-pass, as a phone's or a laptop's small speaker
plays it; an answer chime may lose at most 3 LU there (a voice as low as the course's
loses more on a short phrase, and is reported).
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
SLOW_LENGTH_RATIO = 1.6
WORD_PAUSE = (0.120, 0.250)
QUESTION_MOVE = 2.0  # semitones, falling for a question word's question, rising otherwise
SMALL_SPEAKER_HZ = 300
MAX_SMALL_SPEAKER_LOSS = 3.0

PITCH_RATE = 6000
PITCH_RANGE = (60.0, 400.0)
PITCH_FRAME = 0.040
PITCH_HOP = 0.010
PITCH_VOICING = 0.45  # the normalised autocorrelation a frame needs to count as voiced
PITCH_EDGE = 0.030  # how much voice at the end the end pitch is read from
INTERROGATIVES = {"cómo", "dónde", "qué", "quién", "quiénes", "cuál", "cuáles", "cuándo",
                  "cuánto", "cuánta", "cuántos", "cuántas", "adónde"}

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


def words(text):
    return re.findall(r"[^\W\d_]+", text.lower())


def question_kind(text):
    """Returns "wh" for a question with a question word, "yes-no" for any other
    question and None for a phrase that asks nothing."""
    if "?" not in text:
        return None
    return "wh" if any(word in INTERROGATIVES for word in words(text)) else "yes-no"


def stressed_from_end(word):
    """Counts the syllables from the end of a word to its stressed one (1 is the last).

    A written accent marks the stress; without one a word ending in a vowel, n or s
    stresses its second-last syllable and any other word its last."""
    count = syllables(word)
    accents = set("áéíóú")
    if any(letter in accents for letter in word):
        seen = 0
        previous = None
        for letter in word:
            if letter in VOWELS:
                if previous is None or (previous in STRONG and letter in STRONG):
                    seen += 1
                previous = letter
                if letter in accents:
                    return count - seen + 1
            else:
                previous = None
    if count == 1:
        return 1
    return 2 if word[-1] in "aeioun" or word[-1] == "s" else 1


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


def inner_silences(path):
    """Returns the lengths in seconds of the silences inside the speech span, in order."""
    rate, samples = read_samples(path)
    levels = list(windows(rate, samples))
    loud = [i for i, level in enumerate(levels) if level >= SILENCE_DBFS]
    found = []
    run = 0
    for level in levels[loud[0] : loud[-1] + 1] if loud else []:
        if level < SILENCE_DBFS:
            run += 1
        elif run:
            found.append(run * WINDOW_SECONDS)
            run = 0
    return found


def pitch_track(path):
    """Returns (time, pitch in Hz or None where unvoiced) every 10 ms.

    The sound is resampled to 6 kHz, which keeps every voice's fundamental, and each
    40 ms frame is compared with itself shifted by each period in the pitch range; the
    shortest period within 10 % of the best match is taken, which keeps the track off
    the octave below."""
    raw = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", str(path),
                          "-ar", str(PITCH_RATE), "-ac", "1", "-f", "s16le", "-"],
                         capture_output=True, check=True).stdout
    x = [v / 32768.0 for v in memoryview(raw).cast("h")]
    frame = round(PITCH_FRAME * PITCH_RATE)
    hop = round(PITCH_HOP * PITCH_RATE)
    shortest = int(PITCH_RATE / PITCH_RANGE[1])
    longest = int(PITCH_RATE / PITCH_RANGE[0])
    quiet = frame * 10 ** (SILENCE_DBFS / 10)
    track = []
    for start in range(0, len(x) - frame - longest, hop):
        chunk = x[start : start + frame + longest]
        mean = sum(chunk[:frame]) / frame
        chunk = [v - mean for v in chunk]
        head = chunk[:frame]
        energy = sum(v * v for v in head)
        time = (start + frame / 2) / PITCH_RATE
        if energy < quiet:
            track.append((time, None))
            continue
        scores = []
        for lag in range(shortest, longest + 1):
            tail = chunk[lag : lag + frame]
            other = sum(v * v for v in tail)
            scores.append(sum(p * q for p, q in zip(head, tail)) / math.sqrt(energy * other)
                          if other > 0 else 0.0)
        best = max(scores)
        if best < PITCH_VOICING:
            track.append((time, None))
            continue
        i = next(i for i, score in enumerate(scores) if score >= 0.9 * best)
        while i + 1 < len(scores) and scores[i + 1] > scores[i]:
            i += 1
        shift = 0.0
        if 0 < i < len(scores) - 1:
            a, b, c = scores[i - 1], scores[i], scores[i + 1]
            if a - 2 * b + c != 0:
                shift = (a - c) / (2 * (a - 2 * b + c))
        track.append((time, PITCH_RATE / (shortest + i + shift)))
    return track


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def question_ending(path, text):
    """Returns the pitch change in semitones from the last stressed syllable to the end
    of the voice, and the rise at the very end (from the lowest pitch after that
    syllable's onset), or None when too little of it is voiced.

    The syllable's pitch is its melody's turning point: its highest pitch for a question
    that should fall, its lowest for one that should rise. The track is smoothed by a
    running median of five frames first, so a lone octave slip counts for nothing."""
    rate, samples = read_samples(path)
    levels = list(windows(rate, samples))
    loud = [i for i, level in enumerate(levels) if level >= SILENCE_DBFS]
    if not loud:
        return None
    start, end = loud[0] * WINDOW_SECONDS, (loud[-1] + 1) * WINDOW_SECONDS
    spoken = words(text)
    count = syllables(text)
    # In a recording with pauses between words the last word is what follows the last
    # pause; otherwise the whole phrase is split by syllables.
    run = 0
    for index in range(loud[0], loud[-1] + 1):
        run = run + 1 if levels[index] < SILENCE_DBFS else 0
        if run * WINDOW_SECONDS >= WORD_PAUSE[0] and len(spoken) > 1:
            start, count = (index + 1) * WINDOW_SECONDS, syllables(spoken[-1])
    stressed = count - stressed_from_end(spoken[-1])
    onset = start + (end - start) * stressed / count
    offset = start + (end - start) * (stressed + 1) / count
    voiced = [(t, f) for t, f in pitch_track(path) if f is not None and start <= t <= end]
    smooth = [(t, median([f for _, f in voiced[max(0, i - 2) : i + 3]])) for i, (t, _) in enumerate(voiced)]
    syllable = [f for t, f in smooth if onset <= t <= offset]
    last = [f for t, f in smooth if t >= smooth[-1][0] - PITCH_EDGE] if smooth else []
    if not syllable or not last:
        return None
    turn = max(syllable) if question_kind(text) == "wh" else min(syllable)
    lowest = min(f for t, f in smooth if t >= onset)
    return 12 * math.log2(median(last) / turn), 12 * math.log2(median(last) / lowest)


def small_speaker_loss(path):
    """Returns how many LU a sound loses through a 300 Hz high-pass of the fourth order."""
    full, _ = loudness(path)
    # Two two-pole sections make a 24 dB an octave slope, as steep as a small speaker's.
    stage = f"highpass=f={SMALL_SPEAKER_HZ}:poles=2,"
    filtered, _ = loudness(path, stage + stage)
    return full - filtered


def loudness(path, filters=""):
    """Returns (integrated loudness in LUFS, true peak in dBTP) from ffmpeg's meter,
    after the given ffmpeg filters when there are any."""
    rate, samples = read_samples(path)
    pad = max(0, round(rate * BLOCK_SECONDS) - len(samples))
    result = subprocess.run(
        ["ffmpeg", "-hide_banner", "-nostats", "-nostdin", "-i", str(path),
         "-af", f"{filters}apad=pad_len={pad},ebur128=peak=true", "-f", "null", "-"],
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
    kind = question_kind(text) if text else None
    return dict(name=name, text=text, slow=slow, duration=duration, span=span, rate=rate,
                lufs=lufs, peak=peak, silence=silence, bare=bare(path),
                silences=inner_silences(path), loss=small_speaker_loss(path), question=kind,
                ending=question_ending(path, text) if kind else None)


def measure(content_dir, course_file):
    rows, missing = catalogue(content_dir, course_file)
    # The meter runs in its own process per file, so the files are measured side by side.
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        return list(pool.map(measure_one, rows)), missing


def problems(measured, missing):
    found = [f"{name}: listed by the course but not in assets.json" for name in missing]
    speech = [m for m in measured if m["text"]]
    speech_lufs = sum(m["lufs"] for m in speech) / len(speech) if speech else TARGET_LUFS
    by_name = {m["name"]: m for m in measured}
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
        if not m["slow"] and m["silence"] > MAX_INNER_SILENCE + 1e-9:
            found.append(f"{name}: {m['silence'] * 1000:.0f} ms of silence inside the phrase")
        low, high = SLOW_PACE if m["slow"] else PACE
        if m["rate"] is None or not low <= m["rate"] <= high:
            found.append(f"{name}: {m['rate'] or 0:.2f} syllables a second, not {low:g}-{high:g}")
        found += slow_problems(m, by_name)
        if m["question"]:
            ending = m["ending"][0] if m["ending"] else None
            falls = m["question"] == "wh"
            if ending is None:
                found.append(f"{name}: the end of the question is not voiced enough to read its pitch")
            elif (falls and ending > -QUESTION_MOVE) or (not falls and ending < QUESTION_MOVE):
                found.append(f"{name}: the question's end moves {ending:+.1f} semitones, not "
                             f"{'-' if falls else '+'}{QUESTION_MOVE:g} or {'more' if not falls else 'lower'}")
    for m in measured:
        if m["text"] is None and m["loss"] > MAX_SMALL_SPEAKER_LOSS:
            found.append(f"{m['name']}: loses {m['loss']:.1f} LU through a {SMALL_SPEAKER_HZ} Hz "
                         f"high-pass, over {MAX_SMALL_SPEAKER_LOSS:g}")
    return found


def word_pauses(m):
    """The inner silences of a recording that are long enough to part words."""
    return [s for s in m["silences"] if s > MAX_INNER_SILENCE + 1e-9]


def slow_problems(m, by_name):
    """A slow recording is long enough beside its normal one and parts its words."""
    normal = by_name.get(m["name"].removesuffix("_slow")) if m["slow"] else None
    if normal is None:
        return []
    found = []
    ratio = m["span"] / normal["span"] if normal["span"] else 0.0
    if ratio < SLOW_LENGTH_RATIO:
        found.append(f"{m['name']}: {ratio:.2f} times as long as {normal['name']}, "
                     f"not {SLOW_LENGTH_RATIO:g} or more")
    pauses = word_pauses(m)
    boundaries = len(words(m["text"])) - 1
    low, high = WORD_PAUSE
    if len(pauses) != boundaries:
        found.append(f"{m['name']}: {len(pauses)} pauses over {MAX_INNER_SILENCE * 1000:.0f} ms "
                     f"for {boundaries} word boundaries")
    for pause in pauses:
        if not low - 1e-9 <= pause <= high + 1e-9:
            found.append(f"{m['name']}: a {pause * 1000:.0f} ms pause between words, "
                         f"not {low * 1000:.0f}-{high * 1000:.0f}")
    return found


def report(measured):
    by_name = {m["name"]: m for m in measured}
    print(f"{'sound':<22} {'length s':>8} {'speech s':>8} {'syl/s':>6} {'LUFS':>6} "
          f"{'dBTP':>6} {'silence ms':>10} {'HP300 LU':>8} {'x normal':>8} {'pauses ms':>16} "
          f"{'end st':>6} {'rise st':>7}")
    for m in measured:
        rate = f"{m['rate']:.2f}" if m["rate"] is not None else "-"
        normal = by_name.get(m["name"].removesuffix("_slow")) if m["slow"] else None
        ratio = f"{m['span'] / normal['span']:.2f}" if normal and normal["span"] else "-"
        pauses = ",".join(f"{p * 1000:.0f}" for p in word_pauses(m)) if m["slow"] else ""
        ending, rise = (f"{v:+.1f}" for v in m["ending"]) if m["ending"] else ("-", "-")
        silence = max([s for s in m["silences"] if s <= MAX_INNER_SILENCE + 1e-9], default=0.0)
        print(f"{m['name']:<22} {m['duration']:8.2f} {m['span']:8.2f} {rate:>6} "
              f"{m['lufs']:6.1f} {m['peak']:6.1f} {silence * 1000:10.0f} {m['loss']:8.1f} "
              f"{ratio:>8} {pauses or '-':>16} {ending:>6} {rise:>7}")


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
