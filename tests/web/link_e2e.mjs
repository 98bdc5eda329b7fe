// Board links in Chromium, through the page's accessible elements: a linked board the player moved on comes back
// where it was left after a reload, a second link opened in the same tab (only the address's hash changes) opens
// its board rather than being taken for the back gesture, and the back gesture still leaves the level.
//
// usage: node link_e2e.mjs NATIVE_LAB SITE_DIR OUT_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { check, checks, startServer, launchBrowser, phoneContext } from './web_harness.mjs';

const [labPath, siteDir, outDir] = process.argv.slice(2);
fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });

const server = await startServer(siteDir);
const browser = await launchBrowser();

// The integers the page's store holds ("i NAME VALUE" lines of its record).
const prefs = (page) => page.evaluate(() => Object.fromEntries((localStorage.getItem('snackstack-prefs') || '')
  .split('\n').filter((l) => /^i /.test(l)).map((l) => { const p = l.split(' '); return [p[1], Number(p[2])]; })));
const grid = (page) => page.getByRole('grid', { name: 'Board' });
// The board as the grid names its stacks, cell by cell (a cell a stack left is named "empty" after a move and left
// out when the board is taken up: the stacks are the board).
async function board(page) {
  await grid(page).waitFor({ state: 'visible', timeout: 20000 });
  return grid(page).getByRole('gridcell').evaluateAll((cells) =>
    cells.map((c) => c.getAttribute('aria-label')).filter((n) => n !== 'empty').join(' | '));
}
// A page on `hash` (none: the page loaded again), its first frame drawn and the tutorial closed.
async function open(page, hash) {
  if (hash) await page.goto(`${server.url}${hash}`);
  else await page.reload();
  await page.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
  const tutorial = page.getByRole('dialog', { name: 'How to play' });
  await tutorial.waitFor({ state: 'attached', timeout: 20000 });
  await tutorial.getByRole('button', { name: 'Got it', exact: true }).press('Enter');
  await page.getByRole('dialog').waitFor({ state: 'detached', timeout: 20000 }).catch(() => {});
}
async function until(page, test, what, timeout = 10000) {
  const end = Date.now() + timeout;
  let ok = false;
  while (Date.now() < end && !(ok = await test())) await page.waitForTimeout(100);
  check(ok, what);
}

await checks.run(async () => {
  const context = await phoneContext(browser);
  // The second link's board, as a first visit to it shows it (a visit that moves nothing writes nothing).
  const other = await context.newPage();
  await open(other, '#board=21-5');
  const second = await board(other);
  await other.close();

  const page = await context.newPage();
  await open(page, '#board=13-3');
  const first = await board(page);
  const [col, row, dir] = execFileSync(labPath, ['solve', '--level', '12', '--seed', '3'], { encoding: 'utf8' })
    .trim().split('\n')[0].split(' ');
  const cell = page.locator(`[role=row][aria-rowindex="${+row + 1}"] [role=gridcell][aria-colindex="${+col + 1}"]`);
  const name = await cell.getAttribute('aria-label');
  await cell.dispatchEvent('click');
  await page.getByRole('group', { name: `Move ${name}` }).getByRole('button', { name: `Move ${dir}` }).press('Enter');
  await until(page, async () => (await prefs(page)).Board_Link_Moves === 1, 'the linked board is kept once moved on');
  const moved = await board(page);
  check(moved !== first, 'the move shows in the grid');
  await page.screenshot({ path: path.join(outDir, '01-linked-board-moved.png') });

  // A reload of the same link: the board where it was left, the stored level untouched.
  await open(page, null);
  const reloaded = await board(page);
  check(reloaded === moved, `a reload takes the linked board up where it was left (${reloaded}; before: ${moved})`);
  check(!('MySelected_Level' in (await prefs(page))), 'the link stored no level');

  // Another link in the same tab: its board, no way back taken, no exit question.
  await page.evaluate(() => { location.hash = '#board=21-5'; });
  await until(page, async () => (await board(page)) === second, `the second link opens its board (${second})`);
  check((await page.getByRole('dialog').count()) === 0, 'no dialog: the new address is no back gesture');
  await page.screenshot({ path: path.join(outDir, '02-second-link.png') });

  // The back gesture is still the way out of the level.
  await page.goBack();
  await until(page, async () => (await grid(page).count()) === 0, 'the back gesture leaves the level');
  check(!(await page.getByText('Leave the deli?').count()), 'and asks nothing yet');
}, async () => {
  await browser.close();
  server.stop();
}, `screenshots in ${outDir}`);
