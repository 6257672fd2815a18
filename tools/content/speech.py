#!/usr/bin/env python3
"""Speaks every course phrase twice, at a learner's pace and slowly, and levels the
answer chimes, writing 16-bit mono 22050 Hz WAV files.

  speech.py phrases OUT_DIR      reads "sound name<TAB>Spanish text" lines on stdin and
                                 writes OUT_DIR/<name>.wav and OUT_DIR/<name>_slow.wav
  speech.py level IN OUT LUFS    brings a chime to the given integrated loudness

At a learner's pace eSpeak NG gets no extra gap between words, so the words run
together the way Spanish joins them; its speed is chosen per phrase, from a fixed list,
as the one that brings the phrase nearest the target syllables a second: one fixed
speed would rush a short phrase and drag a long one. The slow recording is there to
let the learner hear where each word begins: eSpeak NG puts a gap after every word,
each gap is then set to one fixed pause, and the speed is the one that brings the
phrase nearest 1.68 times the length of its normal recording. A phrase still too short
at the slowest speed eSpeak NG accepts, which is not much slower than a learner's pace,
is made at that speed and stretched in time, without a change of pitch, by what is
left.

eSpeak NG gives every "?" the rise of a yes-no question. A question with a question
word ("¿Cómo...?", "¿De dónde...?") falls at its end in Spanish, so it is spoken as a
statement; the written text keeps its question marks.

Every option of every tool is pinned, so the same course gives the same bytes.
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
SLOW_LENGTH = 1.68  # times the normal recording's speech
SHORTEST_SLOW_LENGTH = sound_stats.SLOW_LENGTH_RATIO + 0.05
SLOWEST_SLOW_PACE = sound_stats.SLOW_PACE[0] + 0.05
SPEEDS = range(80, 201, 4)
# The slowest speed eSpeak NG accepts; a phrase still too short there is stretched in
# time without a change of pitch.
SLOWEST_SPEED = 80
STRETCH_TRIES = 5
# A stop consonant's closure is silent and grows with a slow speed; it is shortened to
# this so the word still sounds joined.
LONGEST_CLOSURE = 0.050
# The slow recording's gap after each word, in eSpeak NG's units of 10 ms at its
# default speed: long enough at every speed to stand out from any closure, which is
# how a silence is told to be a word boundary.
WORD_GAP = 20
WORD_BOUNDARY = 0.120
# Every pause between words in a slow recording is set to this.
WORD_PAUSE = 0.200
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
    """Spells "ll" as "y" for the voice, which then says [ʝ] as most of Spain does today,
    and gives a question with a question word a statement's falling end."""
    spoken = text.replace("ll", "y").replace("Ll", "Y")
    if sound_stats.question_kind(text) == "wh":
        spoken = spoken.replace("¿", "").replace("?", ".")
    return spoken


def tighten(source, target, pauses=False):
    """Shortens every silence inside the phrase to LONGEST_CLOSURE, cutting from its
    middle; with pauses, a silence as long as a word gap becomes WORD_PAUSE instead."""
    rate, samples = sound_stats.read_samples(source)
    size = round(rate * sound_stats.WINDOW_SECONDS)
    levels = list(sound_stats.windows(rate, samples))
    quiet = [level < sound_stats.SILENCE_DBFS for level in levels]
    closure = round(LONGEST_CLOSURE / sound_stats.WINDOW_SECONDS)
    boundary = round(WORD_BOUNDARY / sound_stats.WINDOW_SECONDS)
    pause = round(WORD_PAUSE / sound_stats.WINDOW_SECONDS)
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
        keep = pause if pauses and end - index >= boundary else closure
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


def span_of(path):
    return sound_stats.speech_shape(path)[1]


def speak(text, speed, work, tempo=None, slow=False):
    """Returns a trimmed, tightened take of the phrase at one eSpeak NG speed, its words
    parted by pauses when slow."""
    tag = ("s" if slow else "n") + (f"{speed}" if tempo is None else f"{speed}t{tempo:.3f}")
    raw, trimmed, tight = work / f"{tag}.raw.wav", work / f"{tag}.trim.wav", work / f"{tag}.wav"
    if tight.exists():
        return tight
    gap = WORD_GAP if slow else 0
    run(["espeak-ng", "-v", "es", "-s", str(speed), "-g", str(gap), "-p", "50", "-a", "100",
         "-w", str(raw), "--stdin"], input=spoken_form(text).encode("utf-8"))
    effects = TRIM if tempo is None else ["tempo", "-s", f"{tempo:.3f}", *TRIM]
    run([*SOX, str(raw), *FORMAT, str(trimmed), *effects])
    tighten(trimmed, tight, pauses=slow)
    return tight


def take_at_pace(text, pace, work):
    syllables = sound_stats.syllables(text)
    best = min(SPEEDS, key=lambda speed: (abs(rate_of(speak(text, speed, work), syllables) - pace), speed))
    return speak(text, best, work)


def slow_take(text, normal_span, work):
    """The slow take whose length is nearest SLOW_LENGTH times the normal one's, among
    those at least SHORTEST_SLOW_LENGTH times as long and no slower than
    SLOWEST_SLOW_PACE; stretched from the slowest speed when none is long enough."""
    syllables = sound_stats.syllables(text)

    def length(speed):
        return span_of(speak(text, speed, work, slow=True)) / normal_span

    fitting = [speed for speed in SPEEDS if length(speed) >= SHORTEST_SLOW_LENGTH
               and rate_of(speak(text, speed, work, slow=True), syllables) >= SLOWEST_SLOW_PACE]
    if fitting:
        best = min(fitting, key=lambda speed: (abs(length(speed) - SLOW_LENGTH), speed))
        return speak(text, best, work, slow=True)
    # The fixed pauses and the shortened closures do not stretch, so the tempo is
    # corrected from the stretched take's own length until it reaches the target.
    tempo = length(SLOWEST_SPEED) / SLOW_LENGTH
    for _ in range(STRETCH_TRIES):
        take = speak(text, SLOWEST_SPEED, work, tempo=round(tempo, 3), slow=True)
        reached = span_of(take) / normal_span
        if reached >= SHORTEST_SLOW_LENGTH:
            return take
        tempo *= reached / SLOW_LENGTH
    raise RuntimeError(f"{text}: the slow recording stays at {reached:.2f} times the normal one")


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
            normal = take_at_pace(text, PACE, work)
            slow = slow_take(text, span_of(normal), work)
            for suffix, take in (("", normal), ("_slow", slow)):
                padded = work / f"padded{suffix}.wav"
                run([*SOX, str(take), *FORMAT, str(padded), *PAD])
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
