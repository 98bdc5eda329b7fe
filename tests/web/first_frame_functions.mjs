// Writes the list of wasm functions the page runs up to its first frame: the web build keeps them in the first download
// and moves every other function to the deferred module. (After its first picture the game runs nothing until the page
// has joined the deferred module: the instrumented whole module here carries no build stamp, so the page never joins
// the site's deferred module and the profiles hold the first picture's functions only.)
//
// usage: node first_frame_functions.mjs WEB_BUILD_DIR [LIST]
//   WEB_BUILD_DIR is build/web after `cmake --build --preset web`; LIST defaults to
//   src/platform/web/first_frame_functions.txt. Run it again when web_site_checks reports a function of the first
//   frame that the list lacks.
//
// How: the whole module (snackstack.wasm.orig, with names) is instrumented by wasm-split, put in a copy of the built
// site in place of the first download, and started in Chromium (a phone upright and on its side, a desktop window; a
// first visit, a return, an address with a seed and settings, a damaged record) until the menu has stood still for a
// while; each page writes the profile of the functions it ran, the profiles are merged, and wasm-split names the
// functions they keep.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, launchBrowser, chromiumPath, prefsRecord } from './web_harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [buildDir, listArg] = process.argv.slice(2);
if (!buildDir) {
  console.error('usage: node first_frame_functions.mjs WEB_BUILD_DIR [LIST]');
  process.exit(2);
}
if (!fs.existsSync(chromiumPath)) {
  console.error(`Chromium is not at ${chromiumPath} (scripts/deps.sh installs Debian's; SNACK_CHROMIUM names another): ` +
                'the list is written from what Chromium runs, and stays as it is');
  process.exit(1);
}
const list = listArg || path.join(here, '..', '..', 'src', 'platform', 'web', 'first_frame_functions.txt');
const whole = path.join(buildDir, 'src', 'snackstack.wasm.orig');
const site = path.join(buildDir, 'site');
const split = (args) => execFileSync('wasm-split', ['--enable-mutable-globals', ...args], { encoding: 'utf8', stdio: 'pipe' });

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'snack-first-frame-'));
try {
  // The site as built, its first download replaced by the instrumented whole module, sent uncompressed.
  const copy = path.join(tmp, 'site');
  fs.cpSync(site, copy, { recursive: true });
  const first = /href="(snackstack\.[0-9a-f]{12}\.wasm)"/.exec(fs.readFileSync(path.join(copy, 'index.html'), 'utf8'))[1];
  for (const suffix of ['.gz', '.br']) fs.rmSync(path.join(copy, first + suffix), { force: true });
  split(['--instrument', whole, '-o', path.join(copy, first)]);

  const server = await startServer(copy);
  const browser = await launchBrowser();
  const profiles = [];
  try {
    const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
    // A first visit upright, on its side and in a desktop window; a return with the record the first visit stored;
    // an address with a seed and settings (one refused, one percent-encoded); a damaged record set aside; a player
    // back after some play (consent answered, sound and music off, coins, levels and a look unlocked), upright and on
    // its side; a first visit and a return on a page slowed forty times (what a start spread over more time runs: the
    // log's sweep...); a player who left a board unfinished.
    const damaged = 'snackstack-prefs 1\ni Coins 900\ncrc32 00000000\n';
    const body = 'snackstack-prefs 1\ni Concent 1\ni ConsentSet 1\ni Music 1\ni Sound 1\ni MyBalance 125\ni MySelected_Level 3\n' +
                 'i Unlocked_1 1\ni Unlocked_2 1\ni Unlocked_3 1\ni Unlocked_Item1 1\ni MySelected_Item 1\n';
    const played = prefsRecord(body);
    // ... and one who left a board of a typed code unfinished.
    const left = body.replace('MySelected_Level 3', 'MySelected_Level 26') +
                 'i Board_Level 26\ni Board_Seed_Low 5\ni Board_Seed_High 0\ni Board_Moves 0\n';
    const unfinished = prefsRecord(left);
    const visits = [
      { shape: phone, visits: [{ query: '' }, { query: '' }, { query: '?seed=3&set=reachable=0&set=privacy_url=x%2Fy' },
                               { query: '', record: damaged }, { query: '?seed=3', record: played },
                               { query: '', record: '', slow: 40 }, { query: '?seed=3', record: played, slow: 40 },
                               { query: '?seed=3', record: unfinished }] },
      { shape: { ...phone, viewport: { width: 844, height: 390 } }, visits: [{ query: '' }, { query: '', record: played }] },
      { shape: { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 }, visits: [{ query: '' }] },
    ];
    for (const { shape, visits: list } of visits) {
      const context = await browser.newContext(shape);
      const page = await context.newPage();
      for (const visit of list) {
        if (visit.record) await page.evaluate((r) => localStorage.setItem('snackstack-prefs', r), visit.record);
        else if (visit.record === '') await page.evaluate(() => localStorage.clear());
        const cdp = visit.slow ? await context.newCDPSession(page) : null;
        if (cdp) await cdp.send('Emulation.setCPUThrottlingRate', { rate: visit.slow });
        await page.goto(server.url + visit.query);
        await page.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 120000 });
        if (cdp) await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
        // (The game runs nothing more until the page joins the deferred module, which it never does here.)
        await page.waitForTimeout(1000);
        const bytes = await page.evaluate(() => {
          const write = Module.asm.__write_profile;
          const n = write(0, 0);
          // Through Module: the script's own top-level names are mangled.
          const at = Module._malloc(n);
          write(at, n);
          return Array.from(Module.HEAPU8.subarray(at, at + n));
        });
        const file = path.join(tmp, `profile-${profiles.length}.data`);
        fs.writeFileSync(file, Buffer.from(bytes));
        profiles.push(file);
      }
      await context.close();
    }
  } finally {
    await browser.close();
    server.stop();
  }
  const merged = path.join(tmp, 'merged.data');
  split(['--merge-profiles', ...profiles, '-o', merged]);
  const out = split(['--split', '--profile=' + merged, whole, '-o1', path.join(tmp, 'p.wasm'), '-o2', path.join(tmp, 's.wasm'),
                     '--export-prefix=%', '-v']);
  const kept = /^Keeping functions: (.*)$/m.exec(out);
  if (!kept) throw new Error('wasm-split did not name the functions it keeps:\n' + out.slice(0, 2000));
  // Names as wasm-split writes them: their commas escaped (\2c), so ", " parts them.
  const names = kept[1].split(', ').filter((n) => n).sort();
  fs.writeFileSync(list, names.join('\n') + '\n');
  console.log(`${names.length} functions of the first frame written to ${list}`);
} finally {
  fs.rmSync(tmp, { recursive: true, force: true });
}
