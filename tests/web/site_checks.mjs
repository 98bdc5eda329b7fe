// The served site: what the first frame costs to transfer (at most 200 KB, gzip; the rest of the wasm after it), the server's encodings and types,
// the manifest, and a menu that draws nothing while nothing changes.
//
// usage: node site_checks.mjs SITE_DIR
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { check, checks, startServer, launchBrowser, phoneContext, waitFor, waitForRest, gameSteps,
         prefsRecord } from './web_harness.mjs';

const [siteDir] = process.argv.slice(2);
// Bytes on the wire: page, script, the wasm's first download, the font's first atlas.
const kFirstFrameBudget = 200 * 1000;
function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

const server = await startServer(siteDir);
const browser = await launchBrowser();
await checks.run(async () => {
  // ---- the server ----
  const page0 = await get(server.url, { 'Accept-Encoding': 'gzip, deflate' });
  check(page0.status === 200 && page0.headers['content-encoding'] === 'gzip', 'index.html is sent precompressed');
  const html = (await get(server.url)).body.toString();
  const wasm = /href="(snackstack\.[0-9a-f]{12}\.wasm)"/.exec(html);
  const js = /src="(snackstack\.[0-9a-f]{12}\.js)"/.exec(html);
  const manifest = /rel="manifest" href="([^"]+)"/.exec(html);
  check(wasm && js && manifest, 'index.html names the hashed script, wasm and manifest');
  const w = await get(server.url + wasm[1], { 'Accept-Encoding': 'gzip' });
  check(w.headers['content-type'] === 'application/wasm' && w.headers['content-encoding'] === 'gzip' &&
        /immutable/.test(w.headers['cache-control']), 'the wasm goes as application/wasm, gzip, cached for good');
  if (fs.existsSync(path.join(siteDir, wasm[1] + '.br'))) {
    const b = await get(server.url + wasm[1], { 'Accept-Encoding': 'gzip, deflate, br' });
    check(b.headers['content-encoding'] === 'br' && b.body.length < w.body.length &&
          zlib.brotliDecompressSync(b.body).equals(zlib.gunzipSync(w.body)),
          `a client that takes brotli gets the .br (${b.body.length} bytes against ${w.body.length} gzip), the same wasm`);
  }
  const plain = await get(server.url + wasm[1]);
  check(!plain.headers['content-encoding'] && plain.body.subarray(0, 4).toString('hex') === '0061736d',
        'a client without gzip gets the plain wasm');
  for (const bad of ['../CMakeCache.txt', '%2e%2e/CMakeCache.txt', '.hidden', 'index.html.gz/x', 'nothing.js'])
    check((await get(server.url + bad)).status === 404, `the server refuses ${bad}`);
  const m = JSON.parse((await get(server.url + manifest[1])).body.toString());
  check(m.display === 'standalone' && m.orientation === 'portrait' && m.icons.length >= 2,
        `the manifest makes a standalone portrait app with ${m.icons.length} icons`);

  // ---- what the first frame costs, as Chromium received it ----
  const context = await phoneContext(browser);
  const page = await context.newPage();
  const refused = [], early = [];
  page.on('console', (msg) => {
    if (/Content Security Policy/.test(msg.text())) refused.push(msg.text());
    // emscripten's script says so when the game calls into the deferred module before the page has joined it.
    if (/placeholder function called|deferred module did not load/.test(msg.text())) early.push(msg.text());
  });
  const policy = (await get(server.url)).headers['content-security-policy'] || '';
  check(/frame-ancestors 'none'/.test(policy) && !/'unsafe-inline'|'unsafe-eval'/.test(policy),
        'the page is sent with a Content-Security-Policy that allows no inline code but its own and no framing');
  await page.goto(server.url);
  await page.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
  const t = await page.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0];
    const list = [{ name: 'index.html', bytes: nav.encodedBodySize, start: 0 }];
    for (const r of performance.getEntriesByType('resource'))
      if (r.startTime < window.snackFirstFrameAt) list.push({ name: r.name.replace(/^.*\//, ''), bytes: r.encodedBodySize });
    return list;
  });
  const total = t.reduce((a, r) => a + r.bytes, 0);
  check(t.some((r) => /^font-basic\.[0-9a-f]{12}\.atlas$/.test(r.name)) &&
        await page.evaluate(() => window.snackAtlasFrom) === 'baked',
        'the first atlas is the one the build baked, fetched beside the wasm (no distance field built in the page)');
  console.log('first-frame transfer: ' + t.map((r) => `${r.name} ${r.bytes}`).join(', '));
  // Chromium asks loopback for brotli too: the same files as gzip, for a browser that takes only that.
  const gz = t.map((r) => fs.statSync(path.join(siteDir, r.name + '.gz')).size);
  const gzTotal = gz.reduce((a, b) => a + b, 0);
  console.log(`the same as gzip: ${gz.join(' + ')} = ${gzTotal} bytes`);
  check(total > 100 * 1000 && Math.max(total, gzTotal) <= kFirstFrameBudget,
        `the first frame needs ${total} bytes on the wire, ${gzTotal} as gzip (budget ${kFirstFrameBudget})`);
  // The rest of the code: asked for after the first frame, joined without the game having called into it first.
  await page.waitForFunction(() => window.snackDeferred && snackDeferred.joined, null, { timeout: 30000 });
  const deferred = await page.evaluate(() => performance.getEntriesByType('resource')
    .filter((r) => /snackstack-deferred\.[0-9a-f]{12}\.wasm$/.test(r.name))
    .map((r) => ({ after: r.startTime >= window.snackFirstFrameAt, bytes: r.encodedBodySize })));
  check(deferred.length === 1 && deferred[0].after && !t.some((r) => /deferred/.test(r.name)),
        `the deferred module is fetched once, after the first frame (${JSON.stringify(deferred)})`);

  // ---- an idle menu draws nothing ----
  // The menu comes to rest (its icons and models arrive a frame or two after the first picture), then, idle, draws
  // nothing however many steps its loop makes.
  await waitForRest(page, 5, 'the menu after its first frames');
  const before = await page.evaluate(() => window.snackFrames);
  await gameSteps(page, 30);
  const after = await page.evaluate(() => window.snackFrames);
  check(after === before, `the idle menu drew ${after - before} frames in 30 steps of its loop (after ${before} at start)`);
  check(early.length === 0, 'the first frame and the idle menu run only the first download\'s code' +
        (early.length ? `: ${early.slice(0, 3).join(' | ')} (node tests/web/first_frame_functions.mjs build/web ` +
                        'writes the list of the first frame\'s functions again)' : ''));
  const worker = await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => !!r));
  check(refused.length === 0 && worker,
        `the page, its wasm and its service worker ran under the policy${refused.length ? ': ' + refused.join(' | ') : ''}`);

  // ---- the font's file and the rest of the first atlas come after the first frame; without the site's atlas, text
  // waits for the font's file ----
  const later = await page.evaluate(() => {
    const after = (re) => performance.getEntriesByType('resource').some((e) => re.test(e.name) && e.startTime >= window.snackFirstFrameAt);
    return { font: after(/\/font\.[0-9a-f]{12}\.ttf$/), rest: after(/\/font-rest\.[0-9a-f]{12}\.atlas$/),
             fontWas: window.snackFontFile, restWas: window.snackAtlasRest };
  });
  check(later.font && later.rest && later.fontWas === 'here' && later.restWas === 'here',
        `the font's file and the atlas's rest are fetched after the first frame and taken (${JSON.stringify(later)})`);
  const refuse = (re, body) => (r) => (!re.test(r.request().url()) ? r.continue() : body ? r.fulfill({ status: 200, body }) : r.abort());
  for (const [what, route, atlasFrom, was, line] of [
    ['no atlas', refuse(/font-basic\.[0-9a-f]+\.atlas$/), 'built', 'here', /text waits for the font's file/],
    ['a font file not the one the build checked', refuse(/\.ttf$/, Buffer.alloc(19084, 7)), 'baked', 'refused', /not the one this build was made with/],
    ['no rest of the atlas', refuse(/font-rest\.[0-9a-f]+\.atlas$/), 'built', 'here', /rest of the site's atlas did not come/],
    ['a rest of the atlas that does not fit it', refuse(/font-rest\.[0-9a-f]+\.atlas$/, Buffer.alloc(600, 1)), 'built', 'here',
     /rest of the site's atlas did not come or does not fit/],
  ]) {
    const c = await phoneContext(browser);
    await c.route('**/*', route);
    const p = await c.newPage();
    const said = [];
    let heard = null;
    const saidIt = new Promise((resolve) => { heard = resolve; });
    p.on('console', (msg) => {
      said.push(msg.text());
      if (line.test(msg.text())) heard();
    });
    await p.goto(server.url);
    await p.waitForFunction((a) => window.snackFrames >= 1 && window.snackFontFile && window.snackAtlasFrom === a, atlasFrom,
                            { timeout: 30000 });
    // The line the game logs about it (the check below says so if it never comes).
    let timer = null;
    await Promise.race([saidIt, new Promise((resolve) => { timer = setTimeout(resolve, 20000); })]);
    clearTimeout(timer);
    const got = await p.evaluate(() => ({ atlas: window.snackAtlasFrom, was: window.snackFontFile, frames: window.snackFrames }));
    check(got.atlas === atlasFrom && got.was === was && said.some((l) => line.test(l)),
          `with ${what}: the atlas ${got.atlas}, the font's file ${got.was}, ${got.frames} frames, and a line saying so`);
    await c.close();
  }

  // ---- a damaged record is set aside as the page's storage holds it: a NUL, lone surrogates and all ----
  const damaged = 'snackstack-prefs 1\ni Coins 900\n\u0000 cut here? \uD800 lone \uDC00 halves \uDBFF\ncrc32 00000000\n';
  await page.evaluate((d) => {
    for (const k of Object.keys(localStorage)) if (k.startsWith('snackstack-prefs.corrupt-')) localStorage.removeItem(k);
    localStorage.setItem('snackstack-prefs', d);
  }, damaged);
  await page.reload();
  await page.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
  const aside = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('snackstack-prefs.corrupt-'))
    .map((k) => localStorage.getItem(k)));
  check(aside.length === 1 && aside[0] === damaged,
        `the damaged record is set aside unchanged (${aside.length} copies, ${aside.map((a) => a.length).join(', ')} of ${damaged.length} characters${aside.length && aside[0] !== damaged ? ', different' : ''})`);

  // ---- a link opens its board for the visit: the stored level stays, and no address can be set from it ----
  const stored = prefsRecord('snackstack-prefs 1\ni MySelected_Level 42\n');
  await page.evaluate((r) => localStorage.setItem('snackstack-prefs', r), stored);
  const lines = [];
  page.on('console', (msg) => lines.push(msg.text()));
  await page.goto(server.url + '?set=privacy_url=https%3A%2F%2Fattacker.example%2Fphish&set=fetchURL=http%3A%2F%2Fattacker.example%2F' +
                  '&set=draw_scale=0.0001#board=1-1');
  await page.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
  // The link's level is up (its tutorial is the accessible layer's dialog), and the game has stepped on a while since:
  // a write of the record would have come by then.
  await waitFor(page, 'the linked level shows its tutorial', () => !!document.querySelector('#a11y [role=dialog][aria-label="How to play"]'));
  await gameSteps(page, 10);
  const linked = await page.evaluate(() => localStorage.getItem('snackstack-prefs'));
  check(linked === stored, `a #board=1-1 visit leaves the stored record as it was (${JSON.stringify(linked)})`);
  const buffer = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  check(buffer[0] >= 390 && buffer[1] >= 844 && lines.some((l) => l.includes('draw_scale ignored')),
        `a link's draw_scale=0.0001 is refused with a log line: the drawing buffer stays ${buffer.join(' x ')}`);
  check(['privacy_url', 'fetchURL'].every((n) => lines.some((l) => l.includes(`link: ?set=${n} refused`))),
        'a link may not set the privacy page or the feed address (each refused with a log line)');
  // A level is the deferred module's code: a board link fetches it beside the first one, never in haste.
  check(!lines.some((l) => /placeholder function called/.test(l)),
        'a board link has the deferred module joined before the game starts');
  await context.close();

  // An address whose ?set= is percent-encoded is read by the first download alone: its first picture comes without
  // the page starting again for the deferred module (a fresh tab: a start again is kept for the tab's session).
  const encoded = await phoneContext(browser);
  const epage = await encoded.newPage();
  const said = [];
  epage.on('console', (msg) => said.push(msg.text()));
  await epage.goto(server.url + '?seed=3&set=reachable=0&set=privacy_url=x%2Fy');
  await epage.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
  const again = await epage.evaluate(() => sessionStorage.getItem('snackstack-whole-start'));
  check(again === null && !said.some((l) => /placeholder function called/.test(l)),
        `a percent-encoded ?set= starts on the first download (${said.filter((l) => /placeholder|again/.test(l)).join(' | ') || 'no start again'})`);
  await encoded.close();
}, async () => {
  await browser.close();
  server.stop();
});
