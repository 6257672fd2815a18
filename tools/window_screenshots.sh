#!/usr/bin/env bash
# Takes the software centres' screenshots (the metainfo's) from the real window: the
# built app plays a script of drive commands on its real clock in an X display 889
# pixels high, where it opens its window at 480 × 800, and writes each picture from the
# frame it draws. The last two are taken from the keyboard (`press`), with the focus ring. Uses $DISPLAY when it is set, else a virtual X server of its own.
#
#   tools/window_screenshots.sh [PROGRAM]
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$0")/.."
app=${1:-build/spanish-unit1}
out=docs/screenshots
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A screenshot is written from the next frame, so every one is followed by a wait.
cat >"$scratch/script" <<CMDS
wait 3300
screenshot $scratch/window-menu.png
wait 100
tap part2.part2Button
tap startButton
tap infoMessage1.msgBackLayer
wait 900
screenshot $scratch/window-listen.png
wait 100
tap nextButton
tap nextButton
tap nextButton
tap nextToButton
tap infoMessage2.msgBackLayer
tap answer3Button
tap answer1Button
wait 300
screenshot $scratch/window-question-answered.png
wait 900
tap skipButton
tap skipButton
tap skipButton
tap infoMessage3.msgBackLayer
tap skipButton
tap skipButton
tap skipButton
tap skipButton
tap infoMessage4.msgBackLayer
tap readButton4
wait 100
screenshot $scratch/window-reading.png
wait 100
tap skipButton
tap skipButton
tap skipButton
tap skipButton
wait 100
screenshot $scratch/window-results.png
wait 100
tap homeButton
tap glossaryButton
wait 100
screenshot $scratch/window-glossary.png
wait 100
tap homeButton
press Tab
wait 200
screenshot $scratch/window-menu-focus.png
wait 100
press Return
wait 200
screenshot $scratch/window-overlay-focus.png
wait 100
quit
CMDS

# Without a display the script runs itself again inside a virtual X server; xvfb-run is a
# POSIX shell script, through which an exported bash function would not pass.
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 600x889x24" "$self" "$app"
  exit
fi
SDL_AUDIODRIVER=dummy SPANISH_UNIT1_SCRIPT="$scratch/script" \
  "$app" --seed 3 --data-dir "$scratch/data"
for shot in "$scratch"/window-*.png; do
  size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$shot")
  [ "$size" = 480x800 ] || { echo "window_screenshots: $shot is $size, not 480x800" >&2; exit 1; }
  cp "$shot" "$out/"
done
echo "window_screenshots: written to $out"
