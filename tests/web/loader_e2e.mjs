// The page's downloads after the first frame when they do not come as they should, in Chromium on a phone: the deferred
// module answered 404, cut short, empty, from another build, after an outage or 30 s late, and a forged font file.
// The page keeps drawing (its animation frames go on; the longest gap is printed, and a page that stops drawing for
// kStopMs fails: the old synchronous fetch froze it for the whole wait), makes a handful of
// requests, throws nothing, holds the player's tap and either plays on with it or says it cannot load, with a Retry
// button that works once the file is served. The cases run side by side, each in a page of its own.
//
// usage: node loader_e2e.mjs NATIVE_LAB NATIVE_BAKE_ATLAS SITE_DIR WHOLE_WASM OUT_DIR
//   NATIVE_BAKE_ATLAS is the desktop's atlas tool (its font checks are the desktop's); WHOLE_WASM the web build's
//   src/snackstack.wasm.orig, split again here into a module of another build.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { check, checks, startServer, launchBrowser, crc32 } from './web_harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [labPath, bakePath, siteDir, wholeWasm, outDir] = process.argv.slice(2);
fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'snack-loader-'));
const SEED = 3, RATIO = 3;
// The module is given up on after 30 s: the message comes then.
const kPatienceMs = 30000;
// A gap between frames this long is a page that stopped, not a busy machine (the figure under 250 ms is measured, not
// held here: a shared test machine's load would decide it).
const kStopMs = 2000;

const html = fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8');
const deferredName = /snackstack-deferred\.[0-9a-f]{12}\.wasm/.exec(html)[0];
const deferredBytes = fs.readFileSync(path.join(siteDir, deferredName));
const fontName = /font\.[0-9a-f]{12}\.ttf/.exec(html)[0];
const firstName = /href="(snackstack\.[0-9a-f]{12}\.wasm)"/.exec(html)[1];
const isDeferred = (url) => url.endsWith('/' + deferredName);

// Where the lab puts the consent's Agree at this size, in CSS pixels from the top-left.
function agreeAt(w, h) {
  const dump = JSON.parse(execFileSync(labPath, ['drive', '--scene', '0', '--seed', String(SEED), '--width', String(w * RATIO),
                                                 '--height', String(h * RATIO)], { input: 'frames 20\ndump\n', encoding: 'utf8' }));
  const b = dump.buttons.find((b) => b.name === 'Agree');
  return { x: (b.rect[0] + b.rect[2] / 2) / RATIO, y: (h * RATIO - b.rect[1] - b.rect[3] / 2) / RATIO };
}

// Another build: the same program split with a shorter first list (every tenth function of the first frame left to the
// deferred module), stamped as the build stamps. Its first module lacks functions the first frame runs.
function otherBuild() {
  const list = path.join(here, '..', '..', 'src', 'platform', 'web', 'first_frame_functions.txt');
  const shorter = path.join(tmp, 'list.txt');
  const names = fs.readFileSync(list, 'utf8').trim().split('\n');
  fs.writeFileSync(shorter, names.filter((n, i) => i % 10 !== 0).join('\n') + '\n');
  const [first, second] = [path.join(tmp, 'other.wasm'), path.join(tmp, 'other-deferred.wasm')];
  execFileSync('wasm-split', ['--enable-mutable-globals', wholeWasm, '--keep-funcs=@' + shorter, '--export-prefix=%',
                              '-o1', first, '-o2', second], { stdio: 'pipe' });
  execFileSync('python3', [path.join(here, '..', '..', 'src', 'platform', 'web', 'stamp_build.py'), first, second]);
  return { first: fs.readFileSync(first), deferred: fs.readFileSync(second) };
}

// The site's font with its glyph count raised past its metrics (two bytes) and four bytes of its unused checksum
// adjustment set so that its size and CRC-32 stay the font's: the old guard's figures, kept.
function forgedFont() {
  const font = fs.readFileSync(path.join(siteDir, fontName));
  const table = (tag) => {
    for (let i = 0; i < font.readUInt16BE(4); i++)
      if (font.toString('latin1', 12 + 16 * i, 16 + 16 * i) === tag) return font.readUInt32BE(12 + 16 * i + 8);
    throw new Error('no ' + tag);
  };
  const forged = Buffer.from(font);
  forged.writeUInt16BE(0xffff, table('maxp') + 4);
  // CRC-32 is linear: the 32 bits at the patch each flip a known vector of the checksum; solve for the ones that
  // flip it back (Gaussian elimination over GF(2)).
  const at = table('head') + 8;
  const base = crc32(forged), want = crc32(font);
  const rows = [];
  for (let bit = 0; bit < 32; bit++) {
    const f = Buffer.from(forged);
    f[at + (bit >> 3)] ^= 1 << (bit & 7);
    rows.push({ v: (crc32(f) ^ base) >>> 0, bits: 1 << bit >>> 0 });
  }
  let delta = (base ^ want) >>> 0, flips = 0;
  for (let b = 31; b >= 0; b--) {
    const i = rows.findIndex((r) => (r.v >>> b) & 1);
    if (i < 0) continue;
    const [p] = rows.splice(i, 1);
    for (const r of rows) if ((r.v >>> b) & 1) { r.v = (r.v ^ p.v) >>> 0; r.bits = (r.bits ^ p.bits) >>> 0; }
    if ((delta >>> b) & 1) { delta = (delta ^ p.v) >>> 0; flips = (flips ^ p.bits) >>> 0; }
  }
  for (let bit = 0; bit < 32; bit++) if ((flips >>> bit) & 1) forged[at + (bit >> 3)] ^= 1 << (bit & 7);
  const changed = [...forged].filter((x, i) => x !== font[i]).length;
  if (crc32(forged) !== want || forged.length !== font.length) throw new Error('the forged font keeps no CRC-32');
  return { forged, changed };
}

