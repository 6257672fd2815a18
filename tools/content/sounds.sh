#!/usr/bin/env bash
# Speaks every course phrase with eSpeak NG and synthesises the answer chimes with SoX,
# writing 16-bit mono 22050 Hz WAV files into <out>/sounds. SoX runs with dither off and
# its random generators seeded (-D -R) so that the same inputs give the same bytes.
set -euo pipefail
repo=$1
out=$2/sounds
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

format=(-r 22050 -c 1 -b 16 -e signed-integer)
sox_cmd=(sox -D -R -V1)

# A learner's pace: slower than conversational speech, with a short gap between words.
voice=(-v es -s 130 -g 4)

# eSpeak NG ends each utterance with half a second of silence. It is cut so a phrase
# plays as soon as it is tapped, then a short fixed lead-in and tail are added back so
# one-word phrases do not sound clipped and every clip starts and ends the same way.
# The short fades remove any step left where the silence was cut.
speech_effects=(
  silence 1 0.01 0.2% reverse silence 1 0.01 0.2% fade q 0.02 reverse fade q 0.005
  norm -1 pad 0.08 0.22
)

# The lists are read before the loop so that a course error stops the script.
phrases=$(node "$repo/tools/content/sound-list.mjs" "$repo" phrases)
right=$(node "$repo/tools/content/sound-list.mjs" "$repo" feedback right)
wrong=$(node "$repo/tools/content/sound-list.mjs" "$repo" feedback wrong)

while IFS=$'\t' read -r name text; do
  printf '%s' "$text" | espeak-ng "${voice[@]}" --stdin -w "$work/$name.raw.wav"
  "${sox_cmd[@]}" "$work/$name.raw.wav" "${format[@]}" "$out/$name.wav" "${speech_effects[@]}"
done <<<"$phrases"

# A correct answer: two bright bell-like notes a fifth apart (C6 then G6), each with a
# quick attack and a long decay, the second starting as the first rings out.
"${sox_cmd[@]}" "${format[@]}" -n "$work/note1.wav" synth 0.30 sine 1046.50 fade l 0.005 0.30 0.25
"${sox_cmd[@]}" "${format[@]}" -n "$work/note2.wav" synth 0.28 sine 1567.98 fade l 0.005 0.28 0.24 pad 0.12
"${sox_cmd[@]}" -m "$work/note1.wav" "$work/note2.wav" "${format[@]}" "$out/$right.wav" norm -3

# A wrong answer: a soft, low buzz. Two sawtooths 6 Hz apart beat against each other,
# and the low-pass filter takes the edge off so it reads as "not quite" rather than an alarm.
"${sox_cmd[@]}" "${format[@]}" -n "$out/$wrong.wav" \
  synth 0.35 sawtooth 98 sawtooth mix 104 lowpass 700 fade h 0.02 0.35 0.15 norm -6
