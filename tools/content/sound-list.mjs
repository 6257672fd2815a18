// Tells the speech step what to make: "phrases" prints one "sound name<TAB>Spanish
// text<TAB>slow|once" line per phrase and per other form of a phrase (only a phrase has a
// slow recording too), "forms" prints "sound name<TAB>first<TAB>second" for each
// recording of a phrase followed by its other form, and "feedback right|wrong" prints
// the sound name the course gives that answer chime.
import { loadCatalogue } from "./catalogue.mjs";

const [repoRoot, mode, key] = process.argv.slice(2);
const { course, phraseSounds, otherSounds, bothForms } = loadCatalogue(repoRoot);

function checkStem(name) {
  if (!/^[a-z0-9_]+$/.test(name ?? "")) throw new Error(`sound name "${name}" is not a plain file stem`);
  return name;
}

if (mode === "phrases") {
  for (const { name, text } of phraseSounds) process.stdout.write(`${checkStem(name)}\t${text}\tslow\n`);
  for (const { name, text } of otherSounds) process.stdout.write(`${checkStem(name)}\t${text}\tonce\n`);
} else if (mode === "forms") {
  for (const { name, first, second } of bothForms) {
    process.stdout.write(`${checkStem(name)}\t${checkStem(first)}\t${checkStem(second)}\n`);
  }
} else if (mode === "feedback") {
  process.stdout.write(`${checkStem(course.feedbackSounds[key])}\n`);
} else {
  throw new Error(`unknown list "${mode}"`);
}
