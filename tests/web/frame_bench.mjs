// Frame times of the browser build while the tallest stack of a board jumps over and is undone, on a 390 x 844
// phone at 3x: the intervals between the page's own animation frames in which the game drew, median and p95, and
// the drawing buffer's scale they were drawn at, and the GPU process's CPU time a drawn frame (all its threads, from
// /proc: SwiftShader does the vertex work and the shading there, so it moves with the triangles and pixels drawn,
// where the frame intervals only step by display frames). Twice in one run: at full resolution (?set=draw_scale=1, the yardstick) and with the scale the game
// picks. A figure, not a test; run it under `taskset -c 0,1` for two cores (the load average is printed beside it).
//
// usage: node frame_bench.mjs NATIVE_LAB SITE_DIR [CYCLES] [SCALES]   (SCALES: comma-separated draw_scale values,
//        default "1,auto")
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import { startServer, launchBrowser, phoneContext, fingerOn } from './web_harness.mjs';

const [labPath, siteDir, cyclesText, scalesText] = process.argv.slice(2);
const cycles = Number(cyclesText || 4);
const scales = (scalesText || '1,auto').split(',');
const W = 1170, H = 2532, RATIO = 3, LEVEL = 180, SEED = 3;
const cssOf = (x, y) => ({ x: x / RATIO, y: (H - y) / RATIO });
const lab = (args, input) => execFileSync(labPath, args, { input, encoding: 'utf8' });
const size = ['--width', String(W), '--height', String(H)];
const dumpAfter = (script) => JSON.parse(lab(['drive', '--level', String(LEVEL), '--seed', String(SEED), ...size], script + 'dump\n'));

// The solution, and the move that carries the tallest stack (the lab's board after the moves before it).
const moves = lab(['solve', '--level', String(LEVEL), '--seed', String(SEED)]).trim().split('\n').map((l) => l.split(' '));
let script = 'frames 20\n';
let dump = dumpAfter(script);
const tutorial = dump.buttons.find((b) => b.name === 'Ok') ? dump : null;
if (tutorial) script += 'click Ok\nseconds 1\n';
const boards = [];
let tallest = 0, most = 0;
for (let i = 0; i < moves.length; i++) {
  dump = dumpAfter(script);
  boards.push(dump);
  const [col, row] = moves[i];
  const stack = dump.stacks.find((s) => s.cell[0] === +col && s.cell[1] === +row);
  if (stack.kinds.length > most) [most, tallest] = [stack.kinds.length, i];
  script += `swipe ${moves[i].join(' ')}\nseconds 2.5\n`;
}

// The CPU time (ms, user and system, all threads) of the GPU processes among this process's descendants.
function gpuCpuMs() {
  const stat = (pid) => {
    try {
      const text = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = text.slice(text.lastIndexOf(')') + 2).split(' ');
      return { ppid: Number(f[1]), cpu: Number(f[11]) + Number(f[12]) };
    } catch { return null; }
  };
  const all = fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number);
  const children = {};
  for (const pid of all) {
    const s = stat(pid);
    if (s) (children[s.ppid] ||= []).push(pid);
  }
  let ticks = 0;
  const walk = (pid) => {
    for (const c of children[pid] || []) {
      let cmd = '';
      try { cmd = fs.readFileSync(`/proc/${c}/cmdline`, 'utf8'); } catch {}
      if (cmd.includes('--type=gpu-process')) ticks += (stat(c) || { cpu: 0 }).cpu;
      walk(c);
    }
  };
  walk(process.pid);
  return ticks * 1000 / 100; // USER_HZ
}

const server = await startServer(siteDir);
const browser = await launchBrowser();
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];
async function jumps(drawScale) {
  const context = await phoneContext(browser);
  const page = await context.newPage();
  const { tap, swipe } = await fingerOn(context, page);
  // Until no frame has been drawn for a while.
  const settle = async () => {
    let last = -1;
    for (;;) {
      const now = await page.evaluate(() => window.snackFrames || 0);
      if (now === last) return;
      last = now;
      await page.waitForTimeout(500);
    }
  };
  const at = (d, name) => { const b = d.buttons.find((x) => x.name === name); return cssOf(b.rect[0] + b.rect[2] / 2, b.rect[1] + b.rect[3] / 2); };
  const stackAt = (d, [col, row]) => { const s = d.stacks.find((x) => x.cell[0] === +col && x.cell[1] === +row); return cssOf(s.screen[0], s.screen[1]); };

  await page.goto(`${server.url}?level=${LEVEL}&seed=${SEED}&set=draw_scale=${drawScale}`);
  await page.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 60000 });
  await settle();
  if (tutorial) {
    await tap(at(tutorial, 'Ok'));
    await settle();
  }
  for (let i = 0; i < tallest; i++) {
    await swipe(stackAt(boards[i], moves[i]), moves[i][2]);
    await settle();
  }
  // Every animation frame's time and the game's count of drawn frames then; an interval counts when the game drew.
  await page.evaluate(() => {
    window.benchLog = [];
    const loop = (t) => { window.benchLog.push([t, window.snackFrames || 0, window.snackDrawScale]); requestAnimationFrame(loop); };
    requestAnimationFrame(loop);
  });
  const times = [], atScale = {}, settled = [], before = await page.evaluate(() => window.snackDrawScale);
  const drawnBefore = await page.evaluate(() => window.snackFrames || 0);
  const gpuBefore = gpuCpuMs();
  for (let c = 0; c < cycles; c++) {
    const from = await page.evaluate(() => window.benchLog.length);
    await swipe(stackAt(boards[tallest], moves[tallest]), moves[tallest][2]);
    await settle();
    await tap(at(boards[tallest], '_Undo'));
    await settle();
    const log = await page.evaluate((n) => window.benchLog.slice(n), from);
    for (let i = 1; i < log.length; i++)
      if (log[i][1] > log[i - 1][1]) {
        times.push(log[i][0] - log[i - 1][0]);
        atScale[log[i][2]] = (atScale[log[i][2]] || 0) + 1;
      }
    settled.push(await page.evaluate(() => window.snackDrawScale));
  }
  const gpuSpent = gpuCpuMs() - gpuBefore;
  const drawn = (await page.evaluate(() => window.snackFrames || 0)) - drawnBefore;
  await context.close();
  const gpuMs = drawn > 0 ? gpuSpent / drawn : 0;
  const shares = Object.entries(atScale).sort((a, b) => b[0] - a[0]).map(([k, n]) => `${n} at ${k}`).join(', ');
  console.log(`draw_scale=${drawScale}: level ${LEVEL} seed ${SEED}, a stack of ${most} jumping over and back ${cycles} ` +
              `times, 390 x 844 at 3x: ${times.length} frames, median ${median(times).toFixed(1)} ms, p95 ` +
              `${p95(times).toFixed(1)} ms (targets: p95 at most 16.7 ms on all cores; median 16.7, p95 at most 33.4 ms on two); drawn at ${shares} of full resolution; ` +
              `scale before the jumps ${before}, after each cycle ${settled.join(' ')}; the GPU process's CPU time ` +
              `${gpuMs.toFixed(1)} ms a drawn frame (${drawn} drawn); load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
}

try {
  for (const s of scales) await jumps(s);
} finally {
  await browser.close();
  server.stop();
}
