// Screenshots of the menu as the page first shows it, at a phone's sizes, for comparing builds pixel by pixel:
// node menu_picture.mjs SITE_DIR OUT_DIR [OTHER_DIR]  (with OTHER_DIR: counts the pixels that differ from its PNGs)
import fs from 'node:fs';
import path from 'node:path';
import { startServer, launchBrowser, waitForRest } from './web_harness.mjs';

const [site, out, other] = process.argv.slice(2);
fs.mkdirSync(out, { recursive: true });
const server = await startServer(site);
const browser = await launchBrowser();
let differ = 0;
try {
  for (const [w, h] of [[390, 844], [844, 390]]) {
    const context = await browser.newContext({ viewport: { width: w, height: h }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    const page = await context.newPage();
    await page.goto(server.url + '/');
    await page.waitForFunction(() => window.snackFirstFrameAt > 0, null, { timeout: 60000 });
    // The icons off screen and the models come a frame or two after the first picture; the idle menu then rests.
    await waitForRest(page, 5, `the menu at ${w} x ${h}`);
    const file = path.join(out, `menu-${w}x${h}.png`);
    await page.screenshot({ path: file });
    await context.close();
    if (!other) continue;
    const cmp = await (await browser.newContext()).newPage();
    const load = (f) => 'data:image/png;base64,' + fs.readFileSync(f).toString('base64');
    const n = await cmp.evaluate(async ([a, b]) => {
      const px = async (src) => {
        const img = new Image();
        img.src = src;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.width;
        c.height = img.height;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        return g.getImageData(0, 0, c.width, c.height);
      };
      const [x, y] = [await px(a), await px(b)];
      if (x.width !== y.width || x.height !== y.height) return -1;
      let d = 0;
      for (let i = 0; i < x.data.length; i += 4)
        if (x.data[i] !== y.data[i] || x.data[i + 1] !== y.data[i + 1] || x.data[i + 2] !== y.data[i + 2]) d++;
      return d;
    }, [load(file), load(path.join(other, `menu-${w}x${h}.png`))]);
    console.log(`${w}x${h}: ${n} pixels differ`);
    if (n !== 0) differ++;
  }
} finally {
  await browser.close();
  server.stop();
}
process.exit(differ ? 1 : 0);
