#!/usr/bin/env python3
"""Speaks every course phrase twice, at a learner's pace and slowly, and levels the
answer chimes, writing 16-bit mono 22050 Hz WAV files.

  speech.py phrases OUT_DIR      reads "sound name<TAB>Spanish text" lines on stdin and
                                 writes OUT_DIR/<name>.wav and OUT_DIR/<name>_slow.wav
  speech.py level IN OUT LUFS    brings a chime to the given integrated loudness

eSpeak NG gets no extra gap between words, so the words run together the way Spanish
joins them. Its speed is chosen per phrase, from a fixed list, as the one that brings
the phrase nearest the target syllables a second: one fixed speed would rush a short
phrase and drag a long one. Every option of every tool is pinned, so the same course
gives the same bytes.
"""

import subprocess
import sys
import tempfile
import wave
from pathlib import Path

# The meter is imported from beside this script; no compiled copy is left in the tree.
sys.dont_write_bytecode = True
import sound_stats  # noqa: E402

RATE = 22050
TARGET_LUFS = -20.0
PACE = 3.6
SLOW_PACE = 2.5
SPEEDS = range(80, 201, 4)
# The slowest speed eSpeak NG accepts; a phrase still too quick there is stretched in
# time without a change of pitch.
SLOWEST_SPEED = 80
# A stop consonant's closure is silent and grows with a slow speed; it is shortened to
# this so the phrase still sounds joined.
LONGEST_CLOSURE = 0.050
PEAK_LIMIT = 0.75  # -2.5 dBFS sample peak keeps the true peak under -1 dBTP
SOX = ["sox", "-D", "-R", "-V1"]
FORMAT = ["-r", str(RATE), "-c", "1", "-b", "16", "-e", "signed-integer"]
# eSpeak NG ends each utterance with half a second of silence. It is cut so a phrase
# plays as soon as it is tapped, then a short fixed lead-in and tail are added back so
# one-word phrases do not sound clipped and every clip starts and ends the same way.
# The short fades remove any step left where the silence was cut.
TRIM = ["silence", "1", "0.01", "0.2%", "reverse", "silence", "1", "0.01", "0.2%",
        "fade", "q", "0.02", "reverse", "fade", "q", "0.005"]
PAD = ["pad", "0.08", "0.22"]


def run(command, **kwargs):
    subprocess.run(command, check=True, **kwargs)


def spoken_form(text):
    """Spells "ll" as "y" for the voice, which then says [ʝ] as most of Spain does today."""
    return text.replace("ll", "y").replace("Ll", "Y")


def tighten(source, target):
    """Shortens every silence inside the phrase to LONGEST_CLOSURE, cutting from its middle."""
    rate, samples = sound_stats.read_samples(source)
    size = round(rate * sound_stats.WINDOW_SECONDS)
    levels = list(sound_stats.windows(rate, samples))
    quiet = [level < sound_stats.SILENCE_DBFS for level in levels]
    keep = round(LONGEST_CLOSURE / sound_stats.WINDOW_SECONDS)
    cuts = []
    index = 0
    while index < len(quiet):
        if not quiet[index]:
            index += 1
            continue
        end = index
        while end < len(quiet) and quiet[end]:
            end += 1
        inside = index > 0 and end < len(quiet)
        if inside and end - index > keep:
            first = index + keep // 2
            cuts.append((first * size, (first + end - index - keep) * size))
        index = end
    kept = []
    position = 0
    for start, stop in cuts:
        kept.append(samples[position:start])
        position = stop
    kept.append(samples[position:])
    with wave.open(str(target), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(part.tobytes() for part in kept))


def rate_of(path, syllables):
    _, span, _ = sound_stats.speech_shape(path)
    return syllables / span


def speak(text, speed, work, tempo=None):
    """Returns a trimmed, tightened take of the phrase at one eSpeak NG speed."""
    tag = f"{speed}" if tempo is None else f"{speed}t{tempo:.3f}"
    raw, trimmed, tight = work / f"{tag}.raw.wav", work / f"{tag}.trim.wav", work / f"{tag}.wav"
    if tight.exists():
        return tight
    run(["espeak-ng", "-v", "es", "-s", str(speed), "-g", "0", "-p", "50", "-a", "100",
         "-w", str(raw), "--stdin"], input=spoken_form(text).encode("utf-8"))
    effects = TRIM if tempo is None else ["tempo", "-s", f"{tempo:.3f}", *TRIM]
    run([*SOX, str(raw), *FORMAT, str(trimmed), *effects])
    tighten(trimmed, tight)
    return tight


def take_at_pace(text, pace, work):
    syllables = sound_stats.syllables(text)
    best = min(SPEEDS, key=lambda speed: (abs(rate_of(speak(text, speed, work), syllables) - pace), speed))
    take = speak(text, best, work)
    rate = rate_of(take, syllables)
    if best == SLOWEST_SPEED and rate > pace:
        take = speak(text, best, work, tempo=round(pace / rate, 3))
    return take


def level(source, target, lufs, work):
    """Writes source at the given integrated loudness, its peaks held by a limiter.

    The limiter takes a little loudness off the loudest phrases, so the gain is measured
    again and corrected until the result reads as the target to the meter's 0.1 LU.
    """
    gain = 0.0
    for _ in range(6):
        run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
             "-fflags", "+bitexact", "-i", str(source),
             "-af", f"volume={gain:.2f}dB:precision=double,alimiter=limit={PEAK_LIMIT}:attack=5:"
                    "release=50:level=0:asc=0:latency=1",
             "-map_metadata", "-1", "-flags:a", "+bitexact", "-fflags", "+bitexact",
             "-c:a", "pcm_s16le", "-ar", str(RATE), "-ac", "1", str(target)])
        measured, _ = sound_stats.loudness(target)
        if abs(measured - lufs) < 0.15:
            return
        gain += lufs - measured
    raise RuntimeError(f"{target}: loudness stays at {measured} LUFS, not {lufs}")


def phrases(out_dir):
    out_dir.mkdir(parents=True, exist_ok=True)
    lines = [line.split("\t", 1) for line in sys.stdin.read().splitlines() if line]
    with tempfile.TemporaryDirectory() as scratch:
        for name, text in lines:
            work = Path(scratch) / name
            work.mkdir()
            for suffix, pace in (("", PACE), ("_slow", SLOW_PACE)):
                padded = work / f"padded{suffix}.wav"
                run([*SOX, str(take_at_pace(text, pace, work)), *FORMAT, str(padded), *PAD])
                level(padded, out_dir / f"{name}{suffix}.wav", TARGET_LUFS, work)


def main(argv):
    if len(argv) == 3 and argv[1] == "phrases":
        phrases(Path(argv[2]))
        return 0
    if len(argv) == 5 and argv[1] == "level":
        with tempfile.TemporaryDirectory() as scratch:
            level(Path(argv[2]), Path(argv[3]), float(argv[4]), Path(scratch))
        return 0
    print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
