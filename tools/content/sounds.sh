#!/usr/bin/env bash
# Speaks every course phrase with eSpeak NG, at a learner's pace and slowly, and
# synthesises the answer chimes with SoX, writing 16-bit mono 22050 Hz WAV files into
# <out>/sounds, all levelled by loudness. SoX runs with dither off and its random
# generators seeded (-D -R), and ffmpeg writes bit-exact files without metadata, so that
# the same inputs give the same bytes.
set -euo pipefail
repo=$1
out=$2/sounds
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

format=(-r 22050 -c 1 -b 16 -e signed-integer)
sox_cmd=(sox -D -R -V1)

# Each phrase at a learner's pace and again slowly, both at the course's loudness.
node "$repo/tools/content/sound-list.mjs" "$repo" phrases >"$work/phrases.tsv"
python3 "$repo/tools/content/speech.py" phrases "$out" <"$work/phrases.tsv"
right=$(node "$repo/tools/content/sound-list.mjs" "$repo" feedback right)
wrong=$(node "$repo/tools/content/sound-list.mjs" "$repo" feedback wrong)

# The chimes sit 3 LU under the speech, so that the answer, not the feedback, is what
# the learner hears most.
chime_lufs=-23

# A correct answer: two bright bell-like notes a fifth apart (C6 then G6), each with a
# quick attack and a long decay, the second starting as the first rings out.
"${sox_cmd[@]}" "${format[@]}" -n "$work/note1.wav" synth 0.30 sine 1046.50 fade l 0.005 0.30 0.25
"${sox_cmd[@]}" "${format[@]}" -n "$work/note2.wav" synth 0.28 sine 1567.98 fade l 0.005 0.28 0.24 pad 0.12
"${sox_cmd[@]}" -m "$work/note1.wav" "$work/note2.wav" "${format[@]}" "$work/right.wav" norm -3
python3 "$repo/tools/content/speech.py" level "$work/right.wav" "$out/$right.wav" "$chime_lufs"

# A wrong answer: a soft, low buzz. Two sawtooths 6 Hz apart beat against each other,
# and the low-pass filter takes the edge off so it reads as "not quite" rather than an alarm.
# Their lowest harmonics are filtered out, since a phone's or a laptop's speaker plays
# nothing under about 300 Hz: the ear still hears the 98 Hz buzz from the harmonics
# above, which those speakers do play.
"${sox_cmd[@]}" "${format[@]}" -n "$work/wrong.wav" \
  synth 0.35 sawtooth 98 sawtooth mix 104 highpass 350 highpass 350 lowpass 1200 \
  fade h 0.02 0.35 0.15 norm -6
python3 "$repo/tools/content/speech.py" level "$work/wrong.wav" "$out/$wrong.wav" "$chime_lufs"
