// The embeddable viewer: the size of csview.js (plain and gzip-compressed)
// and the time from the script starting to load to the first picture drawn,
// for a 2D and a 3D illustration of a two-gear train, each in a fresh page.
//   node bench/viewer_bench.mjs [WEB_DIR]
// Each time is the median over the rounds, the fastest and slowest beside it.
import { mkdtempSync, copyFileSync, writeFileSync, readFileSync } from 'node:fs';
import { gzipSync, deflateRawSync } from 'node:zlib';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serveFolder } from '../scripts/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const webDir = process.argv[2] || path.join(here, '..', 'build', 'web');
const script = path.join(webDir, 'embed', 'csview.js');
const ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--enable-unsafe-swiftshader'];
const ROUNDS = 7;

const train = {
  r: 1,
  dr: [{ id: 1, t: { objectId: 1, member: null }, n: 6 }],
  o: { 1: { x: 0, y: 0, type: 'gear' }, 2: { x: 34, y: 0, parentId: 1, connection: 'mesh', N: 19, type: 'gear' } },
};
const content = (record) => `1.${deflateRawSync(Buffer.from(JSON.stringify({ v: 1, ...record }))).toString('base64url')}`;
const pictures = {
  '2D': content({ z: [640, 360], m: '2d', a: 1, d: train, v2: { c: [17, 0], w: 110 } }),
  '3D': content({ z: [640, 360], m: '3d', a: 1, d: train,
    v3: { t: [17, 0, 0], y: 0.5, p: 0.9, d: 160, f: 0.6, o: true, l: 0 } }),
};

const folder = mkdtempSync(path.join(os.tmpdir(), 'csview-bench-'));
copyFileSync(script, path.join(folder, 'csview.js'));
for (const [name, text] of Object.entries(pictures)) {
  // The clock starts as the script element is inserted.
  writeFileSync(path.join(folder, `${name}.html`), `<!doctype html><html><body>
<div class="csview" content="${text}"></div>
<script>window.started = performance.now(); const s = document.createElement('script');
s.src = 'csview.js'; document.body.append(s);</script></body></html>`);
}

const bytes = readFileSync(script);
const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
console.log(`csview.js: ${kb(bytes.length)} (target < 1536 KB), gzip ${kb(gzipSync(bytes, { level: 9 }).length)} `
  + '(target < 500 KB)');

const { server, url } = await serveFolder(folder, 0);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS });
try {
  for (const name of Object.keys(pictures)) {
    const times = [];
    for (let round = 0; round < ROUNDS; round += 1) {
      const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
      const page = await context.newPage();
      await page.goto(`${url}${name}.html`);
      const ms = await page.evaluate(() => new Promise((resolve) => {
        const poll = () => {
          const s = window.CSView && window.CSView.status().illustrations[0];
          if (s && s.frames > 0) resolve(performance.now() - window.started);
          else requestAnimationFrame(poll);
        };
        poll();
      }));
      times.push(ms);
      await context.close();
    }
    times.sort((a, b) => a - b);
    console.log(`  first ${name} picture after the script starts loading: ${times[ROUNDS >> 1].toFixed(0)} ms `
      + `(${times[0].toFixed(0)} … ${times[ROUNDS - 1].toFixed(0)}), target < 1000 ms`);
  }
} finally {
  await browser.close();
  server.close();
}