const server = await startServer(siteDir);
const browser = await launchBrowser();

// A page of its own for one case: the deferred module's requests answered by `answer(route, n)` (n counts them).
async function openCase(name, answer, { width = 390, height = 844, font, first, again = false } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: RATIO, isMobile: true,
                                             hasTouch: true, serviceWorkers: 'block' });
  const c = { name, context, requests: 0, errors: [], said: [] };
  await context.route((url) => isDeferred(url.href), (route) => answer(route, ++c.requests));
  if (first) await context.route((url) => url.pathname.endsWith('/' + firstName), (route) => route.fulfill({ status: 200, contentType: 'application/wasm', body: first }));
  if (font) await context.route((url) => url.pathname.endsWith('/' + fontName), (route) => route.fulfill({ status: 200, body: font }));
  // The page's own animation frames: how many, and the longest time between two, from `since` on.
  await context.addInitScript(() => {
    const f = window.snackTestFrames = { n: 0, gap: 0, last: 0 };
    const tick = (t) => {
      if (f.last && t - f.last > f.gap) f.gap = t - f.last;
      f.last = t;
      f.n++;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  c.page = await context.newPage();
  c.page.on('pageerror', (e) => c.errors.push(e.message));
  c.page.on('console', (m) => c.said.push(m.text()));
  const cdp = await context.newCDPSession(c.page);
  c.tap = async (p) => {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
    await c.page.waitForTimeout(80);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  };
  c.agree = agreeAt(width, height);
  await c.page.goto(`${server.url}?seed=${SEED}`, { waitUntil: 'domcontentloaded' });
  // A page that starts again loses its first document on the way (and the wait with it): waited for again.
  for (let tries = again ? 3 : 1; tries > 0; tries--) {
    const ok = await c.page.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 60000 }).then(() => true, async (e) => {
      if (tries > 1) return false;
      const s = await c.page.evaluate(() => JSON.stringify({ steps: window.snackSteps, hidden: document.hidden,
        loading: (document.getElementById('loading') || {}).textContent, atlas: window.snackAtlasFrom })).catch(() => '?');
      throw new Error(`${name}: no first frame (${e.message.split('\n')[0]}; ${s}; said: ${c.said.filter((l) => !/did not load|Failed to load/.test(l)).slice(0, 8).join(' | ')})`);
    });
    if (ok) break;
  }
  return c;
}
const state = (c) => c.page.evaluate(() => ({
  joined: snackDeferred.joined, steps: window.snackSteps || 0,
  wait: !(document.getElementById('snack-wait') || { hidden: true }).hidden,
  stuck: !(document.getElementById('snack-stuck') || { hidden: true }).hidden,
  consent: /\ni ConsentSet 1\n/.test(localStorage.getItem('snackstack-prefs') || ''),
  frames: window.snackTestFrames.n, gap: window.snackTestFrames.gap,
}));
const resetGap = (c) => c.page.evaluate(() => { window.snackTestFrames.gap = 0; });
const shot = (c, file) => c.page.screenshot({ path: path.join(outDir, file) });

