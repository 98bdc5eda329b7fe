// What the web checks share: the site's server on 127.0.0.1, Debian's Chromium, the phone's context, picture figures.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const chromiumPath = process.env.SNACK_CHROMIUM || '/usr/bin/chromium';

// Counts what failed; each check prints one line.
export const checks = {
  failures: 0,
  check(ok, what) {
    console.log((ok ? 'ok: ' : 'FAILED: ') + what);
    if (!ok) this.failures++;
  },
  // Runs `body`, counts an exception as a failure, always runs `cleanup`, and ends the process with the verdict.
  async run(body, cleanup, done = '') {
    try {
      await body();
    } catch (e) {
      this.check(false, String(e.stack || e));
    } finally {
      await cleanup();
    }
    if (done) console.log(this.failures ? `${this.failures} checks failed; ${done}` : `all checks passed; ${done}`);
    process.exit(this.failures ? 1 : 0);
  },
};
export const check = (ok, what) => checks.check(ok, what);

// Starts scripts/web's server on a free port of 127.0.0.1; resolves to { url, stop }.
export function startServer(siteDir) {
  const serve = path.join(here, '..', '..', 'src', 'platform', 'web', 'site', 'serve.py');
  const child = spawn('python3', [serve, '--dir', siteDir, '--port', '0', '--quiet'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => { child.kill(); reject(new Error('the site server did not start: ' + text)); }, 15000);
    child.stdout.on('data', (d) => {
      text += d;
      const m = /at (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve({ url: m[1], stop: () => child.kill() });
      }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`the site server ended (${code}): ${text}`)); });
  });
}

// Headless Chromium draws WebGL here only through SwiftShader; no proxy for the local server.
export function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-proxy-server', '--no-first-run',
           '--disable-background-timer-throttling', '--disable-renderer-backgrounding'],
  });
}

// A phone: 390 x 844 CSS pixels at device pixel ratio 3, touch, fresh storage.
export function phoneContext(browser) {
  return browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
}

// Waits for `predicate` (run in the page with `arg`) to hold. A timeout is one failed check naming `what`, with
// `detail()`'s account of what the page had instead when given; resolves to whether it held.
export async function waitFor(page, what, predicate, arg, { timeout = 20000, detail = null } = {}) {
  const ok = await page.waitForFunction(predicate, arg, { timeout, polling: 50 }).then(() => true, () => false);
  if (!ok) check(false, `${what}, within ${timeout} ms${detail ? ` (${await detail().catch((e) => String(e))})` : ''}`);
  return ok;
}

// Waits until the game has made `n` more steps of its loop (every frame while busy, every 100 ms while idle): the
// time to give a change that must not come (a check that nothing happens).
export async function gameSteps(page, n) {
  const from = await page.evaluate(() => window.snackSteps || 0);
  return waitFor(page, `the game makes ${n} more steps`, ({ from, n }) => (window.snackSteps || 0) >= from + n, { from, n });
}

// Waits until the picture has stood still (no frame drawn) for `n` of the game's steps in a row.
export function waitForRest(page, n, what, timeout = 20000) {
  return waitFor(page, `${what}: the picture stands still for ${n} of the game's steps`, (n) => {
    const frames = window.snackFrames || 0, steps = window.snackSteps || 0, r = window.snackRestSeen;
    if (!r || r.frames !== frames) {
      window.snackRestSeen = { frames, steps };
      return false;
    }
    return steps - r.steps >= n;
  }, n, { timeout });
}

// The stored preferences of the page, by name (the record's "i NAME V" and "f NAME V" lines).
export async function pagePrefs(page) {
  const text = await page.evaluate(() => localStorage.getItem('snackstack-prefs'));
  return Object.fromEntries((text || '').split('\n').filter((l) => /^[if] /.test(l))
    .map((l) => { const [, k, v] = l.split(' '); return [k, Number(v)]; }));
}

