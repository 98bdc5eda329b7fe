// Lighthouse's mobile audit of the site as served, in Debian's Chromium: accessibility at least 95, SEO and best
// practices 100. The report (JSON and HTML) is kept in the output folder; every audit that lost points is printed.
// The performance score and the largest paint it was taken from are printed as figures, not checked: a shared
// machine's timings are no test.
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
      port: chrome.port, logLevel: 'error', output: ['json', 'html'], onlyCategories: [...Object.keys(TARGETS), 'performance'],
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
    const perf = lhr.categories.performance, lcp = lhr.audits['largest-contentful-paint'];
    const lcpItem = lhr.audits['largest-contentful-paint-element'];
    const lcpWhat = lcpItem && lcpItem.details && lcpItem.details.items && JSON.stringify(lcpItem.details.items).match(/"snippet":"((?:[^"\\]|\\.)*)"/);
    console.log(`figure: ${name}: performance ${perf.score === null ? 'unscored' : Math.round(perf.score * 100)}` +
                `; largest paint ${lcp.displayValue || lcp.errorMessage || 'none'}${lcpWhat ? ' (' + lcpWhat[1] + ')' : ''}` +
                `; first paint ${lhr.audits['first-contentful-paint'].displayValue || 'none'}; total blocking time ` +
                `${lhr.audits['total-blocking-time'].displayValue || 'none'}`);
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
