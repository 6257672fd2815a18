// Reads the course and the picture list once, so every step of the content pipeline
// agrees on which asset names exist and fails early when the course names one that
// the picture list does not provide.
import { readFileSync } from "node:fs";
import { join } from "node:path";

// The unit is content/course.json with tools/pictures.json, or the files that
// make_content.sh names in SU_UNIT_COURSE and SU_UNIT_PICTURES.
export function loadCatalogue(repoRoot) {
  const coursePath = process.env.SU_UNIT_COURSE || join(repoRoot, "content/course.json");
  const picturesPath = process.env.SU_UNIT_PICTURES || join(repoRoot, "tools/pictures.json");
  const course = JSON.parse(readFileSync(coursePath, "utf8"));
  const pictures = JSON.parse(readFileSync(picturesPath, "utf8"));

  const phrases = course.lessons.flatMap((lesson) => lesson.phrases);
  const pictureNames = { ...pictures.pictures, ...pictures.composedPictures };
  const missing = new Set();
  for (const phrase of phrases) {
    for (const name of [phrase.picture, ...phrase.distractors]) {
      if (!(name in pictureNames)) missing.add(name);
    }
  }
  if (missing.size > 0) {
    throw new Error(`${picturesPath} has no entry for: ${[...missing].join(", ")}`);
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
