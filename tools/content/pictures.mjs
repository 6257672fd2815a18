// Copies the course pictures and the interface icons out of the pinned emoji package,
// composes the course pictures that take two emoji (a face with a question mark over
// its shoulder), and derives the icons that the package does not have, such as the
// empty star that stands for a star not yet earned.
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

// Draws each layer's emoji into one picture, the later ones over the earlier, each
// scaled about the picture's top-left corner and then moved by x and y (in the emoji's
// own 36-unit grid). Only a plain transform is used, which every SVG renderer draws.
function compose(name, recipe) {
  const body = recipe.layers.map(({ from, scale = 1, x = 0, y = 0 }) => {
    const svg = readFileSync(resolve(from), "utf8");
    const match = /^<svg\b[^>]*\bviewBox="0 0 36 36"[^>]*>([\s\S]*)<\/svg>\s*$/.exec(svg);
    if (!match) throw new Error(`${name}: ${from} is not a 36-unit emoji picture`);
    return `<g transform="translate(${x} ${y}) scale(${scale})">${match[1]}</g>`;
  });
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 36 36">${body.join("")}</svg>`;
}

const outputs = [];
mkdirSync(join(outDir, "pictures"), { recursive: true });
for (const [name, stem] of Object.entries({ ...pictures.pictures, ...pictures.icons })) {
  outputs.push([name, readFileSync(resolve(stem), "utf8")]);
}
for (const [name, recipe] of Object.entries(pictures.composedPictures ?? {})) {
  outputs.push([name, compose(name, recipe)]);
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
