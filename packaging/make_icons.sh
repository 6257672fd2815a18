#!/usr/bin/env bash
# Renders the launcher's PNG icons from the app's own picture, the speech balloon of the
# splash screen, so that the launcher and the window show the same icon. Run it again
# when content/pictures/splash.svg changes, and commit the results.
set -euo pipefail
cd "$(dirname "$0")"
command -v rsvg-convert >/dev/null || {
  echo "make_icons: rsvg-convert is missing (Debian package librsvg2-bin)" >&2
  exit 1
}
for size in 48 128 256; do
  rsvg-convert -w "$size" -h "$size" ../content/pictures/splash.svg \
    -o "icons/io.github.spanishunit1.SpanishUnit1-$size.png"
done
