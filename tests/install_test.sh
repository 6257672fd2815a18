#!/usr/bin/env bash
# Installs the built app into a scratch prefix and runs the installed program from there:
# it answers --help and --version, keeps its exit codes, finds the content under its own
# prefix (also after the prefix is moved) rather than in the source tree, and shows its
# main menu, and its uninstall removes what it installed. The desktop entry and the
# metainfo go through their validators where those are installed (desktop-file-utils,
# appstream, appstream-util); tools/package.sh checks the Debian package.
#
#   tests/install_test.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: install_test.sh BUILD_DIR}
id=io.github.spanishunit1.SpanishUnit1
scratch=$(mktemp -d)
# Every install rewrites the build's record of what it installed, which the uninstall
# target reads: the learner's own record is put back afterwards.
record=$build/install-record.txt
if [ -f "$record" ]; then
  cp -p "$record" "$scratch/record"
fi
restore_record() {
  if [ -f "$scratch/record" ]; then
    cp -p "$scratch/record" "$record"
  else
    rm -f "$record"
  fi
}
trap 'restore_record; rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "install_test: $*" >&2
  failures=$((failures + 1))
}

# Runs a command and checks its exit status.
expect_status() {
  local want=$1
  shift
  local got=0
  "$@" >"$scratch/out" 2>"$scratch/err" </dev/null || got=$?
  [ "$got" -eq "$want" ] || fail "$* exited $got, not $want: $(head -c 400 "$scratch/err")"
}

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/spanish-unit1 \
  share/spanish-unit1/course.json \
  share/spanish-unit1/pictures/splash.svg \
  share/applications/$id.desktop \
  share/metainfo/$id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$id.svg \
  share/icons/hicolor/48x48/apps/$id.png \
  share/icons/hicolor/128x128/apps/$id.png \
  share/icons/hicolor/256x256/apps/$id.png; do
  [ -e "$prefix/$f" ] || fail "the install has no $f"
done

unset SPANISH_UNIT1_CONTENT
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/data

check_prefix() {
  local at=$1
  local app=$at/bin/spanish-unit1

  expect_status 0 "$app" --help
  grep -q -- '--data-dir' "$scratch/out" || fail "--help does not name --data-dir"
  grep -q 'Exit status' "$scratch/out" || fail "--help does not tell the exit codes"
  for variable in SPANISH_UNIT1_CONTENT SPANISH_UNIT1_SCRIPT XDG_DATA_HOME XDG_DATA_DIRS; do
    grep -q "$variable" "$scratch/out" || fail "--help does not name $variable"
  done
  ! awk 'length > 80' "$scratch/out" | grep -q . || fail "--help has lines over 80 columns"
  grep -q 'Report bugs at ' "$scratch/out" || fail "--help does not say where to report bugs"
  expect_status 0 "$app" --version
  grep -Eqx 'spanish-unit1 [0-9]+\.[0-9]+\.[0-9]+' "$scratch/out" ||
    fail "--version says: $(cat "$scratch/out")"
  expect_status 1 "$app" --no-such-option
  expect_status 1 "$app" --seed not-a-number

  # The scripted mode names its content folder in the debug trace.
  local answers
  answers=$(printf 'state\nquit\n' |
    "$app" --drive --seed 1 --data-dir "$scratch/data" --verbose 2>"$scratch/err")
  grep -qF "content: $at/share/spanish-unit1" "$scratch/err" ||
    fail "the program under $at does not use its own content: $(grep content: "$scratch/err")"
  grep -q '"frame":2' <<<"$answers" || fail "drive mode does not reach the main menu"
  printf 'quit\n' | "$app" --drive --data-dir "$scratch/data" 2>"$scratch/err" >/dev/null
  [ ! -s "$scratch/err" ] || fail "the debug trace shows without --verbose: $(cat "$scratch/err")"

  # The window, on SDL's invisible driver, up to its first picture.
  expect_status 0 env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$app" --data-dir "$scratch/data" --exit-after-first-frame
  expect_status 3 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
    "$app" --data-dir "$scratch/data"
  expect_status 2 env SPANISH_UNIT1_CONTENT="$scratch/nowhere" "$app" --drive
}

check_prefix "$prefix"

# Fonts only through fontconfig, as on a system that keeps them elsewhere than Debian:
# Fedora's folder, and no data folder of Debian's layout to find them in.
fedora=$scratch/fedora/usr/share/fonts/dejavu-sans-fonts
mkdir -p "$fedora" "$scratch/fedora/empty" "$scratch/fedora/cache"
cp "$(dirname "$0")/../content/fonts/DejaVuSans.ttf" "$(dirname "$0")/../content/fonts/DejaVuSans-Bold.ttf" "$fedora/"
cat >"$scratch/fedora/fonts.conf" <<CONF
<?xml version="1.0"?>
<fontconfig>
  <dir>$scratch/fedora/usr/share/fonts</dir>
  <cachedir>$scratch/fedora/cache</cachedir>
