// The browser game end to end in Chromium on a 390 x 844 touch screen at 3x: consent, menu, level selection, a level
// played with touch swipes where the lab says the stacks are, eating, the success panel, a reload that keeps the
// progress, and a start without a connection. Screenshots of each step are kept in the output folder.
//
// usage: node e2e.mjs NATIVE_LAB SITE_DIR OUT_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { check, checks, startServer, launchBrowser, phoneContext, imageStats, fingerOn, waitFor, waitForPref, waitForRest,
         gameSteps } from './web_harness.mjs';

const [labPath, siteDir, outDir] = process.argv.slice(2);
const W = 1170, H = 2532, RATIO = 3, SEED = 3;
fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });


// ---- the lab: where things are at the phone's size after the same steps ----
function labDump(script, extra = []) {
  const out = execFileSync(labPath, ['drive', '--scene', '0', '--seed', String(SEED), '--width', String(W), '--height', String(H), ...extra],
                           { input: script + 'dump\n', encoding: 'utf8' });
  return JSON.parse(out);
}
const cssOf = (x, y) => ({ x: x / RATIO, y: (H - y) / RATIO }); // engine pixels, origin bottom-left -> CSS pixels
function buttonCenter(dump, name) {
  const b = dump.buttons.find((b) => b.name === name);
  if (!b) throw new Error(`the lab shows no button ${name} (buttons: ${dump.buttons.map((b) => b.name).join(', ')})`);
  return cssOf(b.rect[0] + b.rect[2] / 2, b.rect[1] + b.rect[3] / 2);
}
function buttonBox(dump, name) {
  const b = dump.buttons.find((b) => b.name === name);
  return { x: b.rect[0], y: H - b.rect[1] - b.rect[3], w: b.rect[2], h: b.rect[3] }; // screenshot pixels, top-left
}

// The steps, as the lab runs them and as the browser replays them.
const toMenu = 'frames 20\n';
const consent = toMenu + 'click Agree\nseconds 2\n';
const settings = consent + 'click SettingsButton\nseconds 1\n';
const audioOff = settings + 'click Music\nframes 2\nclick Sound\nframes 2\nclick Close\nseconds 1\n';
const levels = audioOff + 'click Levels\nseconds 4\n';
const chosen = levels + 'click Level3\nframes 5\nclick PlayButton\nseconds 4\n';
const board = chosen + 'click Ok\nseconds 1\n';

const server = await startServer(siteDir);
const base = server.url;
const browser = await launchBrowser();
const shot = async (page, name) => {
  const file = path.join(outDir, name + '.png');
  await page.screenshot({ path: file });
  return file;
};
// A picture that is not blank (many colours) and, where asked, shows a button's orange over most of its box.
async function checkShot(page, name, dump, buttons = []) {
  const file = await shot(page, name);
  const whole = await imageStats(browser, file, null);
  check(whole.colours > 40, `${name}: the picture is not blank (${whole.colours} colours)`);
  for (const b of buttons) {
    const s = await imageStats(browser, file, buttonBox(dump, b));
    check(s.orange > 0.3, `${name}: ${b} is drawn where the lab puts it (${Math.round(s.orange * 100)}% button colour)`);
  }
}

// The browser runs in real time on a machine that may be slow: steps wait for what they need to see.
// The picture has settled once `steps` of the game's steps in a row drew nothing.
const settle = (page, steps = 4, timeout = 20000) => waitForRest(page, steps, 'the picture settles', timeout);
const isOrange = (s) => s.orange > 0.3;
const isLight = (s) => s.mean > 60;
async function waitForButton(page, dump, name, test = isOrange, timeout = 20000) {
  const end = Date.now() + timeout;
  const file = path.join(outDir, '.probe.png');
  while (Date.now() < end) {
    await page.screenshot({ path: file });
    if (test(await imageStats(browser, file, buttonBox(dump, name)))) return true;
    await page.waitForTimeout(250);
  }
  check(false, `${name} shows within ${timeout} ms`);
  return false;
}
// The page's accessible layer mirrors the game's buttons (names, enabled, boxes) and board as the game lays them out:
// when it holds what the lab's dump holds after the same steps, the page is on that screen, laid out as the lab
// has it (a panel's buttons have come to rest where the taps will go).
const pageButtons = (page) => page.evaluate(() => [...document.querySelectorAll('#a11y > div:first-child > button')].map((e) => {
  const r = e.getBoundingClientRect();
  return { name: e.getAttribute('aria-label'), enabled: e.getAttribute('aria-disabled') !== 'true', x: r.x, y: r.y, w: r.width, h: r.height };
}));
// The banner's strip (the bottom twelfth, full width) is left out: the banner comes when its ad has loaded, in real
// time on the page and in simulated time in the lab.
const inBannerStrip = (b) => b.y >= H / RATIO * 11 / 12 - 1 && b.w >= W / RATIO - 1;
async function waitForScreen(page, dump, what, timeout = 20000) {
  const want = dump.a11y.buttons.map((b) => ({ name: b.name, enabled: b.enabled, x: b.rect[0] / RATIO,
                                                y: (H - b.rect[1] - b.rect[3]) / RATIO, w: b.rect[2] / RATIO, h: b.rect[3] / RATIO }))
    .filter((b) => !inBannerStrip(b));
  return waitFor(page, `${what}: the page shows the lab's buttons [${want.map((b) => b.name).join(', ')}]`, ({ want, strip }) => {
    const have = [...document.querySelectorAll('#a11y > div:first-child > button')].filter((e) => {
      const r = e.getBoundingClientRect();
      return !(r.y >= strip.y && r.width >= strip.w);
    });
    const near = (a, b) => Math.abs(a - b) < 2;
    return have.length === want.length && want.every((w, i) => {
      const e = have[i], r = e.getBoundingClientRect();
      return e.getAttribute('aria-label') === w.name && (e.getAttribute('aria-disabled') !== 'true') === w.enabled &&
             near(r.x, w.x) && near(r.y, w.y) && near(r.width, w.w) && near(r.height, w.h);
    });
  }, { want, strip: { y: H / RATIO * 11 / 12 - 1, w: W / RATIO - 1 } }, { timeout, detail: async () => 'the page has ' + JSON.stringify((await pageButtons(page)).map((b) =>
    [b.name, b.enabled, Math.round(b.x), Math.round(b.y), Math.round(b.w), Math.round(b.h)])) });
}
// The board's cells as the lab names them, "COL,ROW NAME" for each stack (empty cells left out, as on the page).
const labCells = (dump) => (dump.a11y.grid ? dump.a11y.grid.cells : []).filter((c) => c.name && c.name !== 'empty')
  .map((c) => `${c.cell[0]},${c.cell[1]} ${c.name}`).sort();
