// Tells the speech step what to make: "phrases" prints one "sound name<TAB>Spanish text"
// line per phrase, "feedback right|wrong" prints the sound name the course gives that
// answer chime.
import { loadCatalogue } from "./catalogue.mjs";

const [repoRoot, mode, key] = process.argv.slice(2);
const { course, phraseSounds } = loadCatalogue(repoRoot);

function checkStem(name) {
  if (!/^[a-z0-9_]+$/.test(name ?? "")) throw new Error(`sound name "${name}" is not a plain file stem`);
  return name;
}

if (mode === "phrases") {
  for (const { name, text } of phraseSounds) process.stdout.write(`${checkStem(name)}\t${text}\n`);
} else if (mode === "feedback") {
  process.stdout.write(`${checkStem(course.feedbackSounds[key])}\n`);
} else {
  throw new Error(`unknown list "${mode}"`);
}
