#!/usr/bin/env bash
# Checks freshly generated content before it replaces content/: every file the manifest
# names exists, every sound is 16-bit mono 22050 Hz PCM with a length that suits it,
# and every picture is an SVG that a real renderer can draw.
set -euo pipefail
repo=$1
out=$2
right=$(node "$repo/tools/content/sound-list.mjs" "$repo" feedback right)
wrong=$(node "$repo/tools/content/sound-list.mjs" "$repo" feedback wrong)
errors=0
fail() {
  echo "verify: $*" >&2
  errors=$((errors + 1))
}

# shellcheck disable=SC2016 # the single-quoted text is JavaScript, not shell
listed=$(node -e '
  const manifest = require(process.argv[1]);
  for (const [group, entries] of Object.entries(manifest)) {
    for (const [name, value] of Object.entries(entries)) {
      // A font family names its files, and the system family that stands in for them.
      const paths = typeof value === "string" ? [value]
        : Object.entries(value).filter(([key]) => key !== "system").map(([, path]) => path);
      for (const path of paths) {
        console.log(`${group}\t${name}\t${path}`);
      }
    }
  }' "$out/assets.json")
while IFS=$'\t' read -r group name path; do
  [ -f "$out/$path" ] || fail "$group $name: $path is missing"
done <<<"$listed"

# Spoken phrases must be long enough to hear as words and short enough to repeat
# without the learner waiting (a slow recording may take longer); the chimes must be brief so they never overlap the next
# question.
for wav in "$out"/sounds/*.wav; do
  name=$(basename "$wav" .wav)
  format=$(soxi -r "$wav")/$(soxi -c "$wav")/$(soxi -b "$wav")/$(soxi -e "$wav")
  [ "$format" = "22050/1/16/Signed Integer PCM" ] || fail "$name.wav is $format"
  case $name in
    "$right" | "$wrong") range="0.2 0.6" ;;
    *_slow) range="0.6 5.0" ;;
    *_forms) range="1.0 6.0" ;;
    *) range="0.6 3.0" ;;
  esac
  duration=$(soxi -D "$wav")
  awk -v d="$duration" -v r="$range" 'BEGIN { split(r, b, " "); exit !(d >= b[1] && d <= b[2]) }' ||
    fail "$name.wav lasts ${duration}s, outside ${range/ /-}s"
done

render=$(mktemp -d)
trap 'rm -rf "$render"' EXIT
for svg in "$out"/pictures/*.svg; do
  name=$(basename "$svg" .svg)
  rsvg-convert -w 64 -h 64 -o "$render/$name.png" "$svg" 2>"$render/$name.log" ||
    fail "$name.svg does not render: $(cat "$render/$name.log")"
done

# Loudness, peaks, pace and the silences inside each phrase.
python3 "$repo/tools/content/sound_stats.py" check "$out" "${SU_UNIT_COURSE:-$repo/content/course.json}" ||
  errors=$((errors + 1))

# Each lesson's pictures are four different files that stand out from their cards.
unit_dir=$(dirname "${SU_UNIT_COURSE:-$repo/content/course.json}")
python3 "$repo/tools/content/picture_check.py" check "$out" "$unit_dir" || errors=$((errors + 1))

((errors == 0)) || exit 1
