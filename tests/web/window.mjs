// The page in headless Chromium as a learner on a phone uses it, at two viewport sizes and
// two pixel ratios with touch: Start, "don't show again" and the overlay away, the listen
// screens, one answer; then a reload (or the tab closed and another opened). At each checkpoint the canvas, brought to the
// stage's 480 x 800, must match the native renderer's picture of the same state (the
// program's drive mode with the same seed and the same taps) within the tolerance below,
// and after the reload the progress files must be those the native program wrote.
//
//   node tests/web/window.mjs SITE_DIR NATIVE_PROGRAM
//
// A failure names the viewport and the step, and keeps both pictures.
import { mkdtempSync, readFileSync, writeFileSync, readdirSync, rmSync } from 'node:fs';
import { join, dirname, resolve } from 'node:path';
import { tmpdir } from 'node:os';
import { fileURLToPath } from 'node:url';
import { Browser, serveSite } from './cdp.mjs';
import { NativeDrive, tapPoint } from './native.mjs';
import { decodePng, resample, compare } from './png.mjs';

// Two renderers (SDL's software renderer at 1:1 natively, WebGL at the page's scale)
// place edges and glyphs a little apart. Where the stage is drawn at fewer than 1.5 device
// pixels a point, the texts are also laid out at that smaller size, with the font's
// hinting of it, so words land up to a pixel or two apart. Another screen, or the same one
// with a control in another state, differs by far more (a wrong screen: 20 % and more).
const toleranceAt = (pixelsPerPoint) =>
  pixelsPerPoint >= 1.5 ? { mean: 4, farShare: 0.02 } : { mean: 6, farShare: 0.04 };