</fontconfig>
CONF
[ ! -e "$prefix/share/spanish-unit1/fonts" ] || fail "the install ships fonts of its own"
fedora_env=(env XDG_DATA_DIRS="$scratch/fedora/empty" FONTCONFIG_FILE="$scratch/fedora/fonts.conf")
printf 'quit\n' | "${fedora_env[@]}" "$prefix/bin/spanish-unit1" --drive --verbose \
  --data-dir "$scratch/data" >/dev/null 2>"$scratch/err" || fail "no start with Fedora's fonts: $(cat "$scratch/err")"
grep -qF "fonts: $fedora/DejaVuSans.ttf, $fedora/DejaVuSans-Bold.ttf" "$scratch/err" ||
  fail "the fonts are not fontconfig's: $(grep fonts: "$scratch/err")"
expect_status 0 "${fedora_env[@]}" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$prefix/bin/spanish-unit1" --data-dir "$scratch/data" --exit-after-first-frame
# A prefix moved elsewhere still finds its content.
mv "$prefix" "$scratch/moved"
check_prefix "$scratch/moved"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$scratch/moved/share/applications/$id.desktop" ||
    fail "desktop-file-validate rejects the desktop entry"
else
  echo "install_test: desktop-file-validate not installed; desktop entry not validated" >&2
fi
metainfo=$scratch/moved/share/metainfo/$id.metainfo.xml
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --pedantic --no-net "$metainfo" >"$scratch/out" ||
    fail "appstreamcli rejects the metainfo: $(cat "$scratch/out")"
else
  echo "install_test: appstreamcli not installed; metainfo not validated" >&2
fi
if command -v appstream-util >/dev/null; then
  appstream-util validate-strict --nonet "$metainfo" >"$scratch/out" 2>&1 ||
    fail "appstream-util rejects the metainfo: $(cat "$scratch/out")"
else
  echo "install_test: appstream-util not installed; metainfo not validated strictly" >&2
fi
# The metainfo's newest release is the one NEWS begins with.
news_version=$(sed -n '1s/^Spanish Unit 1 \([0-9.]*\) .*/\1/p' "$(dirname "$0")/../NEWS")
grep -q "<release version=\"$news_version\"" "$metainfo" ||
  fail "the metainfo's releases do not match NEWS ($news_version)"

# The README's own prefix, ~/.local, and its forget-everything command: the content
# stays, so the program still starts.
export HOME=$scratch/learner
unset XDG_DATA_HOME
cmake --install "$build" --prefix "$HOME/.local" >/dev/null
expect_status 0 "$HOME/.local/bin/spanish-unit1" --drive
printf 'tap startButton\nwait 100\nquit\n' | "$HOME/.local/bin/spanish-unit1" --drive >/dev/null 2>&1
[ -d "$HOME/.local/share/$id" ] || fail "no progress folder $HOME/.local/share/$id"
rm -r "${XDG_DATA_HOME:-$HOME/.local/share}/$id"
expect_status 0 "$HOME/.local/bin/spanish-unit1" --drive
[ -f "$HOME/.local/share/spanish-unit1/course.json" ] || fail "forgetting progress lost the content"
# Without its content the installed program names every place it looked in, and never
# the source tree.
rm -r "$HOME/.local/share/spanish-unit1"
expect_status 2 "$HOME/.local/bin/spanish-unit1" --drive
grep -qF "$HOME/.local/share/spanish-unit1" "$scratch/err" || fail "the message does not say where it looked"
if grep -qF "$(cd "$(dirname "$0")/.." && pwd)/content" "$scratch/err"; then
  fail "the installed program looked in the source tree"
fi

# The uninstall target removes what the install put in a prefix, also after a staging
# install such as a package build makes, and nothing that was there before.
uprefix=$scratch/uninstall/prefix
mkdir -p "$uprefix/share/applications" "$uprefix/share/other"
echo "not the app's" >"$uprefix/share/other/keep.txt"
(cd "$uprefix" && find . | sort) >"$scratch/before"
cmake --install "$build" --prefix "$uprefix" --strip >/dev/null
[ -x "$uprefix/bin/spanish-unit1" ] || fail "the stripped install has no program"
if command -v file >/dev/null && file "$uprefix/bin/spanish-unit1" | grep -q "not stripped"; then
  fail "--strip left the program unstripped"
fi
DESTDIR=$scratch/uninstall/staging cmake --install "$build" --prefix /usr >/dev/null
[ -x "$scratch/uninstall/staging/usr/bin/spanish-unit1" ] || fail "the staging install has no program"
cmake --build "$build" --target uninstall >/dev/null || fail "the uninstall target failed"
(cd "$uprefix" && find . | sort) >"$scratch/after"
diff "$scratch/before" "$scratch/after" >"$scratch/out" ||
  fail "uninstalling left the prefix changed: $(cat "$scratch/out")"
[ -x "$scratch/uninstall/staging/usr/bin/spanish-unit1" ] || fail "uninstalling touched the staging install"
[ ! -e "$record" ] || fail "the uninstall kept its record"

if [ "$failures" -ne 0 ]; then
  echo "install_test: $failures failed" >&2
  exit 1
fi
echo "install_test: the installed program and its desktop files are in order"
