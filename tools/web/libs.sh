#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, SDL2_image, SDL2_ttf, freetype,
# libpng, zlib) for WebAssembly from Debian's own source packages, as static libraries
# installed into PREFIX:
#
#   APT_CONFIG=... tools/web/libs.sh PREFIX PACKAGE=VERSION ...
#
# build.sh calls it once for each set of versions, with APT_CONFIG naming its private
# configuration that has the deb-src lines, and keeps PREFIX between builds.
set -euo pipefail
prefix=$1
shift
jobs=$(nproc)
mkdir -p "$(dirname "$prefix")"
work=$(mktemp -d "${prefix%/}.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
[ -z "${SU_WEB_KEEP_WORK:-}" ] || trap - EXIT # to look into a failed build
export NODE_PATH=/usr/share/nodejs # emcc's own JavaScript tools need Debian's acorn

# --- The sources, through the private APT configuration build.sh made ---------------
echo "web libraries: fetching the Debian sources of $*"
mkdir -p "$work/src"
(cd "$work/src" && apt-get -q source "$@" >"$work/apt-source.log" 2>&1) ||
  { cat "$work/apt-source.log" >&2; exit 1; }

srcdir() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -n1; }

mkdir -p "$prefix/include" "$prefix/lib"
cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_C_FLAGS=-O2)
build_cmake() { # NAME SOURCE ARGS...
  local name=$1 src=$2
  shift 2
  echo "web libraries: $name"
  emcmake cmake -S "$src" -B "$work/build-$name" "${cmake_common[@]}" "$@" \
    >"$work/$name.log" 2>&1 &&
    cmake --build "$work/build-$name" -j"$jobs" >>"$work/$name.log" 2>&1 &&
    cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 ||
    { tail -n 40 "$work/$name.log" >&2; echo "web libraries: $name failed" >&2; exit 1; }
}

# zlib's own CMake does not configure under emcmake; its sources compile as they are
# (without the gz* file functions, which nothing here uses).
echo "web libraries: zlib"
z=$(srcdir zlib)
(cd "$z" && for c in adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil; do
  emcc -O2 -c "$c.c" -o "$work/z-$c.o"
done)
emar rcs "$prefix/lib/libz.a" "$work"/z-*.o
cp "$z/zlib.h" "$z/zconf.h" "$prefix/include/"

build_cmake libpng "$(srcdir libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
  -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=OFF
# Freetype on the zlib above: without it, it compiles in a copy of its own, whose symbols
# then clash with zlib's when the app links both.
build_cmake freetype "$(srcdir freetype)" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
build_cmake sdl2 "$(srcdir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
build_cmake sdl2_image "$(srcdir libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_AVIF=OFF \
  -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF \
  -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF \
  -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_BACKEND_STB=OFF
build_cmake sdl2_ttf "$(srcdir libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF \
  -DSDL2TTF_HARFBUZZ=OFF
echo "web libraries: done"
