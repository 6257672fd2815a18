// Writes LICENSES.md from the sources themselves: the picture list and the emoji
// package it copies from (each picture's code point, and what was changed in those that
// are derived), the phrases the course speaks, the versions of the Debian tools that
// made the sounds, the copyright lines of the libraries compiled into the program as
// their installed headers carry them, and the font's own licence record.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { loadCatalogue } from "./catalogue.mjs";

const [repoRoot, outDir] = process.argv.slice(2);
const { pictures, phraseSounds, feedbackSounds } = loadCatalogue(repoRoot);
const emojiDir = join(repoRoot, "tools/node_modules", pictures.source);
const emojiVersion = JSON.parse(readFileSync(join(emojiDir, "package.json"), "utf8")).version;
const emojiLicence = readFileSync(join(emojiDir, "license"), "utf8").trimEnd();

function debianVersion(pkg) {
  return execFileSync("dpkg-query", ["-W", "-f=${Version}", pkg], { encoding: "utf8" });
}

// The copyright lines of a header-only library, from every header it installs.
function headerCopyrights(dir, pattern) {
  const found = new Set();
  const walk = (path) => {
    for (const entry of readdirSync(path)) {
      const file = join(path, entry);
      if (statSync(file).isDirectory()) walk(file);
      else {
        for (const line of readFileSync(file, "utf8").split("\n")) {
          const m = line.match(pattern);
          if (m) found.add(m[1].trim().replace(/,$/, ""));
        }
      }
    }
  };
  walk(dir);
  if (found.size === 0) throw new Error(`no copyright line in ${dir}`);
  return [...found].sort();
}

const cli11 = headerCopyrights("/usr/include/CLI", /^\/\/ Copyright \(c\) (.*)$/);
const cli11Rest = readFileSync("/usr/include/CLI/CLI.hpp", "utf8").split("\n")[1].replace(/^\/\/ /, "");
const json = headerCopyrights("/usr/include/nlohmann", /SPDX-FileCopyrightText: (.*)$/);

// The people eSpeak NG's Debian copyright file names, with their years: the lines from
// "Copyright Holders:" up to the first blank line.
const holders = [];
{
  const lines = readFileSync("/usr/share/doc/espeak-ng/copyright", "utf8").split("\n");
  const first = lines.findIndex((line) => line.startsWith("Copyright Holders:"));
  if (first < 0) throw new Error("no copyright holders in espeak-ng's copyright file");
  for (const line of lines.slice(first)) {
    const text = line.replace(/^Copyright Holders:/, "").trim();
    if (text === "") break;
    const m = text.match(/^(.+?)(?:\s+<[^>]+>)?\s+(\d{4}(?:-\d{4})?)$/);
    if (!m) throw new Error(`cannot read the copyright holder "${text}"`);
    holders.push(`${m[1]} (${m[2]})`);
  }
}

const pictureRows = [];
for (const [name, stem] of Object.entries({ ...pictures.pictures, ...pictures.icons })) {
  pictureRows.push(`| \`pictures/${name}.svg\` | ${stem} | unaltered |`);
}
for (const [name, recipe] of Object.entries(pictures.derivedIcons ?? {})) {
  const changes = [];
  for (const [from, to] of Object.entries(recipe.recolour ?? {})) changes.push(`fill ${from} recoloured ${to}`);
  if (recipe.outline) changes.push(`outline ${recipe.outline.colour}, ${recipe.outline.width} px, added`);
  pictureRows.push(`| \`pictures/${name}.svg\` | ${recipe.from} | ${changes.join("; ")} |`);
}
for (const [name, recipe] of Object.entries(pictures.composedPictures ?? {})) {
  const [base, ...over] = recipe.layers.map((layer) => layer.from);
  const points = [base, ...over].join("+");
  pictureRows.push(`| \`pictures/${name}.svg\` | ${points} | ${over.join(" and ")} drawn smaller over ${base} |`);
}
pictureRows.sort();
const aliases = Object.entries(pictures.iconAliases ?? {})
  .map(([alias, target]) => `\`${alias}\` uses \`pictures/${target}.svg\``)
  .join(", ");

const phraseRows = phraseSounds.map(
  ({ name, text }) => `| \`sounds/${name}.wav\`, \`sounds/${name}_slow.wav\` | ${text} |`,
);