const SEED = 7;
const VIEWPORTS = [
  { width: 360, height: 640, ratio: 1 },
  { width: 360, height: 640, ratio: 3 },
  { width: 800, height: 1000, ratio: 1 },
  { width: 800, height: 1000, ratio: 2 },
];
// The taps, each followed by a pause, and where the pictures are compared.
const STEPS = [
  { wait: 3500, check: 'main menu after the splash' },
  { tap: 'startButton', wait: 1200 },
  { tap: 'infoMessage1.hideMsgCheckbox', wait: 300 },
  { tap: 'infoMessage1.msgBackLayer', wait: 1200, check: 'listen screen' },
  { tap: 'nextButton', wait: 1200 },
  { tap: 'nextButton', wait: 1200 },
  { tap: 'nextButton', wait: 1200 },
  { tap: 'nextToButton', wait: 1200 },
  { tap: 'infoMessage2.msgBackLayer', wait: 1200 },
  { tap: 'answer1Button', wait: 1500, check: 'question answered' },
  { reload: true, wait: 3500, check: 'main menu after the reload' },
  { tap: 'startButton', wait: 1500, check: 'lesson without its overlay after the reload' },
];

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const [site, program] = process.argv.slice(2).map((p) => resolve(p));
if (!site || !program) {
  console.error('usage: window.mjs SITE_DIR NATIVE_PROGRAM');
  process.exit(2);
}
const keep = mkdtempSync(join(tmpdir(), 'su-web-window-'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const content = join(root, 'content');

// The native answers: where each tap lands on the stage and each checkpoint's picture.
async function nativeRun() {
  const scratch = mkdtempSync(join(tmpdir(), 'su-web-native-'));
  process.env.SPANISH_UNIT1_CONTENT = content;
  const drive = new NativeDrive(program, { dataDir: 'data', seed: SEED, cwd: scratch });
  const points = [];
  const pictures = [];
  for (const [i, step] of STEPS.entries()) {
    if (step.reload) {
      await drive.send('restart');
      points.push(null);
    } else if (!step.tap) {
      points.push(null);
    } else {
      const point = await tapPoint(drive, step.tap);
      points.push(point);
    }
    await drive.send(`wait ${step.wait}`);
    if (step.check) {
      const file = join(keep, `native-${i + 1}.png`);
      const shot = await drive.send(`screenshot ${file}`);
      if (!shot.ok) throw new Error('native screenshot: ' + JSON.stringify(shot));
      pictures[i] = file;
    }
  }
  await drive.quit();
  const files = {};
  for (const f of readdirSync(join(scratch, 'data'))) {
    if (!f.startsWith('.')) files[f] = readFileSync(join(scratch, 'data', f)).toString('base64');
  }
  rmSync(scratch, { recursive: true, force: true });
  return { points, pictures, files };
}

async function canvasPicture(page, file) {
  const r = await page.evaluate(`(() => { const b = document.getElementById('canvas').getBoundingClientRect(); return {x: b.left, y: b.top, width: b.width, height: b.height}; })()`);
  const shot = await page.send('Page.captureScreenshot', { format: 'png', clip: { ...r, scale: 1 } });
  const png = Buffer.from(shot.data, 'base64');
  writeFileSync(file, png);
  const img = decodePng(png);
  // The stage's part of the canvas, at the stage's size.
  const scale = Math.min(img.width / 480, img.height / 800);
  const w = Math.round(480 * scale), h = Math.round(800 * scale);
  const ox = Math.round((img.width - w) / 2), oy = Math.round((img.height - h) / 2);
  const crop = { width: w, height: h, rgba: new Uint8Array(w * h * 4) };
  for (let y = 0; y < h; y++) crop.rgba.set(img.rgba.subarray(((oy + y) * img.width + ox) * 4, ((oy + y) * img.width + ox + w) * 4), y * w * 4);
  return resample(crop, 480, 800);
}

const native = await nativeRun();
const server = await serveSite(root, site);
const browser = await Browser.launch();
let failures = 0;
try {
  for (const [v, vp] of VIEWPORTS.entries()) {
    // Every other viewport closes its tab and opens a new one in place of the reload.
    const closeTab = v % 2 === 1;
    const label = `${vp.width}x${vp.height}@${vp.ratio}`;
    const { browserContextId } = await browser.conn.send('Target.createBrowserContext');
    let page = await browser.newPage({ ...vp, touch: true, browserContextId });
    try {
      await page.goto(`${server.url}?seed=${SEED}`);
      await page.untilReady();
      const size = await page.evaluate(`(() => { const c = document.getElementById('canvas'); return [c.width, c.height, c.getBoundingClientRect().width, devicePixelRatio]; })()`);
      if (Math.abs(size[0] - Math.round(size[2] * size[3])) > 1) {
        throw new Error(`the canvas draws ${size[0]} pixels across for ${size[2]} CSS pixels at ratio ${size[3]}`);
      }
      for (const [i, step] of STEPS.entries()) {
        const name = `step ${i + 1} (${step.reload ? (closeTab ? 'tab closed, another opened' : 'reload') : step.tap ? 'tap ' + step.tap : 'wait'})`;
        if (step.reload && closeTab) {
          await page.close();
          page = await browser.newPage({ ...vp, touch: true, browserContextId });
        }
        if (step.reload) {
          await page.goto(`${server.url}?seed=${SEED}`);
          await page.untilReady();
        } else if (step.tap) {
          await page.tapStage(...native.points[i]);
        }
        await sleep(step.wait);
        if (!step.check) continue;
        const file = join(keep, `browser-${label}-${i + 1}.png`);
        const d = compare(await canvasPicture(page, file), decodePng(readFileSync(native.pictures[i])));
        const TOLERANCE = toleranceAt(Math.min(size[0] / 480, size[1] / 800));
        const ok = d.mean <= TOLERANCE.mean && d.farShare <= TOLERANCE.farShare;
        console.log(`${ok ? 'ok    ' : 'FAILED'}  ${label} ${name}, ${step.check}: mean difference ${d.mean.toFixed(2)} (at most ${TOLERANCE.mean}), ${(d.farShare * 100).toFixed(2)} % of pixels far apart (at most ${TOLERANCE.farShare * 100} %)${ok ? '' : `; pictures: ${file} and ${native.pictures[i]}`}`);
        if (!ok) failures++;
        if (step.reload) {
          const files = await page.evaluate(`(() => { const out = {}; for (const f of FS.readdir('/progress')) { if (f.startsWith('.')) continue; let s = ''; for (const b of FS.readFile('/progress/' + f)) s += String.fromCharCode(b); out[f] = btoa(s); } return out; })()`);
          const same = JSON.stringify(files) === JSON.stringify(native.files);
          console.log(`${same ? 'ok    ' : 'FAILED'}  ${label} ${name}: the progress read back from the browser's database is ${same ? '' : 'not '}what the native program wrote (${Object.keys(native.files).join(', ') || 'no files'})`);
          if (!same) {
            failures++;
            writeFileSync(join(keep, `progress-${label}.json`), JSON.stringify({ browser: files, native: native.files }, null, 1));
          }
        }
      }
    } catch (e) {
      failures++;
      console.log(`FAILED  ${label}: ${e.message}`);
      if (page.console.length) console.log('  console: ' + page.console.slice(-8).join(' | '));
    } finally {
      await page.close();
      await browser.conn.send('Target.disposeBrowserContext', { browserContextId });
    }
  }
} finally {
  await browser.close();
  server.stop();
}
if (failures) {
  console.log(`${failures} failures; the pictures are in ${keep}`);
  process.exit(1);
}
rmSync(keep, { recursive: true, force: true });
console.log('the window test passed at every viewport');
