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

import hashlib
import json
import math
import re
import subprocess
import sys
import tempfile
import unicodedata
import wave
from operator import mul
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source tree free of a bytecode cache
import kept_measures  # noqa: E402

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
        power = sum(map(mul, chunk, chunk)) / size
        yield -math.inf if power == 0 else 10 * math.log10(power / (32768.0 * 32768.0))


def loud_windows(levels):
    return [i for i, level in enumerate(levels) if level >= SILENCE_DBFS]


def shape(rate, samples, levels):
    """Returns the sound's length, the length of its speech span and its longest inner silence."""
    loud = loud_windows(levels)
    if not loud:
        return len(samples) / rate, 0.0, 0.0
    longest = run = 0
    for level in levels[loud[0] : loud[-1] + 1]:
        run = run + 1 if level < SILENCE_DBFS else 0
        longest = max(longest, run)
    return len(samples) / rate, (loud[-1] - loud[0] + 1) * WINDOW_SECONDS, longest * WINDOW_SECONDS


def speech_shape(path):
    """Returns the file's length, the length of its speech span and its longest inner silence."""
    rate, samples = read_samples(path)
    return shape(rate, samples, list(windows(rate, samples)))


def silences(levels):
    """Returns the lengths in seconds of the silences inside the speech span, in order."""
    loud = loud_windows(levels)
    found = []
    run = 0
    for level in levels[loud[0] : loud[-1] + 1] if loud else []:
        if level < SILENCE_DBFS:
            run += 1
        elif run:
            found.append(run * WINDOW_SECONDS)
            run = 0
    return found


def pitch_frames(raw):
    """Returns the number of 10 ms pitch frames in a sound at 6 kHz (16-bit samples), the
    time of frame k's middle, and a function that reads frame k's pitch in Hz or None
    where it is unvoiced.

    Each 40 ms frame is compared with itself shifted by each period in the pitch range;
    the shortest period within 10 % of the best match is taken, which keeps the track
    off the octave below. Frames are read one by one, so that a caller reads only the
    ones it looks at."""
    x = [v / 32768.0 for v in memoryview(raw).cast("h")]
    frame = round(PITCH_FRAME * PITCH_RATE)
    hop = round(PITCH_HOP * PITCH_RATE)
    shortest = int(PITCH_RATE / PITCH_RANGE[1])
    longest = int(PITCH_RATE / PITCH_RANGE[0])
    quiet = frame * 10 ** (SILENCE_DBFS / 10)
    count = len(range(0, len(x) - frame - longest, hop))

    def time(k):
        return (k * hop + frame / 2) / PITCH_RATE

    def pitch(k):
        start = k * hop
        chunk = x[start : start + frame + longest]
        mean = sum(chunk[:frame]) / frame
        chunk = [v - mean for v in chunk]
        head = chunk[:frame]
        energy = sum(map(mul, head, head))
        if energy < quiet:
            return None
        scores = []
        for lag in range(shortest, longest + 1):
            tail = chunk[lag : lag + frame]
            other = sum(map(mul, tail, tail))
            scores.append(sum(map(mul, head, tail)) / math.sqrt(energy * other) if other > 0 else 0.0)
        best = max(scores)
        if best < PITCH_VOICING:
            return None
        i = next(i for i, score in enumerate(scores) if score >= 0.9 * best)
        while i + 1 < len(scores) and scores[i + 1] > scores[i]:
            i += 1
        shift = 0.0
        if 0 < i < len(scores) - 1:
            a, b, c = scores[i - 1], scores[i], scores[i + 1]
            if a - 2 * b + c != 0:
                shift = (a - c) / (2 * (a - 2 * b + c))
        return PITCH_RATE / (shortest + i + shift)

    return count, time, pitch


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def question_ending(levels, raw, text):
    """Returns the pitch change in semitones from the last stressed syllable to the end
    of the voice, and the rise at the very end (from the lowest pitch after that
    syllable's onset), or None when too little of it is voiced. raw is the sound at
    6 kHz, 16-bit samples, which keeps every voice's fundamental.

    The syllable's pitch is its melody's turning point: its highest pitch for a question
    that should fall, its lowest for one that should rise. The track is smoothed by a
    running median of five frames first, so a lone octave slip counts for nothing."""
    loud = loud_windows(levels)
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
    # Everything read below lies from the onset on, or within the end's reach of the last
    # voiced frame, which is no earlier than the onset; a frame's median reaches back to
    # the two voiced frames before it. So the track is read from there to the end, and
    # back from there until two voiced frames are found.
    frames, time, pitch = pitch_frames(raw)
    inside = [k for k in range(frames) if start <= time(k) <= end]
    later = [k for k in inside if time(k) >= onset - PITCH_EDGE]
    voiced = [(time(k), f) for k in later if (f := pitch(k)) is not None]
    before = []
    for k in reversed(inside[: len(inside) - len(later)]):
        if len(before) == 2:
            break
        if (f := pitch(k)) is not None:
            before.insert(0, (time(k), f))
    voiced = before + voiced
    smooth = [(t, median([f for _, f in voiced[max(0, i - 2) : i + 3]]))
              for i, (t, _) in enumerate(voiced) if i >= len(before)]
    syllable = [f for t, f in smooth if onset <= t <= offset]
    last = [f for t, f in smooth if t >= smooth[-1][0] - PITCH_EDGE] if smooth else []
    if not syllable or not last:
        return None
    turn = max(syllable) if question_kind(text) == "wh" else min(syllable)
    lowest = min(f for t, f in smooth if t >= onset)
    return 12 * math.log2(median(last) / turn), 12 * math.log2(median(last) / lowest)


