// Replays every golden drive session (tests/golden/*.drive) through the page's drive
// protocol in headless Chromium and compares the answers byte for byte with the recorded
// native ones (NAME.out), as tests/golden/replay.sh does for the program:
//
//   node tests/web/golden.mjs SITE_DIR [NAME ...]
import { readFileSync, readdirSync, existsSync, statSync, writeFileSync, mkdtempSync } from 'node:fs';
import { join, dirname, basename } from 'node:path';
import { tmpdir } from 'node:os';
import { fileURLToPath } from 'node:url';
import { Browser, serveSite } from './cdp.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const golden = join(root, 'tests/golden');
const site = process.argv[2];
if (!site) {
  console.error('usage: golden.mjs SITE_DIR [NAME ...]');
  process.exit(2);
}
let names = process.argv.slice(3);
if (names.length === 0) {
  names = readdirSync(golden).filter((f) => f.endsWith('.drive')).map((f) => basename(f, '.drive')).sort();
}

// The lines replay.sh sends: every line not starting with "#", as bytes, without its end.
function commandLines(bytes) {
  const lines = [];
  let at = 0;
  while (at < bytes.length) {
    let end = bytes.indexOf(0x0a, at);
    if (end < 0) end = bytes.length;
    const line = bytes.subarray(at, end);
    if (line[0] !== 0x23) lines.push(line.toString('base64'));
    at = end + 1;
  }
  return lines;
}

const server = await serveSite(root, site);
const browser = await Browser.launch();
let failed = 0;
const began = Date.now();
try {
  const page = await browser.newPage();
  for (const name of names) {
    const drive = readFileSync(join(golden, name + '.drive'));
    const seed = /^#seed (\d+)$/m.exec(drive.toString('latin1'));
    if (!seed) throw new Error(name + ': no "#seed N" line');
    // The date the run begins on, as replay.sh gives it.
    const today = /^#today ([0-9-]+)$/m.exec(drive.toString('latin1'))?.[1] ?? '2027-01-04';
    await page.goto(server.url + '?drive&seed=' + seed[1] + '&today=' + today);
    await page.untilReady();
    const data = join(golden, name + '.data');
    const files = {};
    if (existsSync(data) && statSync(data).isDirectory()) {
      for (const f of readdirSync(data)) files[f] = readFileSync(join(data, f)).toString('base64');
    }
    const answers = await page.evaluate(`(async () => {
      const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const files = ${JSON.stringify(files)};
      for (const [name, b64] of Object.entries(files)) await spanishUnit1.writeDataFile(name, bytes(b64));
      let out = '';
      for (const line of ${JSON.stringify(commandLines(drive))}) {
        try {
          out += await spanishUnit1.drive(bytes(line)) + '\\n';
        } catch (e) {
          break; // quit ended the session, as the program ends
        }
      }
      return out;
    })()`, 300000);
    const expected = readFileSync(join(golden, name + '.out'));
    const actual = Buffer.from(answers, 'utf8');
    if (Buffer.compare(actual, expected) === 0) {
      console.log('ok      ' + name);
    } else {
      failed++;
      const keep = mkdtempSync(join(tmpdir(), 'su-web-golden-'));
      writeFileSync(join(keep, name + '.browser.out'), actual);
      const a = answers.split('\n');
      const e = expected.toString('utf8').split('\n');
      let i = 0;
      while (i < a.length && a[i] === e[i]) i++;
      console.log(`FAILED  ${name}: answer ${i + 1} differs from ${name}.out (browser's answers kept in ${keep})`);
      console.log('  native:  ' + (e[i] ?? '(none)').slice(0, 400));
      console.log('  browser: ' + (a[i] ?? '(none)').slice(0, 400));
      if (page.console.length) console.log('  console: ' + page.console.slice(-5).join(' | '));
    }
  }
} finally {
  await browser.close();
  server.stop();
}
console.log(`${names.length - failed} of ${names.length} golden sessions answer in the browser as recorded (${((Date.now() - began) / 1000).toFixed(1)} s)`);
process.exit(failed ? 1 : 0);
