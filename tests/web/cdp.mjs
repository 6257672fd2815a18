// A small client of Chromium's DevTools protocol for the browser tests and the web
// benchmark: starts headless Chromium on a scratch profile, opens pages and sends them
// protocol commands over the pipes it opens for them.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function chromiumPath() {
  for (const p of [process.env.SU_CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) {
    if (p && existsSync(p)) return p;
  }
  throw new Error('no chromium found (apt-get install chromium, or set SU_CHROMIUM)');
}

// The protocol over the pipes Chromium opens with --remote-debugging-pipe: it reads
// commands from its descriptor 3 and writes answers and events to descriptor 4, each a
// JSON text ended by a NUL byte. No WebSocket is needed, so any Node serves.
class Connection {
  constructor(toBrowser, fromBrowser) {
    this.out = toBrowser;
    this.next = 1;
    this.pending = new Map();
    this.listeners = [];
    let held = Buffer.alloc(0);
    fromBrowser.on('data', (chunk) => {
      held = Buffer.concat([held, chunk]);
      let end;
      while ((end = held.indexOf(0)) >= 0) {
        const msg = JSON.parse(held.subarray(0, end).toString('utf8'));
        held = held.subarray(end + 1);
        this.dispatch(msg);
      }
    });
  }
  dispatch(msg) {
    if (msg.id && this.pending.has(msg.id)) {
      const { resolve, reject, method } = this.pending.get(msg.id);
      this.pending.delete(msg.id);
      if (msg.error) reject(new Error(method + ': ' + msg.error.message));
      else resolve(msg.result);
    } else if (msg.method) {
      for (const l of this.listeners) l(msg);
    }
  }
  send(method, params = {}, sessionId) {
    const id = this.next++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.out.write(JSON.stringify(msg) + '\0');
    });
  }
}

export class Page {
  constructor(conn, sessionId, targetId) {
    this.conn = conn;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.console = [];
    conn.listeners.push((msg) => {
      if (msg.sessionId !== sessionId) return;
      if (msg.method === 'Runtime.consoleAPICalled') {
        this.console.push(msg.params.args.map((a) => a.value ?? a.description).join(' '));
      } else if (msg.method === 'Runtime.exceptionThrown') {
        this.console.push('exception: ' + JSON.stringify(msg.params.exceptionDetails.exception?.description ?? msg.params.exceptionDetails.text));
      }
      for (const w of this.waiters || []) w(msg);
    });
  }
  send(method, params) {
    return this.conn.send(method, params, this.sessionId);
  }
  waitFor(method, timeoutMs = 30000) {
    return new Promise((resolve, reject) => {
      const t = setTimeout(() => reject(new Error('timed out waiting for ' + method)), timeoutMs);
      this.waiters = this.waiters || [];
      const w = (msg) => {
        if (msg.method === method) {
          clearTimeout(t);
          this.waiters = this.waiters.filter((x) => x !== w);
          resolve(msg.params);
        }
      };
      this.waiters.push(w);
    });
  }
  async evaluate(expression, timeoutMs = 60000) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true, timeout: timeoutMs });
    if (r.exceptionDetails) {
      throw new Error('in the page: ' + (r.exceptionDetails.exception?.description ?? r.exceptionDetails.text));
    }
    return r.result.value;
  }
  async goto(url) {
    const loaded = this.waitFor('Page.loadEventFired');
    await this.send('Page.navigate', { url });
    await loaded;
  }
  // Waits until the page says the app can take commands or has drawn its first frame.
  async untilReady(timeoutMs = 30000) {
    const began = Date.now();
    for (;;) {
      const s = await this.evaluate('({ready: !!(window.spanishUnit1 && spanishUnit1.ready), error: window.spanishUnit1 ? spanishUnit1.error : null})');
      if (s.error) throw new Error('the app did not start: ' + s.error);
      if (s.ready) return Date.now() - began;
      if (Date.now() - began > timeoutMs) throw new Error('the app was not ready within ' + timeoutMs + ' ms; console: ' + this.console.slice(-10).join(' | '));
      await sleep(20);
    }
  }
  // A tap at stage coordinates (480 x 800), placed as the window letterboxes the stage
  // into the canvas: by touch, or by mouse (a move first, so that the app sees the
  // pointer where it presses).
  async tapStage(sx, sy, { touch = true } = {}) {
    const r = await this.evaluate(`(() => { const b = document.getElementById('canvas').getBoundingClientRect(); return {x: b.left, y: b.top, w: b.width, h: b.height}; })()`);
    const scale = Math.min(r.w / 480, r.h / 800);
    const x = r.x + (r.w - 480 * scale) / 2 + sx * scale;
    const y = r.y + (r.h - 800 * scale) / 2 + sy * scale;
    if (touch) {
      await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
      await sleep(40);
      await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    } else {
      await this.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
      await this.send('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
      await sleep(40);
      await this.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
    }
  }
  async screenshot() {
    const r = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(r.data, 'base64');
  }
  close() {
    return this.conn.send('Target.closeTarget', { targetId: this.targetId });
  }
}

export class Browser {
  static async launch({ extraArgs = [] } = {}) {
    const profile = mkdtempSync(join(tmpdir(), 'su-chromium-'));
    const args = ['--headless=new', '--remote-debugging-pipe', '--user-data-dir=' + profile,
      '--no-first-run', '--no-default-browser-check', '--mute-audio',
      '--autoplay-policy=no-user-gesture-required', '--disable-background-networking',
      '--disable-renderer-backgrounding', '--disable-background-timer-throttling',
      '--disable-backgrounding-occluded-windows', ...extraArgs];
    // Chromium's sandbox cannot start for root; as any other user it stays on.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const proc = spawn(chromiumPath(), [...args, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    let stderr = '';
    proc.stderr.on('data', (d) => (stderr += d));
    const conn = new Connection(proc.stdio[3], proc.stdio[4]);
    const started = conn.send('Browser.getVersion');
    const ended = new Promise((_, reject) => proc.once('exit', () => reject(new Error('chromium did not start: ' + stderr.slice(-2000)))));
    await Promise.race([started, ended]);
    return new Browser(proc, conn, profile);
  }
  constructor(proc, conn, profile) {
    this.proc = proc;
    this.conn = conn;
    this.profile = profile;
  }
  async newPage({ width = 480, height = 800, ratio = 1, touch = false, browserContextId } = {}) {
    const { targetId } = await this.conn.send('Target.createTarget', { url: 'about:blank', browserContextId });
    const { sessionId } = await this.conn.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this.conn, sessionId, targetId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: ratio, mobile: touch });
    if (touch) await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    return page;
  }
  async close() {
    try {
      await this.conn.send('Browser.close');
    } catch {
      // already gone
    }
    await Promise.race([new Promise((r) => this.proc.once('exit', r)), sleep(3000)]);
    if (this.proc.exitCode === null) this.proc.kill('SIGKILL');
    rmSync(this.profile, { recursive: true, force: true });
  }
}

// Serves a site folder on 127.0.0.1 through tools/web/serve; resolves to its address.
export async function serveSite(root, site) {
  const proc = spawn('python3', [join(root, 'tools/web/serve'), '--port', '0', '--site', site], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    proc.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve(m[0]);
    });
    proc.once('exit', (code) => reject(new Error('serve ended with ' + code)));
  });
  return { url, stop: () => proc.kill() };
}