const md = `# Licences

Spanish Unit 1's program code is free software under the GNU General Public License,
version 3 or (at your option) any later version (GPL-3.0-or-later); the full text is
\`LICENSE\` in the source tree and \`/usr/share/common-licenses/GPL-3\` on Debian.

The course's own text and layouts (\`course.json\`, \`glossary.json\`, \`credits.json\`,
\`store.json\` and \`layout/\`) and the sounds made from the course text are this
project's own work under the Creative Commons Attribution-ShareAlike 4.0 International
licence (CC BY-SA 4.0). The desktop metainfo is under CC0-1.0.

The full text of every licence named here is in the Debian copyright file:
\`debian/copyright\` in the source tree, \`/usr/share/doc/spanish-unit1/copyright\` once
installed. Everything else in this folder is made by \`tools/make_content.sh\` from the
sources below, which also wrote this file from them.

## Libraries compiled into the program

- **CLI11** (command-line parsing), from Debian's \`libcli11-dev\` ${debianVersion("libcli11-dev")}:
${cli11.map((c) => `  Copyright (c) ${c} ${cli11Rest}`).join("\n")}
  BSD-3-Clause licence.
- **nlohmann/json** (JSON reading), from Debian's \`nlohmann-json3-dev\`
  ${debianVersion("nlohmann-json3-dev")}: ${json.map((c) => `Copyright ${c}`).join("; ")}.
  MIT licence.

SDL2, SDL_image and SDL_ttf (zlib licence) and fontconfig (MIT-style licence) are
linked as the system's shared libraries.

## Pictures and icons: \`pictures/*.svg\` and the launcher icons

- **What:** Twemoji emoji artwork, one SVG per course picture and interface icon.
- **Source:** the \`${pictures.source}\` package, version ${emojiVersion} (pinned in
  \`tools/package.json\`), which packages optimised SVG files of the Twemoji set
  maintained by the jdecked/twemoji project.
- **Authors:** Copyright 2019 Twitter, Inc and other contributors; since 2023 the
  jdecked/twemoji maintainers and contributors.
- **Licence:** Creative Commons Attribution 4.0 International (CC BY 4.0).
- **Launcher icons:** \`packaging/icons/*.png\` and the installed
  \`io.github.spanishunit1.SpanishUnit1.svg\` are rendered from \`pictures/splash.svg\`
  and are under the same terms.

Each file, the Twemoji code point it is made from, and what was changed (of the asset
names that share a file, ${aliases}):

| File | Code point | Changes |
|---|---|---|
${pictureRows.join("\n")}

The package does not ship a CC BY 4.0 notice; the attribution above follows the Twemoji
project's own notice ("Copyright 2019 Twitter, Inc and other contributors. Graphics
licensed under CC-BY 4.0"). The package's only licence file covers its packaging:

\`\`\`
${emojiLicence}
\`\`\`

## Fonts: DejaVu Sans and DejaVu Sans Bold

- **What:** DejaVu Sans, regular and bold, used for all interface text.
- **Source:** Debian's \`fonts-dejavu-core\` ${debianVersion("fonts-dejavu-core")}. The
  source tree keeps copies in \`fonts/\`, with their licence in \`fonts/LICENSE\`; an
  installed program uses the system's DejaVu fonts instead, and the copies and their
  licence are installed only when it is built with \`SU_INSTALL_FONTS\`.
- **Authors:** Stepan Roh (original author) and the DejaVu contributors, based on
  Bitstream Vera. Copyright (c) 2003 by Bitstream, Inc. Glyphs imported from the Arev
  fonts are Copyright (c) 2006 by Tavmjong Bah. DejaVu changes are in the public
  domain.
- **Licence:** the Bitstream Vera font licence and the Arev fonts licence.

## Spoken phrases

- **What:** each course phrase spoken in Spanish, at its usual pace and slowly, the
  output of the eSpeak NG speech synthesiser (voice \`es\`, Debian's \`espeak-ng\`
  ${debianVersion("espeak-ng")}), trimmed and normalised with SoX (\`sox\`
  ${debianVersion("sox")}). No recording of a person is involved and no part of either
  program is shipped.
- **Tool authors:** as Debian's copyright file for \`espeak-ng\` lists them:
  ${holders.join(", ")}.
- **Tool licence:** eSpeak NG is under the GNU General Public License, version 3 or
  later; that covers the program, and the sound files are its output, under this
  project's CC BY-SA 4.0 licence above.

| Files | Phrase |
|---|---|
${phraseRows.join("\n")}

## Answer chimes: ${feedbackSounds.map((s) => `\`sounds/${s}.wav\``).join(", ")}

- **What:** a two-note chime for a right answer and a soft buzz for a wrong one,
  synthesised from sine and sawtooth tones with SoX by \`tools/content/sounds.sh\`.
- **Licence:** this project's own work, made only from the parameters in that script,
  under CC BY-SA 4.0.
`;
writeFileSync(join(outDir, "LICENSES.md"), md);
