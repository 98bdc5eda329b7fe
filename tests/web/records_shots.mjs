// Screenshots at 390 x 844 of what the records add, played through the page's accessible elements: today's board
// from the menu played with an undo and a redo on the way (the success panel says "N moves · best M" and offers
// Share, whose line the page hands to the clipboard), the statistics panel afterwards, and the level screen.
//
// usage: node records_shots.mjs NATIVE_LAB SITE_DIR OUT_DIR [DATE]   (DATE: the page's today, YYYY-MM-DD)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { check, checks, startServer, launchBrowser, phoneContext } from './web_harness.mjs';

const [labPath, siteDir, outDir, dateArg] = process.argv.slice(2);
fs.mkdirSync(outDir, { recursive: true });
const date = dateArg || new Date().toISOString().slice(0, 10);
const server = await startServer(siteDir);
const browser = await launchBrowser();

// Today's board as the lab gives it for the date: the same rule on every device.
const lab = (args, input = '') => execFileSync(labPath, args, { input, encoding: 'utf8' });
const todays = JSON.parse(lab(['drive', '--scene', '0', '--set', `today=${date}`],
                              'frames 20\nclick Agree\nseconds 2\nclick Today\nseconds 4\ndump\n')).board;
const [shownLevel, seed] = todays.split('-').map(Number);
const moves = lab(['solve', '--level', String(shownLevel - 1), '--seed', String(seed)]).trim().split('\n').map((l) => l.split(' '));

await checks.run(async () => {
  const context = await phoneContext(browser);
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
  const page = await context.newPage();
  // The page's own clock says the date asked for: the game's today comes from the device, never from a link.
  await page.addInitScript((d) => {
    const fixed = new Date(d + 'T12:00:00').getTime();
    const RealDate = Date;
    globalThis.Date = class extends RealDate {
      constructor(...a) { super(...(a.length ? a : [fixed])); }
      static now() { return fixed; }
    };
    try { delete navigator.share; Object.defineProperty(navigator, 'share', { value: undefined }); } catch (e) {}
  }, date);
  await page.goto(`${server.url}?seed=1`);
  await page.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
  const press = async (name, within = page) => {
    const b = within.getByRole('button', { name, exact: true });
    await b.waitFor({ state: 'attached', timeout: 20000 });
    await b.press('Enter');
  };
  await press('Yes, personalise');
  await page.waitForTimeout(1500);
  await press("Today's board");
  const tutorial = page.getByRole('dialog', { name: 'How to play' });
  await tutorial.waitFor({ state: 'attached', timeout: 20000 }).catch(() => {});
  if (await tutorial.count()) await press('Got it', tutorial);
  const grid = page.getByRole('grid', { name: 'Board' });
  await grid.waitFor({ state: 'visible', timeout: 20000 });
  await page.waitForTimeout(800);
  await page.screenshot({ path: path.join(outDir, 'level-390x844.png') });
  const move = async ([col, row, dir]) => {
    const cell = page.locator(`[role=row][aria-rowindex="${+row + 1}"] [role=gridcell][aria-colindex="${+col + 1}"]`);
    const name = await cell.getAttribute('aria-label');
    await cell.dispatchEvent('click');
    await page.getByRole('group', { name: `Move ${name}` }).getByRole('button', { name: `Move ${dir}` }).press('Enter');
    await page.waitForTimeout(1800);
  };
  for (const [i, m] of moves.entries()) {
    await move(m);
    if (i === 0) {
      await press('Undo');
      await page.waitForTimeout(600);
      await press('Redo');
      await page.waitForTimeout(1800);
    }
  }
  await page.waitForTimeout(500);
  for (let bite = 1; bite <= 4; bite++) {
    await press('Tap to eat!');
    await page.waitForTimeout(400);
  }
  const ad = page.getByRole('dialog', { name: 'Ad' });
  await ad.waitFor({ state: 'attached', timeout: 20000 }).catch(() => {});
  if (await ad.count()) {
    await page.waitForFunction(() => {
      const b = [...document.querySelectorAll('#a11y button')].find((e) => e.getAttribute('aria-label') === 'Close the ad');
      return b && b.getAttribute('aria-disabled') !== 'true';
    }, null, { timeout: 20000 }).catch(() => {});
    await press('Close the ad', ad);
  }
  const done = page.getByRole('dialog', { name: 'Delicious!' });
  await done.getByRole('button', { name: 'Share' }).waitFor({ state: 'attached', timeout: 20000 });
  await page.waitForTimeout(800);
  await page.screenshot({ path: path.join(outDir, 'success-390x844.png') });
  await press('Share', done);
  await page.waitForTimeout(500);
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  const fewest = moves.length;
  check(copied === `Snack Stack \u00b7 ${date} \u00b7 ${fewest + 1} moves (best ${fewest}) \u00b7 no hints \u00b7 1 day in a row ` +
                   `${new URL("/", server.url).href}#board=${todays}`, `Share copies the line with the board's link (${copied})`);
  await press('Home', done);
  await page.getByRole('button', { name: 'Statistics', exact: true }).waitFor({ state: 'attached', timeout: 40000 });
  await page.waitForTimeout(1000);
  await press('Statistics');
  await page.waitForTimeout(800);
  await page.screenshot({ path: path.join(outDir, 'statistics-390x844.png') });
  await context.close();

  // The dark look, as a phone set to its night look asks for it (prefers-color-scheme), on a linked board.
  const night = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true,
                                           hasTouch: true, colorScheme: 'dark' });
  const dark = await night.newPage();
  await dark.goto(`${server.url}#board=13-3`);
  await dark.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
  const pressIn = async (name) => {
    const b = dark.getByRole('button', { name, exact: true });
    await b.waitFor({ state: 'attached', timeout: 20000 });
    await b.press('Enter');
  };
  // A linked board opens straight onto the board: the consent question waits for the menu.
  const how = dark.getByRole('dialog', { name: 'How to play' });
  await how.waitFor({ state: 'attached', timeout: 20000 }).catch(() => {});
  if (await how.count()) await pressIn('Got it');
  await dark.getByRole('grid', { name: 'Board' }).waitFor({ state: 'visible', timeout: 20000 });
  await dark.waitForTimeout(1000);
  await dark.screenshot({ path: path.join(outDir, 'level-dark-390x844.png') });
  await night.close();
}, async () => {
  await browser.close();
  server.stop();
}, `screenshots in ${outDir}`);
