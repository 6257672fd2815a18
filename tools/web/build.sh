#!/usr/bin/env bash
# Builds the course as a static web site in build-web/site/:
#
#   tools/web/build.sh
#
# It installs what it needs when missing (Debian's emscripten, chromium for the browser
# tests, the headers the app uses), builds SDL2, SDL2_image, SDL2_ttf, freetype, libpng
# and zlib for WebAssembly from Debian's source packages once, into a cache folder keyed
# by their versions ($SU_WEB_CACHE, default ${XDG_CACHE_HOME:-~/.cache}/spanish-unit1-web),
# then builds the app into build-web/ ($SU_WEB_BUILD_DIR) and writes the site: index.html,
# the .js and .wasm, the course as preloaded data, the web app manifest with its icons and
# the service worker. tools/web/serve shows it on 127.0.0.1.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/tools/web"
build="${SU_WEB_BUILD_DIR:-$root/build-web}"
cache="${SU_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/spanish-unit1-web}"
export NODE_PATH=/usr/share/nodejs # emcc's own JavaScript tools need Debian's acorn
say() { echo "web build: $*"; }
began=$SECONDS

# --- What the build needs, from Debian -------------------------------------------------
need=()
for pkg in emscripten chromium nodejs cmake ninja-build pkg-config dpkg-dev python3 \
  nlohmann-json3-dev xz-utils python3-fonttools; do
  dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q '^install ok installed' ||
    need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  say "installing ${need[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends \
    "${need[@]}"
fi

# --- A private APT that knows the sources of the system's Debian archive ---------------
# Nothing under /etc changes: APT_CONFIG points at a configuration of our own. Only the
# stanzas signed by Debian's archive key are taken, and not the security suite, whose
# source pool is not served where this runs; the sources are then those of the release and
# its updates.
apt_dir="$cache/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list.d/debian.sources"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk -v RS= -v ORS='\n\n' '/debian-archive-keyring/ && !/-security/' "$f" |
    sed 's/^Types:.*/Types: deb-src/' >>"$apt_dir/sources.list.d/debian.sources"
done
: >"$apt_dir/sources.list"
if [ -f /etc/apt/sources.list ]; then
  grep -E '^deb +(\[[^]]*\] +)?https?://[^ ]*debian' /etc/apt/sources.list | grep -v -- '-security' |
    sed 's/^deb /deb-src /' >"$apt_dir/sources.list" || true
fi
cat >"$apt_dir/apt.conf" <<CONF
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
APT::Sandbox::User "root";
CONF
export APT_CONFIG="$apt_dir/apt.conf"
if ! apt-get -q update >"$apt_dir/update.log" 2>&1; then
  # Offline: the lists of an earlier build still name the versions its cache holds.
  ls "$apt_dir/lists"/*Sources* >/dev/null 2>&1 || { cat "$apt_dir/update.log" >&2; exit 1; }
  say "cannot update the source lists; using those of an earlier build"
fi
sources=()
for src in libsdl2 libsdl2-image libsdl2-ttf freetype libpng1.6 zlib; do
  version=$(apt-cache showsrc --only-source "$src" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -V | tail -n1)
  [ -n "$version" ] || { echo "web build: no Debian source package $src" >&2; exit 1; }
  sources+=("$src=$version")
done

# --- The libraries, once for each set of versions --------------------------------------
key=$(printf '%s\n' "$(emcc --version | head -n1)" "${sources[@]}" |
  cat - "$here/libs.sh" | sha256sum | cut -c1-16)
prefix="$cache/$key"
if [ -f "$prefix/.complete" ]; then
  say "libraries from $prefix"
else
  say "building the libraries into $prefix (once for these versions)"
  rm -rf "$prefix"
  lib_began=$SECONDS
  "$here/libs.sh" "$prefix.new" "${sources[@]}"
  printf '%s\n' "${sources[@]}" >"$prefix.new/.complete"
  rm -rf "$prefix" && mv "$prefix.new" "$prefix"
  say "libraries built in $((SECONDS - lib_began)) s"
fi
unset APT_CONFIG

# --- The app and the site --------------------------------------------------------------
app_began=$SECONDS
mkdir -p "$build"
emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSU_WEB_PREFIX="$prefix" -DSU_BUILD_TESTS=OFF -DSU_BUILD_BENCH=OFF -DSU_HARDENING=OFF -DSU_WERROR=ON >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" --target spanish-unit1-site
say "app and site built in $((SECONDS - app_began)) s (all: $((SECONDS - began)) s)"
say "the site is in $build/site; tools/web/serve shows it"
