// The service worker against a server that errs: after a first visit (which fetches the page once and keeps no
// install icon), a server answering 503 or 404 for everything still gives the kept game; and a board link's visit
// leaves the page's storage as it found it.
//
// usage: node service_worker_check.mjs SITE_DIR
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { check, checks, launchBrowser, phoneContext } from './web_harness.mjs';

const [siteDir] = process.argv.slice(2);
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.png': 'image/png', '.webmanifest': 'application/manifest+json' };

// The site's files as they stand, each request counted; `failing` set, every request is answered with that status.
const hits = new Map();
let failing = 0;
const server = http.createServer((req, res) => {
  let name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\//, '') || 'index.html';
  hits.set(name, (hits.get(name) || 0) + 1);
  const file = path.join(siteDir, name);
  if (failing || name.includes('..') || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(failing || 404, { 'Content-Type': 'text/plain' });
    res.end(failing === 503 ? 'down for maintenance' : 'not found');
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream',
                       'Cache-Control': /\.[0-9a-f]{12}\./.test(name) ? 'public, max-age=31536000, immutable' : 'no-cache' });
  res.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;
const count = (re) => [...hits].filter(([n]) => re.test(n)).reduce((a, [, k]) => a + k, 0);

const browser = await launchBrowser();
await checks.run(async () => {
  const context = await phoneContext(browser);
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.snackFrames >= 1 && window.snackDeferred && snackDeferred.joined, null, { timeout: 60000 });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 30000 });
  const kept = await page.evaluate(async () => {
    const names = [];
    for (const key of await caches.keys()) for (const r of await (await caches.open(key)).keys()) names.push(r.url.replace(/^.*\//, ''));
    return names;
  });
  const pages = (hits.get('index.html') || 0);
  check(pages === 1 && kept.includes('index.html'),
        `the first visit fetches the page once (${pages} requests) and keeps it`);
  // The tab's own icon (the page's rel=icon, 192 px) is the browser's to fetch; the 512 px one only an install asks for.
  const icons = [count(/^icon-192\.[0-9a-f]{12}\.png$/), count(/^icon-512\.[0-9a-f]{12}\.png$/)];
  check(icons[0] <= 1 && icons[1] === 0 && !kept.some((n) => /^icon-512/.test(n)),
        `the first visit fetches no install icon for keeping (192 px: ${icons[0]}, 512 px: ${icons[1]} requests; kept: ${kept.join(' ')})`);

  for (const status of [503, 404]) {
    failing = status;
    const before = hits.get('index.html') || 0;
    const p = await context.newPage();
    const errors = [];
    p.on('pageerror', (e) => errors.push(String(e)));
    await p.goto(url);
    const up = await p.waitForFunction(() => window.snackFrames >= 1 && snackDeferred.joined, null, { timeout: 60000 })
      .then(() => true, () => false);
    const text = await p.evaluate(() => document.body.innerText.slice(0, 80));
    check(up && (hits.get('index.html') || 0) > before && errors.length === 0,
          `a server answering ${status} to everything still gives the kept game (${up ? 'drawn' : JSON.stringify(text)})`);
    await p.close();
  }
  failing = 0;

  // ---- a board link's visit writes nothing stored ----
  const fresh = await phoneContext(browser);
  const visit = await fresh.newPage();
  await visit.goto(url + '#board=12-3');
  await visit.waitForFunction(() => window.snackFrames >= 1 && snackDeferred.joined, null, { timeout: 60000 });
  await visit.waitForTimeout(2000);
  const after = await visit.evaluate(() => {
    const all = {};
    for (const k of Object.keys(localStorage)) all[k] = localStorage.getItem(k);
    return all;
  });
  const prefs = after['snackstack-prefs'];
  check(prefs === undefined, `a #board= visit on a fresh install writes no stored record (${JSON.stringify(prefs)}; keys: ${Object.keys(after).join(' ')})`);
  await fresh.close();
  await context.close();
}, async () => {
  await browser.close();
  server.close();
});