// The tap on Agree while the module is not here: held with "Loading…", the game's frames waiting, the page's going on.
async function tapWhileMissing(c) {
  await c.page.waitForTimeout(600);
  const before = await state(c);
  await resetGap(c);
  await c.tap(c.agree);
  await c.page.waitForTimeout(500);
  const held = await state(c);
  check(!before.joined && !held.joined && held.wait && !held.consent && held.steps === before.steps,
        `${c.name}: the tap is held while the module is missing, "Loading…" shows, the game waits ` +
        `(${JSON.stringify({ wait: held.wait, steps: [before.steps, held.steps], consent: held.consent })})`);
  return held;
}
// Retry once the file is served: joined, and the held tap answers the consent.
async function retryServed(c, setServed) {
  setServed();
  await c.page.click('#snack-retry', { timeout: 5000 });
  const ok = await c.page.waitForFunction(() => snackDeferred.joined && /\ni ConsentSet 1\n/.test(localStorage.getItem('snackstack-prefs') || ''),
                                          null, { timeout: 20000 }).then(() => true, () => false);
  const s = await state(c);
  check(ok && !s.stuck && !s.wait, `${c.name}: Retry with the file served joins it and the held tap answers the consent (${JSON.stringify(s)})`);
}
const serve = (route) => route.fulfill({ status: 200, contentType: 'application/wasm', body: deferredBytes });
// Screenshots and start-ups (a frame of the shared GPU process) wait until every case has measured its page's frames.
let windowsLeft = 6, allMeasured;
const measuredAll = new Promise((resolve) => { allMeasured = resolve; });
const measured = () => { if (--windowsLeft === 0) allMeasured(); };
// (A case that failed before measuring holds the others back no longer than this.)
setTimeout(() => allMeasured(), 150000).unref();

