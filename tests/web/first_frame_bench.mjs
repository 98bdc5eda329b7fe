// First-frame figures of the browser build: the game's page against the bare page (site/bare.html: the canvas, the
// context made at parse time with the game's own attributes, one shader, one triangle), both from the same local
// server, each load in a fresh phone context, in interleaved pairs (the order swapped every pair, so a slow moment of
// the machine falls on both alike); medians of the pairs. Then traced start-ups of the game: the longest tasks on the
// page's thread before and after its first frame. A figure, not a test; run it under `taskset -c 0,1` for two cores.
//
// usage: node first_frame_bench.mjs SITE_DIR [PAIRS] [--base OTHER_SITE_DIR] [--also PAGE[,PAGE...]] [--traces N]
//        [--url SUFFIX]
//   --base   the game of another build too, in the same rotation (before and after in turns)
//   --also   more pages of SITE_DIR measured in the same rotation (another yardstick, say)
//   --traces traced start-ups of the game (default 3)
//   --url    what follows the game's address (a board link: '#board=12-3')
import os from 'node:os';
import { startServer, launchBrowser, phoneContext } from './web_harness.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  if (i < 0) return fallback;
  const [value] = args.splice(i, 2).slice(1);
  return value;
};
const baseDir = option('--base', null);
const also = (option('--also', '') || '').split(',').filter(Boolean);
const traces = Number(option('--traces', 3));
const suffix = option('--url', '');
const [siteDir, pairsText] = args;
const pairs = Number(pairsText || 9);
const server = await startServer(siteDir);
const base = baseDir ? await startServer(baseDir) : null;
const browser = await launchBrowser();
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const load = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');

async function firstFrame(url) {
  const context = await phoneContext(browser);
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 60000 });
  const t = await page.evaluate(() => {
    // The game's start-up phases (performance marks "snack:...") and when its script and wasm had arrived.
    const phases = {};
    for (const m of performance.getEntriesByType('mark')) if (m.name.startsWith('snack:')) phases[m.name.slice(6)] = m.startTime;
    for (const r of performance.getEntriesByType('resource')) {
      const kind = /deferred\.[0-9a-f]+\.wasm$/.test(r.name) ? 'deferred wasm' : /\.wasm$/.test(r.name) ? 'wasm'
        : /snackstack\.[0-9a-f]+\.js$/.test(r.name) ? 'js' : null;
      if (kind) phases[kind + ' arrived'] = r.responseEnd;
    }
    return { first: window.snackFirstFrameAt, phases };
  });
  await context.close();
  return t;
}

// One load of the game under Chromium's trace, to three seconds after its first frame: the page's thread's tasks, the
// longest first (a task over 100 ms is one a tap waits for), and the first frame's time in the same clock.
async function traced(url) {
  const context = await phoneContext(browser);
  const page = await context.newPage();
  await browser.startTracing(page, { categories: ['toplevel', 'devtools.timeline', 'blink.user_timing'] });
  await page.goto(url);
  await page.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 60000 });
  const first = await page.evaluate(() => window.snackFirstFrameAt);
  await page.waitForTimeout(3000);
  const trace = JSON.parse((await browser.stopTracing()).toString());
  await context.close();
  const events = trace.traceEvents || trace;
  const main = new Set(events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args.name === 'CrRendererMain')
    .map((e) => `${e.pid}:${e.tid}`));
  const tasks = events.filter((e) => e.ph === 'X' && /(^|::)RunTask$/.test(e.name) && main.has(`${e.pid}:${e.tid}`) && e.dur);
  const nav = events.find((e) => e.name === 'navigationStart' && main.has(`${e.pid}:${e.tid}`));
  const from = nav ? nav.ts : Math.min(...tasks.map((e) => e.ts));
  const all = tasks.map((e) => ({ at: (e.ts - from) / 1000, ms: e.dur / 1000 })).filter((t) => t.at >= 0)
    .sort((a, b) => b.ms - a.ms);
  // After the first frame: the tasks that begin once it was drawn (the task that drew it began before).
  return { first, before: all.filter((t) => t.at < first), after: all.filter((t) => t.at >= first) };
}

try {
  const pages = [['bare', server.url + 'webgl-baseline.html'], ['game', server.url + suffix]];
  for (const p of also) pages.push([p, server.url + p]);
  if (base) pages.push(['base game', base.url + suffix]);
  const times = Object.fromEntries(pages.map(([name]) => [name, []]));
  const ratios = Object.fromEntries(pages.filter(([n]) => n !== 'bare').map(([n]) => [n, []]));
  const phases = {};
  const loadBefore = load();
  for (let i = 0; i < pairs; i++) {
    // Swapped every pair: neither page is always the one loaded just after the other.
    const order = i % 2 ? [...pages].reverse() : pages;
    const got = {};
    for (const [name, url] of order) {
      const r = await firstFrame(url);
      got[name] = r.first;
      times[name].push(r.first);
      if (name === 'game') for (const [phase, at] of Object.entries(r.phases)) (phases[phase] ||= []).push(at);
    }
    for (const n of Object.keys(ratios)) ratios[n].push(got[n] / got.bare);
  }
  const b = median(times.bare);
  console.log(`load average (1, 5, 15 min) before ${loadBefore}, after ${load()}; ${os.availableParallelism ? os.availableParallelism() : os.cpus().length} cores seen; ${pairs} interleaved rounds`);
  for (const [name] of pages) {
    const m = median(times[name]);
    console.log(`${name.padEnd(10)}: ${times[name].map((x) => x.toFixed(0)).join(' ')} ms, median ${m.toFixed(0)} ms` +
                (name === 'bare' ? '' : `, ${(m / b).toFixed(2)} x the bare page's median; median of the rounds' ratios ${median(ratios[name]).toFixed(2)}`));
  }
  console.log('targets: the game at most 1.5 x the bare page on all cores, at most 1.6 x on two');
  const timeline = Object.entries(phases).map(([name, at]) => [name, median(at)]).sort((x, y) => x[1] - y[1]);
  if (timeline.length)
    console.log(`game's start-up, median ms from navigation: ${timeline.map(([n, t]) => `${n} ${t.toFixed(0)}`).join(', ')}`);
  const show = (ts) => ts.slice(0, 4).map((t) => `${t.ms.toFixed(0)} ms at ${t.at.toFixed(0)}`).join(', ');
  for (let i = 0; i < traces; i++) {
    const t = await traced(server.url + suffix);
    console.log(`traced start-up ${i + 1}: first frame at ${t.first.toFixed(0)} ms; longest tasks before it: ${show(t.before)}; ` +
                `after it: ${show(t.after)} (targets after it: none over 50 ms on all cores, 100 ms on two)`);
  }
} finally {
  await browser.close();
  server.stop();
  if (base) base.stop();
}
