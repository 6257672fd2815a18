// Copies the course pictures and the interface icons out of the pinned emoji package,
// and derives the icons that the package does not have, such as the empty star that
// stands for a star not yet earned.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { loadCatalogue } from "./catalogue.mjs";

const [repoRoot, outDir] = process.argv.slice(2);
const { pictures } = loadCatalogue(repoRoot);
const packageDir = join(repoRoot, "tools/node_modules", pictures.source);

// Emoji code point stems are written both with and without the FE0F variation
// selector; the package drops it from single characters but keeps it inside some
// sequences, so each spelling is tried before giving up.
function resolve(stem) {
  const withoutSelector = stem.split("-").filter((part) => part !== "fe0f").join("-");
  const candidates = [stem, withoutSelector, `${withoutSelector}-fe0f`];
  for (const candidate of candidates) {
    const path = join(packageDir, `${candidate}.svg`);
    if (existsSync(path)) return path;
  }
  throw new Error(`${pictures.source} has no picture for ${stem} (tried ${candidates.join(", ")})`);
}

function checkSvg(name, svg) {
  if (!/^<svg\b[^>]*\bviewBox="[^"]+"/.test(svg)) {
    throw new Error(`${name}: not an SVG document with a viewBox`);
  }
}

// Recolours the named fills and strokes every shape, failing if the source artwork has
// changed so much that a colour to replace is no longer there.
function derive(name, recipe) {
  let svg = readFileSync(resolve(recipe.from), "utf8");
  for (const [from, to] of Object.entries(recipe.recolour ?? {})) {
    const pattern = new RegExp(`fill="${from}"`, "gi");
    if (!pattern.test(svg)) throw new Error(`${name}: source has no fill ${from} to recolour`);
    svg = svg.replace(pattern, `fill="${to}"`);
  }
  if (recipe.outline) {
    const { colour, width } = recipe.outline;
    const stroke = `stroke="${colour}" stroke-width="${width}" stroke-linejoin="round"`;
    svg = svg.replace(/<(path|circle|ellipse|rect|polygon)\b/g, `<$1 ${stroke}`);
  }
  return svg;
}

const outputs = [];
mkdirSync(join(outDir, "pictures"), { recursive: true });
for (const [name, stem] of Object.entries({ ...pictures.pictures, ...pictures.icons })) {
  outputs.push([name, readFileSync(resolve(stem), "utf8")]);
}
for (const [name, recipe] of Object.entries(pictures.derivedIcons ?? {})) {
  outputs.push([name, derive(name, recipe)]);
}
const seen = new Set();
for (const [name, svg] of outputs) {
  if (seen.has(name)) throw new Error(`picture name ${name} is used twice`);
  seen.add(name);
  checkSvg(name, svg);
  writeFileSync(join(outDir, "pictures", `${name}.svg`), svg);
}
