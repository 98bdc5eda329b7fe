// First-frame figures of the browser build: the game's page against a bare WebGL 1 page (one shader, one triangle),
// both from the same local server in the same run, each in a fresh phone context, median of N runs; then the longest
// tasks on the page's thread in one traced start-up. A figure, not a test.
//
// usage: node first_frame_bench.mjs SITE_DIR [RUNS]
import { startServer, launchBrowser, phoneContext } from './web_harness.mjs';

const [siteDir, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);
const server = await startServer(siteDir);
const browser = await launchBrowser();
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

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

// One more load of the game under Chromium's trace: the page's thread's tasks from navigation to three seconds after
// the first frame, the longest first (a task over 100 ms is one a tap waits for).
async function longestTasks(url) {
  const context = await phoneContext(browser);
  const page = await context.newPage();
  await browser.startTracing(page, { categories: ['toplevel', 'devtools.timeline', 'blink.user_timing'] });
  await page.goto(url);
  await page.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 60000 });
  await page.waitForTimeout(3000);
  const trace = JSON.parse((await browser.stopTracing()).toString());
  await context.close();
  const events = trace.traceEvents || trace;
  const main = new Set(events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args.name === 'CrRendererMain')
    .map((e) => `${e.pid}:${e.tid}`));
  const tasks = events.filter((e) => e.ph === 'X' && /(^|::)RunTask$/.test(e.name) && main.has(`${e.pid}:${e.tid}`) && e.dur);
  const nav = events.find((e) => e.name === 'navigationStart' && main.has(`${e.pid}:${e.tid}`));
  const from = nav ? nav.ts : Math.min(...tasks.map((e) => e.ts));
  return tasks.map((e) => ({ at: (e.ts - from) / 1000, ms: e.dur / 1000 })).filter((t) => t.at >= 0)
    .sort((a, b) => b.ms - a.ms);
}

try {
  const game = [], bare = [], phases = {};
  // Alternated, so a slow moment of the machine falls on both alike.
  for (let i = 0; i < runs; i++) {
    bare.push((await firstFrame(server.url + 'webgl-baseline.html')).first);
    const g = await firstFrame(server.url);
    game.push(g.first);
    for (const [name, at] of Object.entries(g.phases)) (phases[name] ||= []).push(at);
  }
  const g = median(game), b = median(bare);
  console.log(`bare WebGL page: ${bare.map((x) => x.toFixed(0)).join(' ')} ms, median ${b.toFixed(0)} ms`);
  console.log(`game's menu:     ${game.map((x) => x.toFixed(0)).join(' ')} ms, median ${g.toFixed(0)} ms`);
  console.log(`ratio: ${(g / b).toFixed(2)} (target at most 1.5)`);
  const timeline = Object.entries(phases).map(([name, at]) => [name, median(at)]).sort((x, y) => x[1] - y[1]);
  if (timeline.length)
    console.log(`game's start-up, median ms from navigation: ${timeline.map(([n, t]) => `${n} ${t.toFixed(0)}`).join(', ')}, first frame ${g.toFixed(0)}`);
  const tasks = await longestTasks(server.url);
  console.log(`longest tasks on the page's thread, start-up traced once: ${tasks.slice(0, 5)
    .map((t) => `${t.ms.toFixed(0)} ms at ${t.at.toFixed(0)}`).join(', ')} (target: none over 100 ms)`);
} finally {
  await browser.close();
  server.stop();
}