# Two two-pole sections make a 24 dB an octave slope, as steep as a small speaker's.
SMALL_SPEAKER = f"highpass=f={SMALL_SPEAKER_HZ}:poles=2,highpass=f={SMALL_SPEAKER_HZ}:poles=2,"


def padding(rate, samples):
    """The silence that brings a sound shorter than one gating block up to its length."""
    return max(0, round(rate * BLOCK_SECONDS) - len(samples))


def summary(log, instance):
    """Returns (integrated loudness, true peak or None) from the last summary an ebur128
    filter named instance wrote to ffmpeg's log."""
    # ffmpeg builds the filter graph once to probe it, so a filter may write a summary
    # of nothing first: the last one holds the measures.
    at = log.rfind(f"[ebur128@{instance} @ ")
    at = log.find("Summary:", at) if at >= 0 else -1
    if at < 0:
        raise RuntimeError(f"ffmpeg gave no loudness summary for {instance}")
    following = log.find("\n[", at)
    text = log[at:] if following < 0 else log[at:following]
    integrated = re.search(r"I:\s+(-?[\d.]+|-inf) LUFS", text)
    peak = re.search(r"True peak:\s+Peak:\s+(-?[\d.]+|-inf) dBFS", text)
    if not integrated:
        raise RuntimeError(f"ffmpeg gave no loudness summary for {instance}")
    return float(integrated.group(1)), float(peak.group(1)) if peak else None


