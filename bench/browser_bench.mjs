// The application in chromium on a 50-object train: the refresh after a
// one-field edit and the cost of one frame (the clock, the scene's frame and
// applying the transforms and changed attributes to the page).
//   node bench/browser_bench.mjs [WEB_DIR]
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serveFolder } from '../scripts/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const webDir = process.argv[2] || path.join(here, '..', 'build', 'web');
const ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--enable-unsafe-swiftshader'];

// The benchmarks' 50-object train: ten stations of a gear meshing with the
// previous station, a helical gear on its axle, a ring, a rack and a chain or
// belt set; the page fills in every other field when it normalises the document.
function fiftyObjects() {
  const objects = { 1: { id: 1, type: 'gear', parentId: null, connection: null } };
  let next = 2;
  const add = (type, parent, connection, angle, extra = {}) => {
    objects[next] = { id: next, type, parentId: parent, connection, angle, ...extra };
    return next++;
  };
  let last = 1;
  for (let station = 0; station < 10 && next <= 50; ++station) {
    const g = add('gear', last, 'mesh', 0.3, { N: 17 + station });
    const helical = add('gear', g, 'axle', 0, { helix: { form: 'helical', angle: 0.2, hand: 'right', gap: null } });
    add('internal', g, 'mesh', 1.2, { N: 45 });
    add('rack', g, 'mesh', -1.5);
    if (next <= 50) add(station % 2 ? 'belt' : 'chain', helical, 'axle', 0.5);
    last = g;
  }
  return { version: 1, rootId: 1, nextId: next, selectedId: null, objects };
}

const { server, url } = await serveFolder(webDir, 0);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS });
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript((doc) => {
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1');
      localStorage.setItem('cs3.document', doc);
    }
  }, JSON.stringify(fiftyObjects()));
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.cogsmith && window.cogsmith.ready(), null, { timeout: 30000 });
  const result = await page.evaluate(() => {
    const c = window.cogsmith;
    const objects = Object.keys(c.document().objects).length;
    const time = (n, f) => {
      for (let i = 0; i < 5; ++i) f(i); // warm up
      const t0 = performance.now();
      for (let i = 0; i < n; ++i) f(i);
      return (performance.now() - t0) / n;
    };
    let now = performance.now();
    const frame = time(200, () => c.step((now += 1000 / 60)));
    const edit = time(40, (i) => c.edit(2, 'N', 18 + (i % 2)));
    return { objects, frame, edit };
  });
  console.log(`chromium, ${result.objects} objects: refresh after a one-field edit ${result.edit.toFixed(2)} ms `
    + `(target < 16 ms), one frame ${result.frame.toFixed(3)} ms (target < 4 ms)`);
} finally {
  await browser.close();
  server.close();
}
