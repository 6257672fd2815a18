#!/usr/bin/env bash
# Regenerates the README's screenshots by driving the built app through its scripted
# mode, so that the pictures always show the app as it is. Run after building.
set -euo pipefail
cd "$(dirname "$0")/.."
app=${1:-build/spanish-unit1}
out=docs/screenshots
data=$(mktemp -d)
review_data=$(mktemp -d)
trap 'rm -rf "$data" "$review_data"' EXIT
mkdir -p "$out"

shoot() { # a drive script on stdin; every answer must be ok; arguments go to the app
  "$app" --drive --seed 3 --data-dir "$data" "$@" | while read -r line; do
    case "$line" in *'"ok":false'*) echo "screenshots: $line" >&2; exit 1 ;; esac
  done
}

# The main menu under the splash, after the fade, with the options menu, then a lesson.
shoot <<CMDS
wait 100
screenshot $out/menu-splash.png
wait 3200
screenshot $out/menu.png
key menu
screenshot $out/menu-options.png
key menu
tap part2.part2Button
tap startButton
screenshot $out/overlay-listen.png
tap infoMessage1.msgBackLayer
wait 900
screenshot $out/listen.png
tap nextButton
tap nextButton
tap nextButton
tap nextToButton
screenshot $out/overlay-picture-quiz.png
tap infoMessage2.msgBackLayer
tap answer3Button
tap answer1Button
wait 300
screenshot $out/question-answered.png
wait 800
tap skipButton
tap skipButton
tap skipButton
screenshot $out/overlay-listening-pass.png
tap infoMessage3.msgBackLayer
wait 900
screenshot $out/listening-pass.png
tap skipButton
tap skipButton
tap skipButton
tap skipButton
screenshot $out/overlay-reading.png
tap infoMessage4.msgBackLayer
tap readButton4
screenshot $out/reading.png
tap skipButton
tap skipButton
tap skipButton
tap skipButton
screenshot $out/results.png
tap reviewButton
wait 900
screenshot $out/review.png
tap reviewSheet.reviewQuizButton
tap reviewSheet.reviewAnswer2
wait 300
screenshot $out/review-question.png
tap reviewSheet.reviewDoneButton
tap homeButton
tap glossaryButton
screenshot $out/glossary.png
swipe left
wait 80
screenshot $out/glossary-sliding.png
tap homeButton
key menu
tap options_mc.aboutButton
screenshot $out/credits.png
tap homeButton
tap resetButton
screenshot $out/reset.png
tap noResetButton
quit
CMDS

# The promotion screen after lesson 5: skip through it quickly.
{
  echo "tap part5.part5Button"
  echo "tap startButton"
  echo "tap nextButton"; echo "tap nextButton"; echo "tap nextButton"; echo "tap nextToButton"
  for _ in $(seq 12); do echo "tap skipButton"; done
  echo "tap nextLessonButton"
  echo "screenshot $out/promotion.png"
  echo "quit"
} | shoot
# The learning aids of a lesson: the meaning shown under the phrase beside the slow
# button, a right answer with its meaning after a wrong one, the progress bar in the
# listening pass, and a right statement with its meaning.
shoot <<CMDS
tap part3.part3Button
tap startButton
tap infoMessage1.msgBackLayer
tap nextButton
wait 900
tap meaningButton
screenshot $out/listen-meaning.png
tap nextButton
tap nextButton
tap nextToButton
tap infoMessage2.msgBackLayer
wait 900
tap answer4Button
tap answer1Button
wait 300
screenshot $out/question-meaning.png
wait 700
tap skipButton
tap skipButton
tap skipButton
tap infoMessage3.msgBackLayer
tap answer1Button
wait 1000
tap answer1Button
wait 300
screenshot $out/listening-pass-progress.png
wait 700
tap skipButton
tap skipButton
tap infoMessage4.msgBackLayer
tap readButton1
tap readButton2
tap readButton3
tap readButton4
wait 300
screenshot $out/reading-meaning.png
quit
CMDS
# Review across days, on a data folder of its own and fixed dates: lesson 1 all skipped
# on the first day, lesson 2 on the next, whose menu then shows lesson 1's phrases due and
# a streak of two days; the review (a wrong picture, then the right one) and its summary.
# The taps are the right pictures of this seed's layouts.
data=$review_data shoot --today 2027-01-04 <<CMDS
tap part1.part1Button
tap startButton
tap infoMessage1.msgBackLayer
tap nextButton
tap nextButton
tap nextButton
tap nextToButton
tap infoMessage2.msgBackLayer
tap skipButton
tap skipButton
tap skipButton
tap skipButton
tap infoMessage3.msgBackLayer
tap skipButton
tap skipButton
tap skipButton
tap skipButton
tap infoMessage4.msgBackLayer
tap skipButton
tap skipButton
tap skipButton
tap skipButton
tap homeButton
wait 86400000
tap part2.part2Button
tap startButton
tap nextButton
tap nextButton
tap nextButton
tap nextToButton
tap skipButton
tap skipButton
tap skipButton
tap skipButton
tap skipButton
tap skipButton
tap skipButton
tap skipButton
tap skipButton
tap skipButton
tap skipButton
tap skipButton
tap homeButton
wait 3000
screenshot $out/menu-review.png
tap reviewCard.reviewCardButton
wait 900
tap reviewChoice1
tap reviewChoice3
wait 300
screenshot $out/review-session-question.png
wait 700
tap reviewChoice4
wait 1000
tap reviewChoice1
wait 1000
tap reviewChoice3
wait 1000
tap reviewChoice3
wait 1000
screenshot $out/review-session-summary.png
quit
CMDS
echo "screenshots: written to $out"
