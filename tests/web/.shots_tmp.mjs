import { startServer, launchBrowser } from './web_harness.mjs';
const [siteDir, outDir] = process.argv.slice(2);
const server = await startServer(siteDir);
const browser = await launchBrowser();
try {
  for (const [w, h] of [[390, 844], [844, 390]])
    for (const scale of ['1', '0.5']) {
      const ctx = await browser.newContext({ viewport: { width: w, height: h }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      const pg = await ctx.newPage();
      await pg.goto(`${server.url}?set=draw_scale=${scale}#board=181-3`);
      await pg.waitForFunction(() => window.snackFrames >= 1, null, { timeout: 60000 });
      await pg.waitForTimeout(3000);
      await pg.screenshot({ path: `${outDir}/${w}x${h}-scale${scale}.png` });
      console.log(w, h, scale, await pg.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height, window.snackDrawScale]));
      await ctx.close();
    }
} finally { await browser.close(); server.stop(); }