await checks.run(async () => {
  const build = otherBuild(), other = build.deferred;
  check(!other.equals(deferredBytes), `a module of another build is made (${other.length} bytes against ${deferredBytes.length})`);
  const { forged, changed } = forgedFont();

  // Answered wrong until the test serves it: the message comes after about 30 s, Retry brings the game.
  const missing = [
    ['answered 404', (route) => route.fulfill({ status: 404, body: 'not here' })],
    ['cut short', (route) => route.fulfill({ status: 200, contentType: 'application/wasm', body: deferredBytes.subarray(0, deferredBytes.length >> 1) })],
    ['empty', (route) => route.fulfill({ status: 200, contentType: 'application/wasm', body: Buffer.alloc(0) })],
    ['from another build', (route) => route.fulfill({ status: 200, contentType: 'application/wasm', body: other }), { width: 844, height: 390 }],
  ];
  const runMissing = async ([what, wrong, shape]) => {
    let served = false;
    const c = await openCase(`the deferred module ${what}`, (route) => (served ? serve(route) : wrong(route)), shape);
    const since = Date.now();
    const held = await tapWhileMissing(c);
    const stuck = await c.page.waitForFunction(() => !(document.getElementById('snack-stuck') || { hidden: true }).hidden, null,
                                               { timeout: kPatienceMs + 20000 })
      .then(() => true, () => false);
    const s = await state(c);
    const waited = Date.now() - since;
    check(stuck && !s.joined && !s.consent, `${c.name}: after ${Math.round(waited / 1000)} s the page says it cannot load, with Retry; never joined`);
    check(s.gap < kStopMs && s.frames - held.frames > waited / 1000 * 2,
          `${c.name}: the page's frames went on (${s.frames - held.frames} frames, the longest gap ${Math.round(s.gap)} ms)`);
    check(c.requests >= 2 && c.requests <= 6, `${c.name}: ${c.requests} requests, one at a time with growing pauses`);
    measured();
    await measuredAll;
    if (shape) await shot(c, 'cannot-load-844x390.png');
    else if (what === 'answered 404') await shot(c, 'cannot-load-390x844.png');
    const asked = c.requests;
    await retryServed(c, () => { served = true; });
    check(c.requests === asked + 1, `${c.name}: Retry made one request (${c.requests - asked})`);
    check(c.errors.length === 0, `${c.name}: no uncaught error (${c.errors.slice(0, 3).join(' | ')})`);
    await c.context.close();
  };

  // An outage until 2 s after the tap: the tap is held, a later try of the back-off finds the file, the game goes on
  // with no message.
  const outage = async () => {
    let up = false;
    const c = await openCase('the deferred module after an outage', (route) => (up ? serve(route) : route.abort('connectionrefused')));
    await tapWhileMissing(c);
    await c.page.waitForTimeout(2000);
    up = true;
    measured();
    const ok = await c.page.waitForFunction(() => snackDeferred.joined && /\ni ConsentSet 1\n/.test(localStorage.getItem('snackstack-prefs') || ''),
                                            null, { timeout: 20000 }).then(() => true, () => false);
    const s = await state(c);
    check(ok && !s.stuck && !s.wait && c.requests >= 2 && c.requests <= 6,
          `${c.name}: the game goes on with the held tap, no message (${c.requests} requests, ${JSON.stringify(s)})`);
    check(c.errors.length === 0, `${c.name}: no uncaught error (${c.errors.slice(0, 3).join(' | ')})`);
    await c.context.close();
  };

  // 30 s late: one request, held; the page draws on all the while and the game goes on with the tap once it comes.
  const late = async () => {
    let held = null;
    const c = await openCase('the deferred module 30 s late', (route) => { if (!held) held = route; else serve(route); });
    const before = await tapWhileMissing(c);
    // The window turned while it waits: the game takes the new size once joined.
    await c.page.setViewportSize({ width: 400, height: 844 });
    await c.page.waitForTimeout(29000);
    const during = await state(c);
    measured();
    check(during.gap < kStopMs && during.frames - before.frames > 29 * 2 && !during.joined && during.steps === before.steps,
          `${c.name}: while it is on its way the page's frames go on (${during.frames - before.frames} frames, the longest gap ` +
          `${Math.round(during.gap)} ms) and the game waits (steps ${before.steps} -> ${during.steps})`);
    await held.continue();
    const ok = await c.page.waitForFunction(() => snackDeferred.joined && /\ni ConsentSet 1\n/.test(localStorage.getItem('snackstack-prefs') || ''),
                                            null, { timeout: 20000 }).then(() => true, () => false);
    const s = await state(c);
    check(ok && !s.stuck && !s.wait, `${c.name}: once it comes the held tap answers the consent (${JSON.stringify(s)})`);
    const canvas = await c.page.waitForFunction(() => document.getElementById('canvas').width === 1200, null, { timeout: 10000 })
      .then(() => 'resized', () => 'not resized');
    check(canvas === 'resized', `${c.name}: the window's change while it waited reaches the game (${canvas})`);
    check(c.requests === 1, `${c.name}: fetched once (${c.requests} requests)`);
    check(c.errors.length === 0, `${c.name}: no uncaught error (${c.errors.slice(0, 3).join(' | ')})`);
    await c.context.close();
  };

  // A forged font: refused on the web, as the desktop's checks refuse the same file.
  const font = async () => {
    await measuredAll;
    const c = await openCase('a forged font file', serve, { font: forged });
    await c.page.waitForFunction(() => window.snackFontFile, null, { timeout: 30000 });
    await c.page.waitForTimeout(500);
    const was = await c.page.evaluate(() => window.snackFontFile);
    const file = path.join(tmp, 'forged.ttf');
    fs.writeFileSync(file, forged);
    let desktop = '';
    try {
      execFileSync(bakePath, [file, path.join(tmp, 'forged.atlas'), '--coverage', 'basic'], { encoding: 'utf8', stdio: 'pipe' });
    } catch (e) {
      desktop = String(e.stderr);
    }
    check(was === 'refused' && c.said.some((l) => /the site's font file is not the one this build was made with/.test(l)) &&
          /not a usable TrueType font/.test(desktop),
          `${c.name} (${changed} bytes changed, size and CRC-32 kept) is refused on the web (${was}) as on the desktop (${desktop.trim()})`);
    check(c.errors.length === 0, `${c.name}: no uncaught error (${c.errors.slice(0, 3).join(' | ')})`);
    await c.context.close();
  };

  // A first download that lacks functions its first picture runs (a start the list does not know): the page starts
  // again once the deferred module is here, with both joined before the game, and plays.
  const lacking = async () => {
    await measuredAll;
    const c = await openCase('a first download lacking first-frame functions', (route) => route.fulfill({
      status: 200, contentType: 'application/wasm', body: build.deferred }), { first: build.first, again: true });
    await c.page.waitForTimeout(800);
    const s0 = await c.page.evaluate(() => ({ whole: sessionStorage.getItem('snackstack-whole-start'), joined: snackDeferred.joined,
                                              asked: performance.getEntriesByType('navigation')[0].type }));
    await c.tap(c.agree);
    const ok = await c.page.waitForFunction(() => /\ni ConsentSet 1\n/.test(localStorage.getItem('snackstack-prefs') || ''), null,
                                            { timeout: 20000 }).then(() => true, () => false);
    check(ok && s0.whole === '1' && s0.joined && s0.asked === 'reload',
          `${c.name}: started again whole, and the tap answers the consent (${JSON.stringify(s0)}, ${c.requests} requests of the deferred module)`);
    check(c.errors.length === 0, `${c.name}: no uncaught error (${c.errors.slice(0, 3).join(' | ')})`);
    await c.context.close();
  };

  // "Loading…" as the player sees it, upright and on its side, before the cases (the deferred module never answered).
  for (const [width, height] of [[390, 844], [844, 390]]) {
    const c = await openCase(`the page at ${width} x ${height}`, () => {}, { width, height });
    await c.page.waitForTimeout(600);
    await c.tap(c.agree);
    await c.page.waitForTimeout(500);
    await shot(c, `loading-${width}x${height}.png`);
    await c.context.close();
  }
  await Promise.all([...missing.map(runMissing), outage(), late(), font(), lacking()]);
}, async () => {
  await browser.close();
  server.stop();
  fs.rmSync(tmp, { recursive: true, force: true });
}, `screenshots in ${outDir}`);
