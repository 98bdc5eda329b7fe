import { launchBrowser, phoneContext } from './web_harness.mjs';
const browser = await launchBrowser();
try {
  for (const s of [1, 0.75, 0.5, 0.333, 0.25]) {
    const ctx = await phoneContext(browser);
    const pg = await ctx.newPage();
    await pg.setContent(`<html><body style="margin:0;overflow:hidden"><canvas id=c style="position:fixed;left:0;top:0;width:100vw;height:100vh"></canvas></body></html>`);
    const r = await pg.evaluate(async (s) => {
      const c = document.getElementById('c');
      c.width = Math.round(c.clientWidth * devicePixelRatio * s); c.height = Math.round(c.clientHeight * devicePixelRatio * s);
      const gl = c.getContext('webgl', { alpha: false, antialias: false });
      const ts = [];
      await new Promise((done) => {
        let k = 0;
        const f = (t) => { ts.push(t); gl.clearColor(k % 2, 0.5, 0.3, 1); gl.clear(gl.COLOR_BUFFER_BIT); if (++k < 150) requestAnimationFrame(f); else done(); };
        requestAnimationFrame(f);
      });
      const d = ts.slice(20).map((t, i, a) => i ? t - a[i - 1] : null).slice(1).sort((a, b) => a - b);
      return [c.width, c.height, d[Math.floor(d.length / 2)].toFixed(1), d[Math.floor(d.length * 0.95)].toFixed(1)];
    }, s);
    console.log('scale', s, r.join(' '));
    await ctx.close();
  }
} finally { await browser.close(); }
