// Writes content/assets.json, the list of every asset file the app checks for at
// start, with paths relative to the content folder.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { loadCatalogue } from "./catalogue.mjs";

const [repoRoot, outDir] = process.argv.slice(2);
const { pictures, phraseSounds, feedbackSounds } = loadCatalogue(repoRoot);

// Every phrase also has a slow recording, named after it with "_slow".
const phraseNames = phraseSounds.map((sound) => sound.name);
const sounds = {};
for (const name of [...phraseNames, ...phraseNames.map((name) => `${name}_slow`), ...feedbackSounds]) {
  sounds[name] = `sounds/${name}.wav`;
}

const picturePaths = {};
for (const name of Object.keys({ ...pictures.pictures, ...pictures.composedPictures })) {
  picturePaths[name] = `pictures/${name}.svg`;
}

const icons = {};
for (const name of Object.keys({ ...pictures.icons, ...pictures.derivedIcons })) {
  icons[name] = `pictures/${name}.svg`;
}
for (const [alias, target] of Object.entries(pictures.iconAliases ?? {})) icons[alias] = icons[target];

// Text is set in the Verdana family; DejaVu Sans is shipped under that family name
// because it may be redistributed and shares Verdana's wide, screen-friendly shapes. An
// installed copy without the files asks the system's font configuration for the family
// named as "system".
const fonts = {
  Verdana: { regular: "fonts/DejaVuSans.ttf", bold: "fonts/DejaVuSans-Bold.ttf", system: "DejaVu Sans" },
};

const manifest = { sounds, pictures: picturePaths, icons, fonts };
writeFileSync(join(outDir, "assets.json"), `${JSON.stringify(manifest, null, 2)}\n`);
