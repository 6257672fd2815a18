#!/usr/bin/env bash
# Copies the interface fonts with their licence and writes LICENSES.md, which says
# where every shipped asset comes from, who made it and under which terms.
set -euo pipefail
repo=$1
out=$2
dejavu=/usr/share/fonts/truetype/dejavu
emoji_dir=$repo/tools/node_modules/@twemoji/svg

mkdir -p "$out/fonts"
cp "$dejavu/DejaVuSans.ttf" "$dejavu/DejaVuSans-Bold.ttf" "$out/fonts/"
# Debian's copyright file, then the fonts' own licence as the font carries it (name
# record 13), which also covers the glyphs DejaVu took from the Arev fonts.
{
  cat /usr/share/doc/fonts-dejavu-core/copyright
  printf '\n\nThe licence embedded in DejaVuSans.ttf:\n\n'
  python3 - "$dejavu/DejaVuSans.ttf" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
for i in range(struct.unpack(">H", data[4:6])[0]):
    tag, _, offset, _ = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
    if tag == b"name":
        _, count, strings = struct.unpack(">HHH", data[offset:offset + 6])
        for j in range(count):
            platform, _, _, name_id, length, at = struct.unpack(
                ">HHHHHH", data[offset + 6 + 12 * j:offset + 18 + 12 * j])
            if name_id == 13 and platform == 3:
                start = offset + strings + at
                sys.stdout.write(data[start:start + length].decode("utf-16-be") + "\n")
                sys.exit(0)
sys.exit("no licence record in " + sys.argv[1])
PY
} >"$out/fonts/LICENSE"

emoji_version=$(node -p 'require(process.argv[1]).version' "$emoji_dir/package.json")
derived_icons=$(node -p 'Object.keys(require(process.argv[1]).derivedIcons ?? {}).join(", ")' \
  "${SU_UNIT_PICTURES:-$repo/tools/pictures.json}")

cat >"$out/LICENSES.md" <<MD
# Licences

Spanish Unit 1's program code is free software under the GNU General Public License,
version 3 or (at your option) any later version (GPL-3.0-or-later); the full text is
\`LICENSE\` in the source tree and \`/usr/share/common-licenses/GPL-3\` on Debian.

The course's own text and layouts (\`course.json\`, \`glossary.json\`, \`credits.json\`,
\`store.json\` and \`layout/\`) and the sounds made from the course text are this
project's own work under the Creative Commons Attribution-ShareAlike 4.0 International
licence (CC BY-SA 4.0), <https://creativecommons.org/licenses/by-sa/4.0/>.

Everything else under \`content/\` is made by \`tools/make_content.sh\` from the sources
below.

## Libraries compiled into the program

- **CLI11** (command-line parsing), Copyright (c) 2017-2020 University of Cincinnati,
  developed by Henry Schreiner under NSF AWARD 1414736; BSD-3-Clause licence.
- **nlohmann/json** (JSON reading), Copyright (c) 2013-2022 Niels Lohmann; MIT licence.

Their full notices are in the Debian package's \`copyright\` file
(\`packaging/debian/copyright\` in the source tree). SDL2, SDL_image, SDL_ttf and
SDL_mixer (zlib licence) are linked as the system's shared libraries.

## Pictures and icons: \`pictures/*.svg\` and the launcher icons

The launcher icons (\`packaging/icons/*.png\` and the installed
\`io.github.spanishunit1.SpanishUnit1.svg\`) are rendered from \`pictures/splash.svg\`,
the Twemoji speech balloon, and are under the same terms.


- **What:** Twemoji emoji artwork, one SVG per course picture and interface icon.
- **Source:** the \`@twemoji/svg\` package, version ${emoji_version} (pinned in
  \`tools/package.json\`), which packages optimised SVG files of the Twemoji set
  maintained by the jdecked/twemoji project.
- **Authors:** Copyright 2019 Twitter, Inc and other contributors; since 2023 the
  jdecked/twemoji maintainers and contributors.
- **Licence:** Creative Commons Attribution 4.0 International (CC BY 4.0),
  <https://creativecommons.org/licenses/by/4.0/>.
- **Changes:** the files are copied unaltered and renamed after the asset they show,
  except ${derived_icons}, which is made from the star (2b50) by recolouring its fill
  grey and adding a grey outline.

The package does not ship a CC BY 4.0 notice; the attribution above follows the Twemoji
project's own notice ("Copyright 2019 Twitter, Inc and other contributors. Graphics
licensed under CC-BY 4.0"). The package's only licence file covers its packaging:

\`\`\`
$(cat "$emoji_dir/license")
\`\`\`

## Fonts: \`fonts/DejaVuSans.ttf\`, \`fonts/DejaVuSans-Bold.ttf\`

- **What:** DejaVu Sans, regular and bold, used for all interface text.
- **Source:** Debian's \`fonts-dejavu-core\` package. The source tree keeps copies; an
  installed program uses the system's own files from that package instead.
- **Authors:** Stepan Roh (original author) and the DejaVu contributors, based on
  Bitstream Vera. Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved.
  Bitstream Vera is a trademark of Bitstream, Inc. Glyphs imported from the Arev
  fonts are Copyright (c) 2006 by Tavmjong Bah. All Rights Reserved. DejaVu changes
  are in the public domain.
- **Licence:** the Bitstream Vera font licence and the Arev fonts licence (which
  follows it); the full texts are in \`fonts/LICENSE\`.

## Spoken phrases: \`sounds/<phrase>.wav\`

- **What:** the twenty course phrases spoken in Spanish, generated output of the eSpeak
  NG speech synthesiser (voice \`es\`), trimmed and normalised with SoX. No recording of
  a person is involved and no part of eSpeak NG is shipped.
- **Tool authors:** eSpeak NG grew out of eSpeak, written by Jonathan Duddington,
  its original author and copyright holder (2005-2014); eSpeak NG is maintained by
  Reece H. Dunn. As Debian's copyright file for \`espeak-ng\` lists them:
  Jonathan Duddington (2005-2014), Gilles Casse (2007), Ross Bencina (1999-2002),
  Phil Burk (1999-2002), Sun Microsystems, Inc. (2008), Bill Cox (2010),
  Nicolas Pitre (2010), The NetBSD Foundation, Inc. (2000), Reece H. Dunn (2013-2016).
- **Tool licence:** eSpeak NG is free software under the GNU General Public License,
  version 3 or (at your option) any later version, with a few source files under
  permissive terms. That licence covers the program; the sound files are its output
  and are under this project's CC BY-SA 4.0 licence above.

## Answer chimes: \`sounds/right.wav\`, \`sounds/wrong.wav\`

- **What:** a two-note chime for a right answer and a soft buzz for a wrong one,
  synthesised from sine and sawtooth tones with SoX by \`tools/content/sounds.sh\`.
- **Licence:** this project's own work, made only from the parameters in that script.
MD
