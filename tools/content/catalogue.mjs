// Reads the course and the picture list once, so every step of the content pipeline
// agrees on which asset names exist and fails early when the course names one that
// the picture list does not provide.
import { readFileSync } from "node:fs";
import { join } from "node:path";

export function loadCatalogue(repoRoot) {
  const course = JSON.parse(readFileSync(join(repoRoot, "content/course.json"), "utf8"));
  const pictures = JSON.parse(readFileSync(join(repoRoot, "tools/pictures.json"), "utf8"));

  const phrases = course.lessons.flatMap((lesson) => lesson.phrases);
  const pictureNames = { ...pictures.pictures, ...pictures.composedPictures };
  const missing = new Set();
  for (const phrase of phrases) {
    for (const name of [phrase.picture, ...phrase.distractors]) {
      if (!(name in pictureNames)) missing.add(name);
    }
  }
  if (missing.size > 0) {
    throw new Error(`tools/pictures.json has no entry for: ${[...missing].join(", ")}`);
  }
  // Every picture says in "why" what it shows and why it was chosen, so that a later
  // change can see what a replacement must still do.
  const unexplained = Object.keys(pictureNames).filter((name) => !pictures.why?.[name]);
  if (unexplained.length > 0) {
    throw new Error(`tools/pictures.json gives no reason ("why") for: ${unexplained.join(", ")}`);
  }

  const iconNames = { ...pictures.icons, ...pictures.derivedIcons };
  for (const [alias, target] of Object.entries(pictures.iconAliases ?? {})) {
    if (!(target in iconNames)) throw new Error(`icon alias ${alias} points at unknown icon ${target}`);
  }

  const phraseSounds = phrases.map((phrase) => ({ name: phrase.sound, text: phrase.text }));
  const feedbackSounds = Object.values(course.feedbackSounds);
  return { course, pictures, phraseSounds, feedbackSounds };
}
