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
cp /usr/share/doc/fonts-dejavu-core/copyright "$out/fonts/LICENSE"

emoji_version=$(node -p 'require(process.argv[1]).version' "$emoji_dir/package.json")
derived_icons=$(node -p 'Object.keys(require(process.argv[1]).derivedIcons ?? {}).join(", ")' \
  "$repo/tools/pictures.json")

cat >"$out/LICENSES.md" <<MD
# Asset licences

Everything under \`content/\` except the course text is made by \`tools/make_content.sh\`
from the sources below. The course text itself (\`course.json\`) is this project's own.

## Pictures and icons: \`pictures/*.svg\`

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
- **Source:** Debian's \`fonts-dejavu-core\` package.
- **Authors:** Stepan Roh (original author) and the DejaVu contributors, based on
  Bitstream Vera. Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved.
  Bitstream Vera is a trademark of Bitstream, Inc. DejaVu changes are in the public
  domain.
- **Licence:** the Bitstream Vera font licence; the full text, as Debian ships it, is
  in \`fonts/LICENSE\`.

## Spoken phrases: \`sounds/<phrase>.wav\`

- **What:** the twenty course phrases spoken in Spanish, generated output of the eSpeak
  NG speech synthesiser (voice \`es\`), trimmed and normalised with SoX. No recording of
  a person is involved and no part of eSpeak NG is shipped.
- **Tool authors, as Debian's copyright file for \`espeak-ng\` lists them:**
  Jonathan Duddington (2005-2014), Gilles Casse (2007), Ross Bencina (1999-2002),
  Phil Burk (1999-2002), Sun Microsystems, Inc. (2008), Bill Cox (2010),
  Nicolas Pitre (2010), The NetBSD Foundation, Inc. (2000), Reece H. Dunn (2013-2016).
- **Tool licence:** eSpeak NG is free software under the GNU General Public License,
  version 3 or (at your option) any later version, with a few source files under
  permissive terms. That licence covers the program; the sound files are its output.

## Answer chimes: \`sounds/right.wav\`, \`sounds/wrong.wav\`

- **What:** a two-note chime for a right answer and a soft buzz for a wrong one,
  synthesised from sine and sawtooth tones with SoX by \`tools/content/sounds.sh\`.
- **Licence:** this project's own work, made only from the parameters in that script.
MD
