#!/usr/bin/env bash
# Plays one golden drive session on the built program.
#
#   replay.sh PROGRAM NAME          writes the session's answers to standard output
#   replay.sh --check PROGRAM NAME  compares them with NAME.out byte for byte; on a
#                                   difference prints a readable diff and fails
#
# NAME.drive holds the commands, one a line. Its lines starting with "#" are not sent:
# "#seed N" gives the seed (every session has one, so that it replays exactly) and any
# other is a comment. "#today YYYY-MM-DD" gives the date the run begins on (2027-01-04 when
# not given), so that the review schedule's dates replay on any day. A folder NAME.data, when there is one, is copied in as the data
# directory before the program starts, so that a session can begin on stored files.
# The program runs in a fresh scratch folder with the data directory given as the
# relative path "data", so that no absolute path can reach its answers.
set -euo pipefail

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
if [ $# -ne 2 ]; then
  echo "usage: $0 [--check] PROGRAM NAME" >&2
  exit 2
fi
# Bash's own words stand in for realpath, dirname, sed and grep below: each program
# started costs a replay more than most sessions take.
program=$1
[[ $program == /* ]] || program=$PWD/$program
name=$2
here=${0%/*}
[[ $here == "$0" ]] && here=.
here=$(cd "$here" && pwd)
drive="$here/$name.drive"
[ -f "$drive" ] || { echo "$name: no $drive" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/run"
if [ -d "$here/$name.data" ]; then
  cp -R "$here/$name.data" "$scratch/run/data"
fi
# Every line not starting with "#" is sent, ended by a newline; the first "#seed N" and
# "#today YYYY-MM-DD" lines give the seed and the date.
seed=""
today=""
dated=0
commands=()
while IFS= read -r line || [ -n "$line" ]; do
  if [[ $line != \#* ]]; then
    commands+=("$line")
  elif [[ -z $seed && $line =~ ^#seed\ ([0-9]+)$ ]]; then
    seed=${BASH_REMATCH[1]}
  elif [[ $dated -eq 0 && $line =~ ^#today\ ([0-9-]*)$ ]]; then
    today=${BASH_REMATCH[1]}
    dated=1
  fi
done <"$drive"
[ -n "$seed" ] || { echo "$name: $drive has no \"#seed N\" line" >&2; exit 2; }
today=${today:-2027-01-04}
if [ ${#commands[@]} -gt 0 ]; then
  printf '%s\n' "${commands[@]}" >"$scratch/commands"
else
  : >"$scratch/commands"
fi

status=0
(cd "$scratch/run" &&
  SPANISH_UNIT1_CONTENT="$here/../../content" "$program" --drive --data-dir data --seed "$seed" \
    --today "$today" <"$scratch/commands" >"$scratch/answers" 2>"$scratch/log") || status=$?
if [ "$status" -ne 0 ]; then
  echo "$name: the program ended with status $status; its log ends:" >&2
  tail -n 30 "$scratch/log" >&2
  exit 1
fi

if [ "$check" -eq 0 ]; then
  cat "$scratch/answers"
  exit 0
fi
if [ ! -f "$here/$name.out" ]; then
  echo "$name: no recording $name.out; make one with tests/golden/record.sh BUILD_DIR $name" >&2
  exit 1
fi
if cmp -s "$scratch/answers" "$here/$name.out"; then
  exit 0
fi
echo "$name: the answers differ from $name.out (re-record with tests/golden/record.sh BUILD_DIR" \
  "when the change is meant). Each answer is shown below its command, state objects unfolded:" >&2
python3 "$here/unfold.py" "$scratch/commands" "$here/$name.out" >"$scratch/expected"
python3 "$here/unfold.py" "$scratch/commands" "$scratch/answers" >"$scratch/actual"
diff -u -F "^#[0-9]" --label "$name.out (recorded)" --label "$name (this build)" \
  "$scratch/expected" "$scratch/actual" | head -n 400 >&2 || true
exit 1
