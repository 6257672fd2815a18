#!/usr/bin/env bash
# Regenerates every asset under content/ (sounds, pictures, fonts, LICENSES.md and
# assets.json) from content/course.json and tools/pictures.json, installing the tools it
# needs when they are missing. Running it again gives byte-identical files.
#
#   tools/make_content.sh          regenerate content/
#   tools/make_content.sh --check  regenerate into a scratch folder and fail if content/
#                                  differs, e.g. after editing the course without rerunning
#   tools/make_content.sh --report measure the committed sounds (length, pace, loudness,
#                                  true peak, longest inner silence) and draw each
#                                  lesson's pictures side by side into docs/
#   tools/make_content.sh --unit DIR [--check]
#                                  the same for another unit's content folder DIR: its
#                                  sounds, pictures and fonts from DIR/course.json and
#                                  DIR/pictures.json (tools/pictures.json when it has none)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

mode="write"
target=content
while (($#)); do
  case $1 in
    --check) mode=check ;;
    --report) mode=report ;;
    --unit)
      [ -n "${2:-}" ] && [ -f "$2/course.json" ] ||
        { echo "make_content: --unit needs a folder holding course.json" >&2 && exit 2; }
      target=$(cd "$2" && pwd)
      shift
      ;;
    *) echo "usage: tools/make_content.sh [--unit DIR] [--check | --report]" >&2 && exit 2 ;;
  esac
  shift
done
# Every step of the pipeline reads the unit's course and picture list from here.
export SU_UNIT_COURSE=$repo/content/course.json SU_UNIT_PICTURES=$repo/tools/pictures.json
if [ "$target" != content ]; then
  SU_UNIT_COURSE=$target/course.json
  [ ! -f "$target/pictures.json" ] || SU_UNIT_PICTURES=$target/pictures.json
fi

# librsvg2-bin is only for checking that every picture renders; the app does not use it.
packages=(espeak-ng sox ffmpeg python3 fonts-dejavu-core librsvg2-bin)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node and npm are looked for as commands, since some Node packages bundle npm and
# conflict with Debian's separate npm package.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  echo "make_content: installing ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The emoji package is reinstalled from the lock file whenever the installed copy is
# missing or is not the pinned version.
pinned=$(node -p 'require("./tools/package.json").dependencies["@twemoji/svg"]')
installed=$(node -p 'try { require("./tools/node_modules/@twemoji/svg/package.json").version } catch { "" }')
if [ "$installed" != "$pinned" ]; then
  echo "make_content: installing @twemoji/svg $pinned" >&2
  (cd tools && npm ci --no-audit --no-fund --loglevel=error)
fi

# The report reads the committed content and regenerates nothing; its checks fail the
# report as they fail CI.
if [ "$mode" = report ]; then
  status=0
  python3 tools/content/sound_stats.py report "$target" || status=1
  python3 tools/content/picture_check.py sheets "$target" docs || status=1
  python3 tools/content/picture_check.py check "$target" || status=1
  exit "$status"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
out=$scratch/content

tools/content/sounds.sh "$repo" "$out"
node tools/content/pictures.mjs "$repo" "$out"
tools/content/licences.sh "$repo" "$out"
node tools/content/manifest.mjs "$repo" "$out"
tools/content/verify.sh "$repo" "$out"

# The generated folders hold nothing but pipeline output, so anything there that this
# run did not make is left over from an earlier course and is reported or removed.
generated_dirs=(sounds pictures fonts)
generated_files=(LICENSES.md assets.json)
if [ "$mode" = check ]; then
  status=0
  for dir in "${generated_dirs[@]}"; do
    diff -r "$out/$dir" "$target/$dir" >&2 || status=1
  done
  for file in "${generated_files[@]}"; do
    cmp "$out/$file" "$target/$file" >&2 || status=1
  done
  if ((status)); then
    echo "make_content: $target is out of date; run tools/make_content.sh" >&2
    exit 1
  fi
  echo "make_content: $target is up to date"
else
  for dir in "${generated_dirs[@]}"; do
    rm -rf "$target/$dir"
    cp -r "$out/$dir" "$target/$dir"
  done
  for file in "${generated_files[@]}"; do cp "$out/$file" "$target/$file"; done
  echo "make_content: $target regenerated"
fi
