// The service worker against a server that errs: after a first visit (which fetches the page once and keeps no
// install icon), a server answering 503 or 404 for everything still gives the kept game; a board link's visit
// leaves the page's storage as it found it; across deploys, a page left open still gets its build's files, and only
// the previous build's are kept.
//
// usage: node service_worker_check.mjs SITE_DIR
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { check, checks, launchBrowser, phoneContext } from './web_harness.mjs';

const [siteDir] = process.argv.slice(2);
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.png': 'image/png', '.webmanifest': 'application/manifest+json' };

// The site's files as they stand, each request counted; `failing` set, every request is answered with that status.
const hits = new Map();
let failing = 0;
let root = siteDir;
const server = http.createServer((req, res) => {
  let name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\//, '') || 'index.html';
  hits.set(name, (hits.get(name) || 0) + 1);
  const file = path.join(root, name);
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

  // ---- a deploy while a page is open: the new worker keeps the previous build's files beside its own, no older ----
  // A build of another deferred module and version: the site's files, the module renamed, its worker renamed.
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'sw-deploys-'));
  const plain = fs.readdirSync(siteDir).filter((n) => !/\.(gz|br)$/.test(n));
  // The module this build's page names (the folder also holds the previous build's).
  const deferred = /snackstack-deferred\.[0-9a-f]{12}\.wasm/.exec(fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8'))[0];
  const version = /var CACHE = 'snackstack-([0-9a-f]{12})'/.exec(fs.readFileSync(path.join(siteDir, 'sw.js'), 'utf8'))[1];
  const deploy = (k) => {
    const dir = path.join(tmp, String(k)), hex = String(k).repeat(12).slice(0, 12);
    const renamed = (n) => n === deferred ? `snackstack-deferred.${hex}.wasm` : n;
    fs.mkdirSync(dir);
    for (const n of plain) {
      let bytes = fs.readFileSync(path.join(siteDir, n));
      if (n === 'index.html' || n === 'sw.js')
        bytes = bytes.toString().replaceAll(deferred, renamed(deferred)).replaceAll(version, hex);
      fs.writeFileSync(path.join(dir, renamed(n)), bytes);
    }
    root = dir;
    return { cache: 'snackstack-' + hex, deferred: renamed(deferred) };
  };
  const open = await (await phoneContext(browser)).newPage();
  await open.goto(url);
  await open.waitForFunction(() => window.snackFrames >= 1 && snackDeferred.joined && !!navigator.serviceWorker.controller, null,
                             { timeout: 60000 });
  const caught = (want) => open.evaluate(async (want) => {
    const changed = new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }));
    await (await navigator.serviceWorker.getRegistration()).update();
    await changed;
    // A page the registration controls already gets the new worker as its worker starts activating: its activation
    // (which sets the caches aside) is over once its state says so.
    const ready = async () => navigator.serviceWorker.controller.state === 'activated' && (await caches.keys()).includes(want);
    for (let i = 0; i < 100 && !(await ready()); i++) await new Promise((r) => setTimeout(r, 100));
    return caches.keys();
  }, want);
  const first = 'snackstack-' + version;
  const second = deploy(1);
  const afterOne = await caught(second.cache);
  // The page of the first build asks for its own module: the new build's server no longer has it.
  const own = await open.evaluate((n) => fetch(n).then((r) => r.status), deferred);
  check(own === 200 && afterOne.includes(first) && afterOne.includes(second.cache),
        `after a deploy, the open page still gets its build's module (${own}) from the kept caches (${afterOne.join(' ')})`);
  const third = deploy(2);
  const afterTwo = await caught(third.cache);
  const snack = afterTwo.filter((k) => k.startsWith('snackstack-'));
  check(snack.length === 2 && snack.includes(second.cache) && snack.includes(third.cache),
        `after a second deploy, only the previous build's cache stays beside the new one (${snack.join(' ')})`);
  root = siteDir;
  fs.rmSync(tmp, { recursive: true, force: true });
  await open.context().close();
  await context.close();
}, async () => {
  await browser.close();
  server.close();
});
