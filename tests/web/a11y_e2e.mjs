// A level played in Chromium as a screen-reader or switch user plays it: only through the page's accessible elements,
// found by role and name (buttons, the dialog, the board's grid and cells), never by coordinates; the polite live
// region's lines are read in order and kept in the output folder, with screenshots. Then a board link played with the
// keyboard alone, through the game's own focus ring (H shows the stack to move and the live region says which way).
//
// usage: node a11y_e2e.mjs NATIVE_LAB SITE_DIR OUT_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { check, checks, startServer, launchBrowser, phoneContext, gameSteps, prefsRecord } from './web_harness.mjs';

const [labPath, siteDir, outDir] = process.argv.slice(2);
const SEED = 3;
const LEVEL = 3; // the button "Level 3" of level selection: a board of three pieces
fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });

const server = await startServer(siteDir);
const browser = await launchBrowser();

await checks.run(async () => {
  const context = await phoneContext(browser);
  const page = await context.newPage();
  const logs = [];
  page.on('console', (m) => logs.push(m.type() + ': ' + m.text()));
  page.on('pageerror', (e) => logs.push('pageerror: ' + e.message));
  await page.goto(`${server.url}?seed=${SEED}`);
  await page.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });

  // What the live region has said so far, line by line.
  const said = () => page.evaluate(() => [...document.querySelectorAll('#a11y-said p')].map((p) => p.textContent));
  const heard = [];
  const listen = async () => {
    await page.waitForFunction(() => !!document.getElementById('a11y-said'), null, { timeout: 20000 });
    await page.exposeFunction('snackHeard', (t) => heard.push(t));
    // What it said before this listener came and the listener, in one task: no line falls between the two.
    await page.evaluate(() => {
      const region = document.getElementById('a11y-said');
      for (const p of region.querySelectorAll('p')) window.snackHeard(p.textContent);
      new MutationObserver((list) => {
        for (const m of list) for (const n of m.addedNodes) window.snackHeard(n.textContent);
      }).observe(region, { childList: true });
    });
  };
  await listen();
  // Waits until the live region has said `line` (a string or a pattern) since `from` lines.
  const hear = async (line, from, timeout = 20000) => {
    const end = Date.now() + timeout;
    const hit = () => heard.slice(from).some((h) => (line instanceof RegExp ? line.test(h) : h === line));
    while (Date.now() < end && !hit()) await page.waitForTimeout(100);
    check(hit(), `the live region says "${line}" (heard: ${JSON.stringify(heard.slice(from))})`);
  };
  // A button pressed as assistive technology presses it: focused and activated with Enter, by its role and name.
  const press = async (name, within = page) => {
    const b = within.getByRole('button', { name, exact: true });
    await b.waitFor({ state: 'attached', timeout: 20000 });
    await b.press('Enter');
  };

  // The first visit asks about ads: a modal dialog whose title is its question; the focus cannot leave it.
  const consent = page.getByRole('dialog');
  await consent.waitFor({ state: 'attached', timeout: 20000 });
  const title = await consent.getAttribute('aria-label');
  check(/ads/.test(title) && (await consent.getAttribute('aria-modal')) === 'true', `the consent question is a modal dialog ("${title}")`);
  check((await consent.getByRole('button').count()) === 2, 'the dialog holds its two answers and nothing else');
  const yes = consent.getByRole('button', { name: 'Yes, personalise' });
  const box = await yes.boundingBox();
  // The invisible button lies over the one drawn on the canvas (the lab's rectangle, at the phone's 3x).
  const lab = JSON.parse(execFileSync(labPath, ['drive', '--scene', '0', '--seed', String(SEED), '--width', '1170', '--height', '2532'],
                                      { input: 'frames 20\ndump\n', encoding: 'utf8' }));
  const drawn = lab.a11y.buttons.find((b) => b.name === 'Yes, personalise').rect.map((v) => v / 3);
  check(box && Math.abs(box.x - drawn[0]) < 2 && Math.abs(box.y - (844 - drawn[1] - drawn[3])) < 2 &&
        Math.abs(box.width - drawn[2]) < 2, `the button lies where its picture is (${JSON.stringify(box)} against ${drawn})`);
  await yes.focus();
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  check(await page.evaluate(() => document.activeElement && document.activeElement.closest('[role=dialog]') !== null),
        'Tab past the last answer stays inside the dialog');
  await page.screenshot({ path: path.join(outDir, '01-consent-focused.png') });
  let from = heard.length;
  await press('Yes, personalise', consent);

  // The menu, level selection, a level.
  await press('Levels');
  await hear('Loading', from);
  from = heard.length;
  await press(`Level ${LEVEL}`);
  await press('Play');
  await hear('How to play', from);
  const tutorial = page.getByRole('dialog', { name: 'How to play' });
  // The live region may say the title a few frames before the layer's tree follows.
  await tutorial.waitFor({ state: 'attached', timeout: 20000 }).catch(() => {});
  check((await tutorial.count()) === 1, 'the tutorial is a dialog named by its title');
  await page.screenshot({ path: path.join(outDir, '02-tutorial.png') });
  from = heard.length;
  await press('Got it', tutorial);

  // The board: a grid of cells that name their stacks; the lab's solution, made by picking a cell and a way.
  const grid = page.getByRole('grid', { name: 'Board' });
  await grid.waitFor({ state: 'visible', timeout: 20000 });
  check((await page.getByRole('dialog').count()) === 0, 'no dialog while the board is played');
  const cellNames = await grid.getByRole('gridcell').evaluateAll((cells) => cells.map((c) => c.getAttribute('aria-label')));
  check(cellNames.length >= 3 && cellNames.every((n) => /^(bread|tomato|cheese|lettuce|ham|cucumber|egg|onion|bacon|empty)(, .*)?$/.test(n)),
        `every cell names its stack (${cellNames.join(' | ')})`);
  await page.screenshot({ path: path.join(outDir, '03-board.png') });
  const level = Number(JSON.parse(await page.evaluate(() => JSON.stringify(
    Object.fromEntries((localStorage.getItem('snackstack-prefs') || '').split('\n').filter((l) => /^i /.test(l)).map((l) => l.split(' ').slice(1)))))).MySelected_Level);
  const moves = execFileSync(labPath, ['solve', '--level', String(level), '--seed', String(SEED)], { encoding: 'utf8' })
    .trim().split('\n').map((l) => l.split(' '));
  check(moves.length >= 1 && moves[0].length === 3, `the lab solves level ${level} seed ${SEED} (${moves.length} moves)`);

  // In the grid the keys are the grid's: Enter picks, Escape puts the stack back (and stays in the level), an arrow
  // goes to the next cell that way.
  const first = grid.locator('[role=row][aria-rowindex="1"] [role=gridcell][aria-colindex="2"]');
  await first.focus();
  from = heard.length;
  await page.keyboard.press('Enter');
  check((await first.getAttribute('aria-selected')) === 'true', 'Enter on a cell picks its stack');
  await page.keyboard.press('Escape');
  await hear('tomato put back', from);
  await gameSteps(page, 10); // time for a level that would end to end
  check((await first.getAttribute('aria-selected')) === 'false' && (await grid.isVisible()) && !heard.slice(from).includes('Loading'),
        'Escape puts it back and the level stays');
  await page.keyboard.press('ArrowRight');
  check(await page.evaluate(() => document.activeElement.getAttribute('aria-colindex') === '3'), 'an arrow goes to the next cell that way');
  // The game's own keys work from the grid too: H asks for the hint.
  from = heard.length;
  await page.keyboard.press('h');
  await hear(/^Hint: /, from);

  for (const [i, [col, row, dir]] of moves.entries()) {
    const cell = grid.getByRole('row').nth(0).page().locator(`[role=row][aria-rowindex="${+row + 1}"] [role=gridcell][aria-colindex="${+col + 1}"]`);
    const name = await cell.getAttribute('aria-label');
    from = heard.length;
    // A tap of a screen reader on the cell picks it; the way is one of the buttons that come up around it.
    await cell.dispatchEvent('click');
    check((await cell.getAttribute('aria-selected')) === 'true', `move ${i + 1}: the cell ${col},${row} (${name}) is picked`);
    const way = page.getByRole('group', { name: `Move ${name}` }).getByRole('button', { name: `Move ${dir}` });
    await way.press('Enter');
    const left = moves.length - i; // stacks once this move is made: one fewer than before
    await hear(new RegExp(` onto .*: ${left} stacks? left$`), from);
  }
  await hear('Sandwich ready: tap to eat', from);
  await page.screenshot({ path: path.join(outDir, '04-sandwich.png') });
  await page.getByRole('grid').waitFor({ state: 'hidden', timeout: 10000 }).catch(() => {});
  check((await page.getByRole('grid').isHidden()), 'the grid is gone once the sandwich is on its plate');
  for (let bite = 1; bite <= 4; bite++) {
    from = heard.length;
    await press('Tap to eat!');
    if (bite < 4) await hear(`Bite ${bite} of 4`, from);
  }
  // The level's interstitial comes first; its close button is usable after two seconds.
  await hear('Ad', from);
  const ad = page.getByRole('dialog', { name: 'Ad' });
  const close = ad.getByRole('button', { name: 'Close the ad' });
  await page.waitForFunction(() => {
    const b = [...document.querySelectorAll('#a11y button')].find((e) => e.getAttribute('aria-label') === 'Close the ad');
    return b && b.getAttribute('aria-disabled') !== 'true';
  }, null, { timeout: 20000 }).catch(() => {});
  check(await page.evaluate(() => (document.activeElement && document.activeElement.getAttribute('aria-label')) !== 'Learn more'),
        'the focus never starts on the ad\'s click-through');
  check(await page.evaluate(() => (document.activeElement && document.activeElement.getAttribute('aria-label')) === 'Close the ad'),
        'the focus waits for the ad\'s close and starts there');
  from = heard.length;
  await close.press('Enter');
  await hear('Delicious!', from);
  const done = page.getByRole('dialog', { name: 'Delicious!' });
  await done.getByRole('button', { name: 'Next' }).waitFor({ state: 'attached', timeout: 10000 }).catch(() => {});
  check((await done.getByRole('button', { name: 'Next' }).count()) === 1, 'the success panel offers Next');
  await page.screenshot({ path: path.join(outDir, '05-success.png') });

  fs.writeFileSync(path.join(outDir, 'heard.txt'), heard.join('\n') + '\n');
  check(heard.length > 0 && (await said()).length > 0, `the live region said ${heard.length} lines (in heard.txt)`);
  await context.close();

  // ---- a board link played with the keyboard alone: the game's own focus ring on the canvas, no element focused ----
  const keys = await phoneContext(browser);
  const kpage = await keys.newPage();
  kpage.on('console', (m) => logs.push(m.type() + ': ' + m.text()));
  kpage.on('pageerror', (e) => logs.push('pageerror: ' + e.message));
  const klines = [];
  await kpage.exposeFunction('snackHeard', (t) => klines.push(t));
  await kpage.goto(`${server.url}?level=${LEVEL - 1}&seed=${SEED}`);
  await kpage.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
  await kpage.waitForFunction(() => !!document.getElementById('a11y-said'), null, { timeout: 20000 });
  // What it said so far and the listener for what comes next, in one task: no line falls between the two.
  await kpage.evaluate(() => {
    const said = document.getElementById('a11y-said');
    for (const p of said.querySelectorAll('p')) window.snackHeard(p.textContent);
    new MutationObserver((list) => {
      for (const m of list) for (const n of m.addedNodes) window.snackHeard(n.textContent);
    }).observe(said, { childList: true });
  });
  const lines = async () => klines;
  let seen = 0; // lines already matched: each wait looks only at what came after
  const kheard = async (pattern, timeout = 20000) => {
    const end = Date.now() + timeout;
    while (Date.now() < end) {
      for (let i = seen; i < klines.length; i++) {
        const hit = pattern.exec(klines[i]);
        if (hit) { seen = i + 1; return hit; }
      }
      await kpage.waitForTimeout(100);
    }
    check(false, `the live region says ${pattern} (after: ${JSON.stringify(klines.slice(seen))})`);
    return null;
  };
  // A key as a player presses it: held until the game has stepped with it down, then let go for a step.
  const key = async (name) => {
    await kpage.keyboard.down(name);
    await gameSteps(kpage, 1);
    await kpage.keyboard.up(name);
    await gameSteps(kpage, 1);
  };
  await kheard(/^How to play$/);
  await key('Enter'); // the first key shows the ring on "Got it"
  await key('Enter');
  await kpage.getByRole('grid').waitFor({ state: 'visible', timeout: 20000 });
  check(await kpage.evaluate(() => !document.getElementById('a11y').contains(document.activeElement)),
        'keyboard play: no element of the page has the focus; the keys go to the game');
  const arrows = { up: 'ArrowUp', right: 'ArrowRight', down: 'ArrowDown', left: 'ArrowLeft' };
  for (let move = 1; move <= 6; move++) {
    const before = klines.length;
    await key('h'); // the hint puts the ring on the stack to move and says which way
    const hint = await kheard(/^Hint: .* in column \d+, row \d+, move (up|right|down|left)$/);
    if (!hint) break;
    await key('Enter');
    await key(arrows[hint[1]]);
    const made = await kheard(/ onto .*: (\d+) stacks? left$/);
    check(made && klines.length > before, `keyboard move ${move}: ${hint[0]} -> ${made && made.input}`);
    if (made && made[1] === '1') break;
  }
  await kheard(/^Sandwich ready: tap to eat$/);
  await kpage.screenshot({ path: path.join(outDir, '06-keyboard-sandwich.png') });
  for (let bite = 1; bite <= 4; bite++) {
    await key('Enter');
    if (bite < 4) await kheard(new RegExp(`^Bite ${bite} of 4$`));
  }
  await kheard(/^Delicious!$/);
  await kpage.getByRole('dialog', { name: 'Delicious!' }).waitFor({ state: 'attached', timeout: 10000 }).catch(() => {});
  check((await kpage.getByRole('dialog', { name: 'Delicious!' }).count()) === 1, 'keyboard play: the level ends on the success panel');
  await kpage.screenshot({ path: path.join(outDir, '07-keyboard-success.png') });
  fs.writeFileSync(path.join(outDir, 'heard-keyboard.txt'), (await lines()).join('\n') + '\n');
  await keys.close();

  // ---- Tab from the canvas: the ring walks the menu's buttons, and past the last one the page's focus moves on (into
  // the accessible layer), so a keyboard is never kept in the canvas; Shift+Tab walks back the same way ----
  const tabs = await phoneContext(browser);
  const tpage = await tabs.newPage();
  tpage.on('pageerror', (e) => logs.push('pageerror: ' + e.message));
  await tpage.goto(server.url);
  await tpage.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
  await tpage.evaluate((r) => localStorage.setItem('snackstack-prefs', r), prefsRecord('snackstack-prefs 1\ni Concent 1\ni ConsentSet 1\n'));
  await tpage.goto(`${server.url}?seed=${SEED}`);
  await tpage.waitForFunction(() => window.snackFrames >= 1 && !!document.getElementById('a11y'), null, { timeout: 30000 });
  await tpage.getByRole('button', { name: 'Levels', exact: true }).waitFor({ state: 'attached', timeout: 20000 });
  const inLayer = () => tpage.evaluate(() => document.getElementById('a11y').contains(document.activeElement));
  const tab = async (shift) => {
    await tpage.keyboard.down(shift ? 'Shift' : 'Tab');
    if (shift) await tpage.keyboard.down('Tab');
    await gameSteps(tpage, 1);
    await tpage.keyboard.up('Tab');
    if (shift) await tpage.keyboard.up('Shift');
    await gameSteps(tpage, 1);
  };
  let walked = 0;
  while (walked < 20 && !(await inLayer())) { await tab(false); walked++; }
  check(walked > 2 && await inLayer(), `Tab walks the menu's buttons on the canvas, then leaves it for the page's elements (${walked} presses)`);
  // Afresh: Shift+Tab puts the ring on the last button, walks back to the first, and the next one leaves.
  await tpage.reload();
  await tpage.waitForFunction(() => window.snackFrames >= 1 && !!document.getElementById('a11y'), null, { timeout: 30000 });
  await tpage.getByRole('button', { name: 'Levels', exact: true }).waitFor({ state: 'attached', timeout: 20000 });
  const onBody = () => tpage.evaluate(() => document.activeElement === document.body);
  let back = 0;
  while (back < 20 && (await onBody())) { await tab(true); back++; }
  check(back === walked && !(await onBody()), `Shift+Tab walks them back and leaves past the first (${back} presses, ${walked} forwards)`);
  await tabs.close();

  fs.writeFileSync(path.join(outDir, 'console.log'), logs.join('\n') + '\n');
  const errors = logs.filter((l) => l.startsWith('pageerror') || l.startsWith('error'));
  check(errors.length === 0, `no page errors (${errors.slice(0, 3).join(' | ')})`);
}, async () => {
  await browser.close();
  server.stop();
}, `screenshots and the lines heard in ${outDir}`);