async function waitForBoard(page, dump, what, timeout = 20000) {
  const want = labCells(dump);
  return waitFor(page, `${what}: the page's board holds the lab's stacks [${want.join(' | ')}]`, (want) => {
    const have = [...document.querySelectorAll('#a11y [role=gridcell]')].filter((c) => c.getAttribute('aria-label') !== 'empty')
      .map((c) => `${c.getAttribute('aria-colindex') - 1},${c.closest('[role=row]').getAttribute('aria-rowindex') - 1} ${c.getAttribute('aria-label')}`).sort();
    return JSON.stringify(have) === JSON.stringify(want);
  }, want, { timeout });
}
// Waits for the live region to say `line` (it keeps its last lines).
const waitForSaid = (page, line, timeout = 20000) => waitFor(page, `the live region says "${line}"`,
  (line) => [...document.querySelectorAll('#a11y-said p')].some((p) => p.textContent === line), line, { timeout });

await checks.run(async () => {
  // ---- a fresh phone: consent, settings, level selection, a level, the success panel ----
  const context = await phoneContext(browser);
  const page = await context.newPage();
  const logs = [];
  page.on('console', (m) => logs.push(m.type() + ': ' + m.text()));
  page.on('pageerror', (e) => logs.push('pageerror: ' + e.message));
  page.on('crash', () => { logs.push('crash: the page\'s renderer process died'); console.log('the page\'s renderer process died'); });
  const { tap, swipe } = await fingerOn(context, page);

  await page.goto(`${base}?seed=${SEED}`);
  await page.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
  let dump = labDump(toMenu);
  await waitForScreen(page, dump, 'the consent question');
  await checkShot(page, '01-consent', dump, ['Agree', 'NoThanks']);
  check(await page.evaluate(() => !document.getElementById('loading')), 'the loading text is gone after the first frame');

  await waitForButton(page, dump, 'Agree');
  await tap(buttonCenter(dump, 'Agree'));
  await waitForScreen(page, labDump(consent), 'the menu after Agree');
  await settle(page);
  check(await page.evaluate(() => window.snackAudio && window.snackAudio.state) === 'running',
        'the audio context runs after the first tap');
  // The menu's music, mixed by the game, plays through the worklet: frames played, and not silence.
  const count = () => page.evaluate(() => new Promise((done) => {
    const node = window.snackAudioNode;
    if (!(node instanceof AudioWorkletNode)) return done({ worklet: false });
    node.port.onmessage = (e) => done({ worklet: true, ...e.data });
    node.port.postMessage('count');
  }));
  // Asked again until half a second of sound has gone through (or 20 s have gone by).
  let played = await count();
  for (const end = Date.now() + 20000; played.worklet && played.played <= 0.5 * 44100 && Date.now() < end;) {
    await gameSteps(page, 1);
    played = await count();
  }
  check(played.worklet && played.played > 0.5 * 44100 && played.sum > 0,
        `the sound plays through an AudioWorklet (${JSON.stringify(played)})`);
  check(!logs.some((l) => /ScriptProcessorNode/.test(l)), 'no script processor, no deprecation line');
  dump = labDump(consent);
  await checkShot(page, '02-menu', dump, ['Play', 'Levels', 'Shop']);

  await tap(buttonCenter(dump, 'SettingsButton'));
  dump = labDump(settings);
  await waitForScreen(page, dump, 'the settings panel');
  await tap(buttonCenter(dump, 'Music'));
  await waitForPref(page, 'Music', { isNot: 0 });
  await tap(buttonCenter(dump, 'Sound'));
  await waitForPref(page, 'Sound', { isNot: 0 });
  await settle(page);
  await shot(page, '03-settings');
  await tap(buttonCenter(dump, 'Close'));

  dump = labDump(audioOff);
  await waitForScreen(page, dump, 'the menu after the settings');
  await tap(buttonCenter(dump, 'Levels'));
  dump = labDump(levels);
  await waitForScreen(page, dump, 'level selection');
  await waitForButton(page, dump, 'PlayButton');
  await settle(page);
  await checkShot(page, '04-levels', dump, ['Level1', 'Level3', 'PlayButton']);
  await tap(buttonCenter(dump, 'Level3'));
  await waitForPref(page, 'MySelected_Level', { is: labDump(levels + 'click Level3\nframes 5\n').prefs.MySelected_Level });
  await tap(buttonCenter(dump, 'PlayButton'));
  dump = labDump(chosen);
  await waitForScreen(page, dump, 'the tutorial');
  await waitForButton(page, dump, 'Ok');
  await settle(page);
  await checkShot(page, '05-tutorial', dump, ['Ok']);
  await tap(buttonCenter(dump, 'Ok'));
  await waitForScreen(page, labDump(board), 'the board after the tutorial');
  await settle(page);

  // The moves: the lab's solution of the board the lab finds after the same steps.
  dump = labDump(board);
  const level = dump.prefs.MySelected_Level;
  const generated = JSON.parse(execFileSync(labPath, ['generate', '--level', String(level), '--seed', String(SEED),
                                                      '--width', String(W), '--height', String(H)], { encoding: 'utf8' }));
  const cells = (list) => JSON.stringify(list.map((s) => [s.cell, s.kind || s.kinds[0]]).sort());
  check(cells(generated.pieces) === cells(dump.stacks), `the board of level ${level} is the one generate reports for seed ${SEED}`);
  const moves = execFileSync(labPath, ['solve', '--level', String(level), '--seed', String(SEED)], { encoding: 'utf8' })
    .trim().split('\n').map((l) => l.split(' '));
  await checkShot(page, '06-board', dump, ['_Skip']); // Undo is greyed: nothing to undo yet
  let script = board;
  for (const [col, row, dir] of moves) {
    const stack = dump.stacks.find((s) => s.cell[0] === +col && s.cell[1] === +row);
    if (!stack) throw new Error(`no stack at ${col} ${row} in the lab's board`);
    await swipe(cssOf(stack.screen[0], stack.screen[1]), dir);
    script += `swipe ${col} ${row} ${dir}\nseconds 2.5\n`;
    dump = labDump(script);
    await waitForBoard(page, dump, `the move ${col} ${row} ${dir}`);
    await settle(page);
  }
  await waitForButton(page, dump, '_TapToEat');
  await settle(page);
  await checkShot(page, '07-sandwich', dump, ['_TapToEat']);
  const eat = buttonCenter(dump, '_TapToEat');
  for (let i = 0; i < 4; i++) {
    await tap(eat);
    if (i < 3) await waitForSaid(page, `Bite ${i + 1} of 4`);
    await settle(page);
    script += 'click _TapToEat\nseconds 0.35\n';
  }
  script += 'seconds 3\n';
  dump = labDump(script);
  // The level's interstitial covers the success panel; its close button comes after 2 seconds. The interstitial
  // is waited for first (its orange button): until it is up, the level's own top-right button is where its
  // close button will be, and is as light.
  await waitForButton(page, dump, 'AdLearnMore');
  await waitForButton(page, dump, 'AdClose', isLight);
  await shot(page, '08-interstitial');
  await tap(buttonCenter(dump, 'AdClose'));
  script += 'click AdClose\nseconds 1\n';
  dump = labDump(script);
  await waitForButton(page, dump, 'Next');
  await settle(page);
  await checkShot(page, '09-success', dump, ['Next', 'Rate']);
  // The analytics lines the desktop writes to its file stay in the page's storage, the interstitial's among them.
  const events = ((await page.evaluate(() => localStorage.getItem('snackstack-analytics'))) || '')
    .split('\n').filter(Boolean).map((l) => JSON.parse(l));
  check(events.some((e) => e.event === 'start') && events.some((e) => e.event === 'design') &&
        events.some((e) => e.event === 'ad' && e.type === 'Interstitial' && e.action === 'Show'),
        `the analytics lines are kept under the page's storage key (${events.length} lines)`);
  await tap(buttonCenter(dump, 'Next'));
  await waitForButton(page, labDump(board), '_Skip');
  await settle(page);
  await shot(page, '10-next-level');

  // ---- a reload keeps the level, the coins, the looks and both audio settings ----
  const record = async () => page.evaluate(() => localStorage.getItem('snackstack-prefs'));
  const parse = (text) => Object.fromEntries((text || '').split('\n').filter((l) => /^[if] /.test(l))
    .map((l) => { const [, k, v] = l.split(' '); return [k, Number(v)]; }));
  const before = parse(await record());
  check(before.MySelected_Level === level + 1 && before.MyBalance > 0 && before.Music && before.Sound,
        `the record holds the next level, coins and both audio settings (${JSON.stringify(
          { level: before.MySelected_Level, coins: before.MyBalance, music: before.Music, sound: before.Sound })})`);
  const reloadAndChange = async (name, toggle) => {
    await page.reload();
    await page.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
    dump = labDump(consent);
    await waitForButton(page, dump, 'Levels');
    await settle(page);
    await checkShot(page, name, dump, ['Play', 'Levels']);
    // One change makes the game write its whole record again: everything it loaded must be in it.
    await tap(buttonCenter(dump, 'SettingsButton'));
    await waitForScreen(page, labDump(settings), `${name}: the settings panel`);
    const was = parse(await record())[toggle];
    await tap(buttonCenter(labDump(settings), toggle));
    await waitForPref(page, toggle, { isNot: was });
    await tap(buttonCenter(labDump(settings), 'Close'));
    await waitForScreen(page, dump, `${name}: the menu after the settings`);
    return parse(await record());
  };
  const kept = (a, b, except) => Object.keys(a).filter((k) => k !== except && b[k] !== a[k]);
  let after = await reloadAndChange('11-reloaded-menu', 'Sound');
  let lost = kept(before, after, 'Sound');
  check(lost.length === 0, `after the reload every stored value is kept (${Object.keys(before).length} values${lost.length ? '; lost: ' + lost.join(', ') : ''})`);
  check(after.Sound === 0 && after.Music === before.Music, 'the sound switch changed after the reload, music kept');

  // A look bought with the coins of a rewarded video survives the next reload too.
  const video = consent + 'click FreeCoins\nseconds 7\n';
  // The video loads in the page's own time: until it has, the button says so ("OK" closes that) and is tried again.
  const names = () => page.evaluate(() => [...document.querySelectorAll('#a11y > div:first-child > button')]
    .map((e) => e.getAttribute('aria-label')));
  const balance = parse(await record()).MyBalance;
  for (let tries = 0, end = Date.now() + 30000; Date.now() < end; tries++) {
    await tap(buttonCenter(labDump(consent), 'FreeCoins'));
    await waitFor(page, 'the video or its "not ready" panel comes', () => [...document.querySelectorAll('#a11y button')]
      .some((e) => ['Close the ad', 'OK'].includes(e.getAttribute('aria-label'))));
    if (!(await names()).includes('OK')) break;
    const ok = await page.getByRole('button', { name: 'OK', exact: true }).boundingBox();
    await tap({ x: ok.x + ok.width / 2, y: ok.y + ok.height / 2 });
    await waitForScreen(page, labDump(consent), `the menu after "not ready" ${tries + 1}`);
    await gameSteps(page, 10);
  }
  await waitForScreen(page, labDump(video), 'the rewarded video with its close button', 30000);
  await waitForPref(page, 'MyBalance', { is: balance + 100 }); // watched to the end: the reward is paid
  await waitForButton(page, labDump(video), 'AdClose', isLight);
  await shot(page, '12-rewarded-video');
  await tap(buttonCenter(labDump(video), 'AdClose'));
  // The video's thanks card, with its collect button, stands where the shop button is.
  const thanks = video + 'click AdClose\nseconds 1\n';
  await waitForButton(page, labDump(thanks), 'CollectSimple');
  await tap(buttonCenter(labDump(thanks), 'CollectSimple'));
  const menuAgain = thanks + 'click CollectSimple\nseconds 1\n';
  await waitForScreen(page, labDump(menuAgain), 'the menu after the video');
  await settle(page);
  await tap(buttonCenter(labDump(menuAgain), 'Shop'));
  const shop = menuAgain + 'click Shop\nseconds 4\n';
  dump = labDump(shop);
  await waitForScreen(page, dump, 'the shop');
  await waitForButton(page, dump, 'Unlock');
  await settle(page);
  await tap(buttonCenter(dump, 'Unlock'));
  await waitForPref(page, /^Unlocked_Item[1-9]/);
  await settle(page);
  await checkShot(page, '13-shop', dump, ['Item0', 'Back']);
  await tap(buttonCenter(dump, 'Back'));
  await waitForScreen(page, labDump(consent), 'the menu after the shop');
  await waitForButton(page, labDump(consent), 'Levels');
  const bought = parse(await record());
  const looks = Object.keys(bought).filter((k) => /^Unlocked_Item[1-9]/.test(k));
  check(looks.length === 1 && bought.MyBalance === after.MyBalance + 100 - 100,
        `the video paid 100 coins and one look was bought (${looks.join(', ')}, balance ${bought.MyBalance})`);
  after = await reloadAndChange('14-reloaded-again', 'Music');
  lost = kept(bought, after, 'Music');
  check(lost.length === 0, `after the second reload the look, balance, level and settings are kept${lost.length ? ' (lost: ' + lost.join(', ') + ')' : ''}`);
  await waitForServiceWorker(page);
  await context.close();

  // ---- seams: a swipe right after Resume, a board link that leaves the address, a code typed on the keyboard,
  // and Quit in the exit dialog ----
  {
    const ctx = await phoneContext(browser);
    const pg = await ctx.newPage();
    const cdp2 = await ctx.newCDPSession(pg);
    const touch2 = (type, p) => cdp2.send('Input.dispatchTouchEvent',
      { type, touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }] });
    // A tap held until the game has stepped once with the finger down.
    const tap2 = async (p) => { await touch2('touchStart', p); await gameSteps(pg, 1); await touch2('touchEnd', p); };
    const linkDump = (script) => JSON.parse(execFileSync(labPath, ['drive', '--scene', '3', '--level', '12', '--seed', '3',
      '--width', String(W), '--height', String(H)], { input: script + 'dump\n', encoding: 'utf8' }));
    await pg.goto(`${base}#board=13-3`);
    await pg.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
    let ld = linkDump('frames 2\n');
    await waitForScreen(pg, ld, 'the linked board\'s tutorial');
    check(ld.texts.DisplayLevel_Text === '13', `the link's code names the level the screen shows (${ld.texts.DisplayLevel_Text})`);
    await tap2(buttonCenter(ld, 'Ok'));
    const played = 'frames 2\nclick levelManager.Tutorial_Ok()\nframes 2\n';
    ld = linkDump(played);
    await waitForScreen(pg, ld, 'the linked board');
    await settle(pg);
    await tap2(buttonCenter(ld, '_Setting'));
    const paused = linkDump(played + 'click levelManager.Pause()\nframes 1\n');
    await waitForScreen(pg, paused, 'the pause panel');
    await tap2(buttonCenter(paused, 'Resume'));
    // The page idles once the picture stands still; the swipe's touches then come in one burst, as a quick thumb's.
    await waitForScreen(pg, ld, 'the board after Resume');
    await settle(pg);
    const [col, row, dir] = execFileSync(labPath, ['solve', '--level', '12', '--seed', '3'], { encoding: 'utf8' }).trim().split('\n')[0].split(' ');
    const st = ld.stacks.find((x) => x.cell[0] === +col && x.cell[1] === +row);
    const from = cssOf(st.screen[0], st.screen[1]);
    const d = { up: [0, -1], down: [0, 1], left: [-1, 0], right: [1, 0] }[dir];
    const framesBefore = await pg.evaluate(() => window.snackFrames);
    const cellBox = { x: st.screen[0] - 60, y: H - st.screen[1] - 60, w: 120, h: 120 };
    const before = await imageStats(browser, await shot(pg, '20-before-swipe'), cellBox);
    await touch2('touchStart', from);
    for (let i = 1; i <= 4; i++) await touch2('touchMove', { x: from.x + d[0] * 15 * i, y: from.y + d[1] * 15 * i });
    await touch2('touchEnd', from);
    await waitForBoard(pg, linkDump(played + `swipe ${col} ${row} ${dir}\nseconds 2.5\n`), 'the first swipe after Resume');
    await settle(pg);
    const moved = (await pg.evaluate(() => window.snackFrames)) - framesBefore;
    const after = await imageStats(browser, await shot(pg, '20-first-swipe-after-resume'), cellBox);
    // The stack left its cell: the picture there changed (an ignored swipe draws nothing new).
    check(moved >= 2 && Math.abs(after.mean - before.mean) > 2,
          `the first swipe after Resume moves the stack (${moved} frames; cell ${before.mean.toFixed(1)} -> ${after.mean.toFixed(1)})`);
    // Leaving the linked board for the menu takes the link out of the address: a reload opens the menu.
    await tap2(buttonCenter(ld, '_Setting'));
    await waitForScreen(pg, paused, 'the pause panel after the move');
    await tap2(buttonCenter(paused, 'Home'));
    await waitFor(pg, `the address forgets the board once it is left (${pg.url()})`, () => !location.hash.includes('board'));

    // "Play a code" from the keyboard: digits, a dash, Backspace and Enter open the board.
    await pg.goto(`${base}?seed=${SEED}`);
    await pg.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
    await waitForScreen(pg, labDump(toMenu), 'the consent question again');
    await tap2(buttonCenter(labDump(toMenu), 'NoThanks'));
    const answered = toMenu + 'click NoThanks\nseconds 2\n';
    await waitForScreen(pg, labDump(answered), 'the menu after No thanks');
    await tap2(buttonCenter(labDump(answered), 'Levels'));
    const levelsScreen = answered + 'click Levels\nseconds 4\n';
    await waitForScreen(pg, labDump(levelsScreen), 'level selection');
    await waitForButton(pg, labDump(levelsScreen), 'PlayCode');
    await tap2(buttonCenter(labDump(levelsScreen), 'PlayCode'));
    await waitForScreen(pg, labDump(levelsScreen + 'click PlayCode\nframes 2\n'), 'the code panel');
    await pg.keyboard.type('27-9');
    await pg.keyboard.press('Backspace');
    await pg.keyboard.type('5');
    await shot(pg, '21-code-typed');
    await pg.keyboard.press('Enter');
    // The board is the code's (its level said once the tutorial is closed); a code changes no stored level.
    const tutorial = pg.getByRole('dialog', { name: 'How to play' });
    await tutorial.waitFor({ state: 'attached', timeout: 20000 });
    await tutorial.getByRole('button', { name: 'Got it', exact: true }).press('Enter');
    await waitForSaid(pg, 'Level 27');
    const rec = await pg.evaluate(() => localStorage.getItem('snackstack-prefs'));
    const lvl = Number(((rec || '').split('\n').find((l) => l.startsWith('i MySelected_Level ')) || 'i x -1').split(' ')[2]);
    check(lvl === -1, `the typed code 27-5 stored no level (stored index ${lvl})`);

    // Quit in the exit dialog leaves the game for the page the player came from.
    await pg.goto(`${base}bare.html`).catch(() => {});
    await pg.goto(`${base}?seed=${SEED}`);
    await pg.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
    await waitForScreen(pg, labDump(answered), 'the menu of a second visit');
    await pg.keyboard.press('Escape');
    const exitDump = labDump(answered + 'key escape down\nframes 2\nkey escape up\nframes 1\n');
    await waitForScreen(pg, exitDump, 'the exit dialog');
    await tap2(buttonCenter(exitDump, 'ExitYes'));
    const left = await pg.waitForURL((u) => !u.href.startsWith(`${base}?seed`), { timeout: 20000 }).then(() => true, () => false);
    check(left, `Quit leaves the game (now at ${pg.url()})`);
    await ctx.close();
  }

  // ---- the rest of the first atlas held back: the menu draws without it, the level screen ("<" and ">") waits ----
  {
    const slow = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true,
                                            hasTouch: true, serviceWorkers: 'block' });
    let held = null;
    await slow.route(/font-rest\.[0-9a-f]{12}\.atlas$/, (route) => { if (!held) held = route; else route.continue(); });
    const pg = await slow.newPage();
    const { tap: tap4 } = await fingerOn(slow, pg);
    await pg.goto(`${base}?seed=${SEED}`, { waitUntil: 'domcontentloaded' });
    await pg.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
    let d = labDump(toMenu);
    await waitForScreen(pg, d, 'the consent question, the atlas\'s rest held');
    await waitForButton(pg, d, 'Agree');
    await tap4(buttonCenter(d, 'Agree'));
    d = labDump(consent);
    await waitForScreen(pg, d, 'the menu, the atlas\'s rest held');
    await waitForButton(pg, d, 'Levels');
    await tap4(buttonCenter(d, 'Levels'));
    const levelsDump = labDump(consent + 'click Levels\nseconds 4\n');
    // The menu is left, the loading screen has done, and the level screen waits for its letters: nothing is drawn.
    await waitFor(pg, 'the menu is left', () => ![...document.querySelectorAll('#a11y button')]
      .some((e) => e.getAttribute('aria-label') === 'Levels'));
    await waitForRest(pg, 10, 'level selection, the atlas\'s rest held');
    const waiting = await pg.evaluate(() => window.snackFrames);
    await gameSteps(pg, 10);
    const still = await pg.evaluate(() => ({ frames: window.snackFrames, rest: window.snackAtlasRest || null }));
    const heldShot = await imageStats(browser, await shot(pg, '26-levels-held'), buttonBox(levelsDump, 'PlayCode'));
    check(held !== null && still.frames === waiting && still.rest === null && heldShot.orange < 0.3,
          `with the atlas's rest held back, the level screen is not drawn without its letters (${JSON.stringify(still)}, ` +
          `${Math.round(heldShot.orange * 100)}% button colour where its PlayCode goes)`);
    if (held) await held.continue();
    await pg.waitForFunction(() => window.snackAtlasRest === 'here', null, { timeout: 10000 }).catch(() => {});
    d = levelsDump;
    await waitForButton(pg, d, 'PlayCode');
    await settle(pg);
    const after = await pg.evaluate(() => ({ frames: window.snackFrames, rest: window.snackAtlasRest }));
    check(after.rest === 'here' && after.frames > still.frames,
          `once the rest comes the level screen is drawn with it (${JSON.stringify(after)})`);
    await checkShot(pg, '27-levels-after-atlas-rest', d, ['PlayCode']);
    await slow.close();
  }

  // ---- half resolution (?set=draw_scale=0.5, as a slow phone draws): a drawing buffer of half the pixels each way,
  // stretched over the same canvas; taps, the accessible layer and the picture land where they do at full size ----
  {
    const ctx = await phoneContext(browser);
    const pg = await ctx.newPage();
    const half = await fingerOn(ctx, pg);
    const linkDump = (script) => JSON.parse(execFileSync(labPath, ['drive', '--scene', '3', '--level', '12', '--seed', '3',
      '--width', String(W), '--height', String(H)], { input: script + 'dump\n', encoding: 'utf8' }));
    await pg.goto(`${base}?set=draw_scale=0.5#board=13-3`);
    await pg.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
    const c = await pg.evaluate(() => {
      const el = document.getElementById('canvas');
      return { w: el.width, h: el.height, css: [el.clientWidth, el.clientHeight], scale: window.snackDrawScale };
    });
    check(c.w === W / 2 && c.h === H / 2 && c.css[0] === 390 && c.css[1] === 844 && c.scale === 0.5,
          `draw_scale=0.5 draws ${W / 2} x ${H / 2} over the 390 x 844 canvas (${c.w} x ${c.h} over ${c.css.join(' x ')}, scale ${c.scale})`);
    const tutorial = linkDump('frames 2\n');
    const gotIt = pg.getByRole('button', { name: 'Got it', exact: true });
    await gotIt.waitFor({ state: 'attached', timeout: 20000 });
    const box = await gotIt.boundingBox();
    const r = tutorial.a11y.buttons.find((b) => b.name === 'Got it').rect.map((v) => v / RATIO);
    check(box && Math.abs(box.x - r[0]) < 2 && Math.abs(box.y - (844 - r[1] - r[3])) < 2 && Math.abs(box.width - r[2]) < 2 &&
          Math.abs(box.height - r[3]) < 2, `half resolution: the accessible button lies over its picture (${JSON.stringify(box)} against ${r})`);
    await settle(pg);
    await checkShot(pg, '23-half-resolution-tutorial', tutorial, ['Ok']);
    await half.tap(buttonCenter(tutorial, 'Ok'));
    const closed = await gotIt.waitFor({ state: 'detached', timeout: 20000 }).then(() => true, () => false);
    check(closed, 'half resolution: a tap on the drawn button closes the tutorial');
    await settle(pg);
    const board = linkDump('frames 2\nclick levelManager.Tutorial_Ok()\nframes 2\n');
    const [col, row, dir] = execFileSync(labPath, ['solve', '--level', '12', '--seed', '3'], { encoding: 'utf8' }).trim().split('\n')[0].split(' ');
    const st = board.stacks.find((x) => x.cell[0] === +col && x.cell[1] === +row);
    const cellBox = { x: st.screen[0] - 60, y: H - st.screen[1] - 60, w: 120, h: 120 };
    const before = await imageStats(browser, await shot(pg, '24-half-resolution-board'), cellBox);
    await half.swipe(cssOf(st.screen[0], st.screen[1]), dir);
    await settle(pg);
    const after = await imageStats(browser, await shot(pg, '25-half-resolution-moved'), cellBox);
    check(Math.abs(after.mean - before.mean) > 2,
          `half resolution: a swipe where the lab puts the stack moves it (cell ${before.mean.toFixed(1)} -> ${after.mean.toFixed(1)})`);
    await ctx.close();
  }

  // ---- the deferred module held back while the player taps Agree: the tap waits for it ("Loading…"), then the game
  // goes on with it and plays (tests/web/loader_e2e.mjs holds it 30 s, and answers it wrong) ----
  {
    const slow = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true,
                                            hasTouch: true, serviceWorkers: 'block' });
    let held = null, asked = 0;
    await slow.route(/snackstack-deferred\.[0-9a-f]{12}\.wasm$/, (route) => {
      asked++;
      if (!held) held = route;
      else route.continue();
    });
    const pg = await slow.newPage();
    const said = [];
    pg.on('console', (m) => said.push(m.text()));
    pg.on('pageerror', (e) => said.push('pageerror: ' + e.message));
    const { tap: tap3 } = await fingerOn(slow, pg);
    const cdp3 = await slow.newCDPSession(pg);
    // The page's load event waits for the held request.
    await pg.goto(`${base}?seed=${SEED}`, { waitUntil: 'domcontentloaded' });
    await pg.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
    const early = said.filter((l) => /placeholder function called/.test(l));
    check(early.length === 0, `the first frame with a seed in the address needs only the first download (${
      early.length ? early.slice(0, 3).join(' | ') + '; node tests/web/first_frame_functions.mjs build/web writes the list again' : 'so it did'})`);
    // The page's accessible layer waits for the held module: the question is waited for by its picture.
    let d = labDump(toMenu);
    await waitForButton(pg, d, 'Agree');
    // A tap the game cannot see yet (no frame of its runs): sent as the finger does, without waiting for a step.
    const agree = buttonCenter(d, 'Agree');
    await cdp3.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: agree.x, y: agree.y, id: 1 }] });
    await pg.waitForTimeout(80);
    await cdp3.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    // The page shows that it waits for the module rather than taking the tap.
    await pg.waitForFunction(() => !document.getElementById('snack-wait').hidden, null, { timeout: 10000 }).catch(() => {});
    const waiting = await pg.evaluate(() => ({ joined: snackDeferred.joined, loading: !document.getElementById('snack-wait').hidden,
                                               consent: /\ni ConsentSet 1\n/.test(localStorage.getItem('snackstack-prefs') || '') }));
    await shot(pg, '22-deferred-held-loading');
    check(held !== null && !waiting.joined && waiting.loading && !waiting.consent,
          `with the deferred module held back, the tap waits for it and "Loading…" shows (${JSON.stringify(waiting)})`);
    if (held) await held.continue();
    d = labDump(consent);
    await waitForScreen(pg, d, 'the menu, the deferred module held');
    await waitForButton(pg, d, 'Play');
    await settle(pg);
    await tap3(buttonCenter(d, 'Play'));
    const toMode = consent + 'click Play\nseconds 4\n';
    d = labDump(toMode);
    await waitForScreen(pg, d, 'mode selection, the deferred module held');
    await waitForButton(pg, d, 'PlayButton');
    await settle(pg);
    await tap3(buttonCenter(d, 'PlayButton'));
    d = labDump(toMode + 'click PlayButton\nseconds 4\n');
    await waitForScreen(pg, d, 'the level, the deferred module held');
    await waitForButton(pg, d, 'Ok');
    await settle(pg);
    await checkShot(pg, '22-deferred-held-level', d, ['Ok']);
    const bad = said.filter((l) => /pageerror|stopped|did not load|cannot load|placeholder function called/.test(l));
    check(asked === 1 && bad.length === 0 && await pg.evaluate(() => snackDeferred.joined),
          `once it comes the game goes on with the tap and plays: fetched once (${asked} requests), no error (${bad.slice(0, 3).join(' | ')})`);
    await slow.close();
  }

  // ---- offline: the kept site starts, plays, and the more-games panel stays hidden ----
  const off = await phoneContext(browser);
  const offPage = await off.newPage();
  const feed = `${base}feed.json`;
  await offPage.goto(`${base}?seed=${SEED}&set=fetchURL=${encodeURIComponent(feed)}`);
  await offPage.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
  await waitForServiceWorker(offPage);
  await off.setOffline(true);
  await offPage.reload();
  await offPage.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 30000 });
  check(await offPage.evaluate(() => navigator.onLine) === false, 'the page is offline');
  const offCdp = await off.newCDPSession(offPage);
  const offTap = async (p) => {
    await offCdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
    await offCdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  };
  const offline = ['--set', 'reachable=0', '--set', `fetchURL=${feed}`];
  dump = labDump(toMenu, offline);
  await waitForScreen(offPage, dump, 'offline: the consent question');
  await checkShot(offPage, '15-offline-consent', dump, ['Agree']);
  await offTap(buttonCenter(dump, 'Agree'));
  dump = labDump(consent, offline);
  await waitForButton(offPage, dump, 'Levels');
  await settle(offPage);
  await checkShot(offPage, '16-offline-menu', dump, ['Play', 'Levels']);
  // Offline the feed is never asked for: no more-games button or panel, in the lab as on the page.
  const online = labDump(consent, ['--set', `fetchURL=${feed}`, '--set', 'reachable=1']);
  const more = online.buttons.find((b) => b.name === 'moreGamesButton');
  check(!dump.buttons.some((b) => b.name === 'moreGamesButton' || /MoreGames/.test(b.calls || '')),
        'offline, the lab shows no more-games button');
  if (more) {
    const s = await imageStats(browser, await shot(offPage, '17-offline-no-more-games'), buttonBox(online, 'moreGamesButton'));
    check(s.orange < 0.1, `offline, the page draws no more-games button where it would stand (${Math.round(s.orange * 100)}%)`);
    await offTap(buttonCenter(online, 'moreGamesButton'));
    await gameSteps(offPage, 10); // a panel that came would be drawn by then
    await settle(offPage);
    const t = await imageStats(browser, await shot(offPage, '18-offline-more-tapped'), null);
    const u = await imageStats(browser, path.join(outDir, '17-offline-no-more-games.png'), null);
    check(Math.abs(t.mean - u.mean) < 2, 'offline, a tap where the button would be opens no panel');
  }
  await offTap(buttonCenter(dump, 'Levels'));
  const offLevels = labDump(levels, offline);
  await waitForScreen(offPage, offLevels, 'offline: level selection');
  await waitForButton(offPage, offLevels, 'PlayButton');
  await settle(offPage);
  await checkShot(offPage, '19-offline-levels', offLevels, ['Level1']);
  check(await offPage.evaluate(() => snackDeferred.joined), 'offline, the deferred module comes from the kept site');
  await off.close();
  fs.writeFileSync(path.join(outDir, 'console.log'), logs.join('\n') + '\n');
  const errors = logs.filter((l) => l.startsWith('pageerror') || l.startsWith('error'));
  check(errors.length === 0, `no page errors (${errors.slice(0, 3).join(' | ')})`);
}, async () => {
  await browser.close();
  server.stop();
}, `screenshots in ${outDir}`);

async function waitForServiceWorker(page) {
  await page.evaluate(async () => {
    const reg = await navigator.serviceWorker.ready;
    // ready: active; the install step has filled the cache by then.
    return !!reg.active;
  });
}
