// The web build's figures in headless Chromium on 127.0.0.1, for bench/web: the bytes of a
// first visit as they travel (gzipped), navigation to the first frame drawn with a cold
// cache and with the service worker's copy, tap to the next frame drawn over a whole
// lesson, and the CPU the page takes while the main menu rests. Prints one JSON object.
//
//   node bench/web_measure.mjs SITE_DIR NATIVE_PROGRAM [--runs N] [--idle-seconds S]
//
// The native program's drive mode, with the same seed, says where each tap of the lesson
// lands on the stage.
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { Browser, serveSite } from '../tests/web/cdp.mjs';
import { NativeDrive, tapPoint } from '../tests/web/native.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const [site, program] = args.slice(0, 2).map((p) => resolve(p));
const SEED = 1;
const opt = (name, dflt) => {
  const i = args.indexOf(name);
  return i >= 0 ? Number(args[i + 1]) : dflt;
};
const runs = opt('--runs', 5);
const idleSeconds = opt('--idle-seconds', 10);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// The lesson of bench/lesson.script, its taps and waits, with the stage point of each tap
// as the native program finds it.
async function lessonSteps() {
  const scratch = mkdtempSync(join(tmpdir(), 'su-bench-web-'));
  const drive = new NativeDrive(program, { dataDir: 'data', seed: SEED, cwd: scratch });
  const steps = [];
  for (const line of readFileSync(join(root, 'bench/lesson.script'), 'utf8').split('\n')) {
    const [verb, arg] = line.trim().split(/\s+/);
    if (verb === 'tap') {
      steps.push({ tap: arg, at: await tapPoint(drive, arg) });
    } else if (verb === 'wait') {
      steps.push({ wait: Number(arg) });
      await drive.send(line.trim());
    } else if (verb === 'quit') {
      break;
    } else if (verb && !verb.startsWith('#')) {
      throw new Error('bench/lesson.script: only taps and waits replay in the page: ' + line);
    }
  }
  await drive.quit();
  rmSync(scratch, { recursive: true, force: true });
  return steps;
}
const lesson = await lessonSteps();

const server = await serveSite(root, site);
const browser = await Browser.launch();
const out = {};
try {
  // First visits, each in a fresh profile of its own: bytes and the cold start.
  const cold = [];
  const warm = [];
  for (let i = 0; i < runs; i++) {
    const { browserContextId } = await browser.conn.send('Target.createBrowserContext');
    const page = await browser.newPage({ width: 480, height: 800, browserContextId });
    await page.send('Network.enable');
    await page.send('Network.setCacheDisabled', { cacheDisabled: false });
    let bytes = 0;
    page.conn.listeners.push((msg) => {
      if (msg.sessionId === page.sessionId && msg.method === 'Network.loadingFinished') bytes += msg.params.encodedDataLength;
    });
    await page.goto(server.url);
    await page.untilReady();
    cold.push(await page.evaluate('spanishUnit1.firstFrameMs'));
    // The service worker keeps the site; a later visit is served from it.
    await page.evaluate('navigator.serviceWorker.ready.then(() => new Promise((r) => { if (navigator.serviceWorker.controller) r(); else navigator.serviceWorker.addEventListener("controllerchange", r); }))');
    await sleep(300);
    if (i === 0) out.firstVisitBytes = bytes;
    await page.goto(server.url);
    await page.untilReady();
    warm.push(await page.evaluate('spanishUnit1.firstFrameMs'));
    out.warmFromServiceWorker = await page.evaluate('!!navigator.serviceWorker.controller');
    await page.close();
    await browser.conn.send('Target.disposeBrowserContext', { browserContextId });
  }
  out.coldFirstFrameMs = median(cold);
  out.warmFirstFrameMs = median(warm);

  // Idle: the CPU time of the page's processes while the main menu rests.
  {
    const page = await browser.newPage({ width: 480, height: 800 });
    await page.goto(server.url + '?seed=' + SEED);
    await page.untilReady();
    await sleep(5000); // the splash fades
    const cpu = async () => {
      const info = await browser.conn.send('SystemInfo.getProcessInfo');
      return info.processInfo.filter((p) => p.type === 'renderer' || p.type === 'GPU').reduce((s, p) => s + p.cpuTime, 0);
    };
    const frames0 = await page.evaluate('spanishUnit1.framesDrawn');
    const c0 = await cpu();
    const t0 = Date.now();
    await sleep(idleSeconds * 1000);
    const c1 = await cpu();
    out.idleCpuShare = (c1 - c0) / ((Date.now() - t0) / 1000);
    out.idleFramesDrawn = (await page.evaluate('spanishUnit1.framesDrawn')) - frames0;

    // Tap to the next frame drawn, over the whole lesson, on the same page.
    const latencies = [];
    // The lesson starts on the main menu under its splash, as the native one does.
    await page.goto(server.url + '?seed=' + SEED);
    await page.untilReady();
    for (const step of lesson) {
      if (step.wait) {
        await sleep(step.wait);
        continue;
      }
      await page.evaluate('spanishUnit1.tapLatencies = []');
      await page.tapStage(...step.at, { touch: false });
      await sleep(60);
      latencies.push(...(await page.evaluate('spanishUnit1.tapLatencies')));
    }
    out.taps = latencies.length;
    out.tapMedianMs = median(latencies);
    out.tapWorstMs = Math.max(...latencies);
    await page.close();
  }
} finally {
  await browser.close();
  server.stop();
}
console.log(JSON.stringify(out));