// Waits until the stored preference `name` (a pattern: its first key that matches) is `want.is`, or is other than
// `want.isNot` (a missing key counts as undefined), or, with neither, is there at all.
export function waitForPref(page, name, want = {}, timeout = 20000) {
  const w = { source: (name instanceof RegExp ? name : new RegExp(`^${name}$`)).source, is: want.is, isNot: want.isNot,
              mode: 'is' in want ? 'is' : 'isNot' in want ? 'isNot' : 'set' };
  const what = w.mode === 'is' ? `is ${w.is}` : w.mode === 'isNot' ? `is no longer ${w.isNot}` : 'is stored';
  return waitFor(page, `the stored ${name} ${what}`, (w) => {
    const re = new RegExp(w.source);
    const line = (localStorage.getItem('snackstack-prefs') || '').split('\n').find((l) => /^[if] /.test(l) && re.test(l.split(' ')[1]));
    const v = line === undefined ? undefined : Number(line.split(' ')[2]);
    return w.mode === 'is' ? v === w.is : w.mode === 'isNot' ? v !== w.isNot : v !== undefined;
  }, w, { timeout, detail: async () => JSON.stringify(await pagePrefs(page)) });
}

// Touch input through the DevTools protocol: one finger, each touch seen by a frame of its own, however slowly
// the machine draws (the page counts its steps in window.snackSteps).
export async function fingerOn(context, page) {
  const cdp = await context.newCDPSession(page);
  const touch = (type, p) => cdp.send('Input.dispatchTouchEvent',
    { type, touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }] });
  const steps = () => page.evaluate(() => window.snackSteps || 0);
  const nextStep = async () => {
    const from = await steps();
    await page.waitForFunction((n) => (window.snackSteps || 0) > n, from, { timeout: 10000 });
  };
  const tap = async (p) => { await touch('touchStart', p); await nextStep(); await touch('touchEnd', p); await nextStep(); };
  const swipe = async (p, dir) => {
    const d = { up: [0, -1], down: [0, 1], left: [-1, 0], right: [1, 0] }[dir];
    await touch('touchStart', p);
    await nextStep();
    for (let i = 1; i <= 6; i++) {
      await touch('touchMove', { x: p.x + d[0] * 12 * i, y: p.y + d[1] * 12 * i });
      await nextStep();
    }
    await touch('touchEnd', p);
    await nextStep();
  };
  return { tap, swipe };
}

// Figures of a PNG (or of a box of it, in image pixels): distinct colours (4 bits a channel), mean brightness,
// and the share of the game's button face (warm and strongly saturated). Decoded by the browser itself.
let statsPage = null;
export async function imageStats(browser, file, box) {
  if (!statsPage || statsPage.isClosed()) statsPage = await (await browser.newContext()).newPage();
  const data = 'data:image/png;base64,' + fs.readFileSync(file).toString('base64');
  return statsPage.evaluate(async ({ data, box }) => {
    const img = new Image();
    img.src = data;
    await img.decode();
    const b = box || { x: 0, y: 0, w: img.width, h: img.height };
    const c = document.createElement('canvas');
    c.width = Math.max(1, Math.round(b.w));
    c.height = Math.max(1, Math.round(b.h));
    const g = c.getContext('2d');
    g.drawImage(img, b.x, b.y, b.w, b.h, 0, 0, c.width, c.height);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    let sum = 0, orange = 0;
    for (let i = 0; i < px.length; i += 4) {
      const r = px[i], gr = px[i + 1], bl = px[i + 2];
      colours.add((r >> 4) << 8 | (gr >> 4) << 4 | (bl >> 4));
      sum += (r + gr + bl) / 3;
      // The buttons' warm, strongly saturated face (orange to brick), unlike cream cards, wood or dark scrims.
      const hi = Math.max(r, gr, bl), lo = Math.min(r, gr, bl);
      if (r === hi && r > 150 && (hi - lo) / hi > 0.72) orange++;
    }
    const n = px.length / 4;
    return { colours: colours.size, mean: sum / n, orange: orange / n };
  }, { data, box });
}

// CRC-32 (the one zlib and engine::prefs_checksum compute) of bytes.
export function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return (c ^ 0xffffffff) >>> 0;
}
// The page's stored record of `body` (its lines from "snackstack-prefs 1"), with the checksum line the game checks.
export const prefsRecord = (body) => body + 'crc32 ' + crc32(Buffer.from(body, 'latin1')).toString(16).padStart(8, '0') + '\n';
