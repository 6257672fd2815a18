#!/usr/bin/env bash
# Records every golden session's answers anew from the program in BUILD_DIR:
#
#   tests/golden/record.sh BUILD_DIR [NAME ...]
#
# Run it when a change to what the drive mode answers is meant (a new instance, a new
# text, a fault put right), then read `git diff --stat tests/golden` and the summary
# below before committing: every session listed as changed should be one the change
# explains.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [NAME ...]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
program="$1/spanish-unit1"
[ -x "$program" ] || { echo "$0: no program at $program; build it first" >&2; exit 2; }
shift
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for drive in "$here"/*.drive; do
    names+=("$(basename "$drive" .drive)")
  done
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The sessions are independent: they record side by side, a few at a time.
printf '%s\n' "${names[@]}" |
  xargs -P 8 -I{} sh -c '"$1" "$2" "$3" >"$4/$3.out"' sh "$here/replay.sh" "$program" {} "$scratch"

changed=0
for name in "${names[@]}"; do
  if ! cmp -s "$scratch/$name.out" "$here/$name.out" 2>/dev/null; then
    echo "changed: $name"
    changed=$((changed + 1))
    cp "$scratch/$name.out" "$here/$name.out"
  fi
done
echo "recorded ${#names[@]} sessions, $changed changed"
