// Lighthouse's mobile audit of the site as served, in Debian's Chromium: accessibility at least 95, SEO and best
// practices 100. The report (JSON and HTML) is kept in the output folder; every audit that lost points is printed.
//
// usage: node lighthouse_check.mjs SITE_DIR OUT_DIR
import fs from 'node:fs';
import path from 'node:path';
import lighthouse from 'lighthouse';
import * as chromeLauncher from 'chrome-launcher';
import { check, checks, startServer, chromiumPath } from './web_harness.mjs';

const [siteDir, outDir] = process.argv.slice(2);
const TARGETS = { accessibility: 95, seo: 100, 'best-practices': 100 };
fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });

const server = await startServer(siteDir);
const flags = ['--headless', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-proxy-server', '--no-first-run'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
let chrome = null;

await checks.run(async () => {
  chrome = await chromeLauncher.launch({ chromePath: chromiumPath, chromeFlags: flags, logLevel: 'silent' });
  // The menu a first visit opens (its consent dialog up), and a board link straight into a level.
  for (const [name, url] of [['menu', server.url], ['level', server.url + '#board=12-3']]) {
    const run = await lighthouse(url, {
      port: chrome.port, logLevel: 'error', output: ['json', 'html'], onlyCategories: Object.keys(TARGETS),
    });
    fs.writeFileSync(path.join(outDir, name + '.json'), run.report[0]);
    fs.writeFileSync(path.join(outDir, name + '.html'), run.report[1]);
    const lhr = run.lhr;
    check(!lhr.runtimeError, `${name}: Lighthouse ${lhr.lighthouseVersion} ran on ${lhr.finalDisplayedUrl} (${
      lhr.runtimeError ? lhr.runtimeError.message : 'no error'})`);
    check(lhr.configSettings.formFactor === 'mobile', `${name}: the audit is the mobile one (${lhr.configSettings.formFactor})`);
    // The game's accessible layer was up when the page was audited: its buttons and dialog were checked.
    check(['button-name', 'aria-dialog-name'].every((id) => lhr.audits[id].scoreDisplayMode === 'binary'),
          `${name}: the audit saw the page's buttons and its dialog`);
    for (const [id, least] of Object.entries(TARGETS)) {
      const cat = lhr.categories[id];
      const score = Math.round((cat.score || 0) * 100);
      const lost = cat.auditRefs.filter((r) => r.weight > 0 && lhr.audits[r.id].score !== null && lhr.audits[r.id].score < 1)
        .map((r) => `${r.id}: ${lhr.audits[r.id].title}`);
      check(score >= least, `${name}: ${cat.title} ${score} >= ${least}${lost.length ? ' (lost on: ' + lost.join('; ') + ')' : ''}`);
    }
  }
}, async () => {
  if (chrome) await chrome.kill();
  server.stop();
}, `report in ${outDir}`);