def meter(sounds):
    """Meters sounds in one ffmpeg run. sounds lists (path, padding, whether its pitch is
    wanted); returns for each (integrated loudness in LUFS, true peak in dBTP, integrated
    loudness through a small speaker's high-pass, the sound at 6 kHz or None).

    ffmpeg's start-up costs far more than metering a phrase, so every sound goes through
    one process: each input is split into the full meter, the high-passed meter and,
    where wanted, a resampled copy for the pitch track."""
    if not sounds:
        return []
    with tempfile.TemporaryDirectory() as scratch:
        command = ["ffmpeg", "-hide_banner", "-nostats", "-nostdin"]
        chains = []
        outputs = []
        for i, (path, pad, pitch) in enumerate(sounds):
            command += ["-i", str(path)]
            # Only the summaries are read: the meters log each frame below ffmpeg's level.
            split = f"[{i}:a]asplit={3 if pitch else 2}[full{i}][small{i}]" + (f"[pitch{i}]" if pitch else "")
            chains += [split,
                       f"[full{i}]apad=pad_len={pad},ebur128@full{i}=peak=true:framelog=verbose[fullout{i}]",
                       f"[small{i}]{SMALL_SPEAKER}apad=pad_len={pad},"
                       f"ebur128@small{i}=framelog=verbose[smallout{i}]"]
            outputs += ["-map", f"[fullout{i}]", "-f", "null", "-",
                        "-map", f"[smallout{i}]", "-f", "null", "-"]
            if pitch:
                outputs += ["-map", f"[pitch{i}]", "-ar", str(PITCH_RATE), "-ac", "1", "-f", "s16le",
                            str(Path(scratch) / f"{i}.raw")]
        result = subprocess.run(command + ["-filter_complex", ";".join(chains)] + outputs,
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError(f"ffmpeg could not meter the sounds: {result.stderr[-2000:]}")
        found = []
        for i, (path, _, pitch) in enumerate(sounds):
            lufs, peak = summary(result.stderr, f"full{i}")
            small, _ = summary(result.stderr, f"small{i}")
            if peak is None:
                raise RuntimeError(f"{path}: ffmpeg gave no true peak")
            raw = (Path(scratch) / f"{i}.raw").read_bytes() if pitch else None
            found.append((lufs, peak, small, raw))
        return found


def loudness(path, filters=""):
    """Returns (integrated loudness in LUFS, true peak in dBTP) from ffmpeg's meter,
    after the given ffmpeg filters when there are any."""
    rate, samples = read_samples(path)
    result = subprocess.run(
        ["ffmpeg", "-hide_banner", "-nostats", "-nostdin", "-i", str(path),
         "-af", f"{filters}apad=pad_len={padding(rate, samples)},ebur128=peak=true", "-f", "null", "-"],
        capture_output=True, text=True, check=True)
    summary = result.stderr[result.stderr.rfind("Summary:"):]
    integrated = re.search(r"I:\s+(-?[\d.]+|-inf) LUFS", summary)
    peak = re.search(r"True peak:\s+Peak:\s+(-?[\d.]+|-inf) dBFS", summary)
    if not integrated or not peak:
        raise RuntimeError(f"{path}: ffmpeg gave no loudness summary")
    return float(integrated.group(1)), float(peak.group(1))


def catalogue(content_dir, course_file):
    """Lists (sound name, file, phrase text or None, slow?, both forms?) for every sound:
    a chime has no text, nor has the glossary's recording of a phrase and its other form,
    which is held to the speech's loudness only."""
    course = json.loads(course_file.read_text(encoding="utf-8"))
    assets = json.loads((content_dir / "assets.json").read_text(encoding="utf-8"))["sounds"]
    texts = {}
    joined = set()
    for lesson in course["lessons"]:
        for phrase in lesson["phrases"]:
            texts[phrase["sound"]] = phrase["text"]
            texts[phrase["sound"] + "_slow"] = phrase["text"]
            if "otherForm" in phrase:
                texts[phrase["otherForm"]["sound"]] = phrase["otherForm"]["text"]
                joined.add(phrase["sound"] + "_forms")
    rows = []
    for name, file in assets.items():
        rows.append((name, content_dir / file, texts.get(name), name.endswith("_slow"), name in joined))
    chimes = set(course["feedbackSounds"].values())
    missing = [n for n in [*texts, *joined, *chimes] if n not in assets]
    return rows, missing


def bare(data):
    """True when a WAV file's bytes hold only its format and its samples: no metadata, no dates."""
    return (len(data) >= 44 and data[12:16] == b"fmt " and data[16:20] == (16).to_bytes(4, "little")
            and data[36:40] == b"data" and int.from_bytes(data[40:44], "little") == len(data) - 44)


# What a file measured, by its bytes and how the course names it, so that a process that
# checks the same files more than once (the content checks' own tests) meters each once.
MEASURED = {}

# What each sound measured is kept between runs where SU_SOUND_STATS_CACHE names a folder.
KEPT = kept_measures.KeptMeasures("SU_SOUND_STATS_CACHE", __file__,
                                  [["ffmpeg", "-hide_banner", "-version"]])


def measure(content_dir, course_file):
    return measure_all([(content_dir, course_file)])[0]


def measure_all(courses):
    """Measures the sounds of each (content folder, course file) pair: a (measures,
    names missing from the assets) pair for each, in order. The files not measured yet
    in this process go through one ffmpeg run together."""
    listed = []
    wanted = {}
    for content_dir, course_file in courses:
        rows, missing = catalogue(content_dir, course_file)
        keys = []
        for name, path, text, slow, joined in rows:
            data = path.read_bytes()
            key = (hashlib.sha256(data).hexdigest(), name, text, slow, joined)
            keys.append(key)
            if key not in MEASURED and key not in wanted:
                kept = KEPT.get(key)
                if kept is not None:
                    if kept["ending"] is not None:
                        kept["ending"] = tuple(kept["ending"])
                    MEASURED[key] = kept
                else:
                    wanted[key] = (name, path, text, slow, joined, data)
        listed.append((keys, missing))
    read = {}
    for key, (name, path, text, slow, joined, data) in wanted.items():
        rate, samples = read_samples(path)
        read[key] = (rate, samples, list(windows(rate, samples)))
    metered = meter([(path, padding(*read[key][:2]), bool(text) and question_kind(text) is not None)
                     for key, (name, path, text, slow, joined, data) in wanted.items()])
    for key, (lufs, peak, small, raw) in zip(wanted, metered):
        name, path, text, slow, joined, data = wanted[key]
        rate, samples, levels = read[key]
        duration, span, silence = shape(rate, samples, levels)
        kind = question_kind(text) if text else None
        MEASURED[key] = dict(
            name=name, text=text, slow=slow, joined=joined, duration=duration, span=span,
            rate=syllables(text) / span if text and span > 0 else None, lufs=lufs, peak=peak,
            silence=silence, bare=bare(data), silences=silences(levels), loss=lufs - small,
            question=kind, ending=question_ending(levels, raw, text) if kind else None)
        KEPT.keep(key, MEASURED[key])
    return [([dict(MEASURED[key]) for key in keys], missing) for keys, missing in listed]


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
        if m["joined"]:
            if abs(m["lufs"] - TARGET_LUFS) > LUFS_TOLERANCE:
                found.append(f"{name}: {m['lufs']:.1f} LUFS, not {TARGET_LUFS:g} ± {LUFS_TOLERANCE:g}")
            continue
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
        if m["text"] is None and not m["joined"] and m["loss"] > MAX_SMALL_SPEAKER_LOSS:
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
