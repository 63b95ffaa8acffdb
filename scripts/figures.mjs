// The manual's figures, made from the program's own output: the built page
// (make web) driven in Debian's chromium through playwright-core for the
// screenshots, and the command line (build/cli/cogsmith-cli) for the
// documents they show and for the export drawing. `make figures` runs it;
// everything it writes goes into assets/help/, which `make web` copies
// beside the manual.
//
//   node scripts/figures.mjs [OUT_DIR]
//
// COGSMITH_WEB_DIR: the built page (default build/web); COGSMITH_CHROMIUM:
// the browser (default /usr/bin/chromium); COGSMITH_CLI: the command line
// (default build/cli/cogsmith-cli).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import { serveFolder } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..');
const webDir = process.env.COGSMITH_WEB_DIR || path.join(repo, 'build', 'web');
const browserPath = process.env.COGSMITH_CHROMIUM || '/usr/bin/chromium';
const cli = process.env.COGSMITH_CLI || path.join(repo, 'build', 'cli', 'cogsmith-cli');
const outDir = path.resolve(process.argv[2] || path.join(repo, 'assets', 'help'));

// As the browser tests start it (tests/browser/support.mjs).
const BROWSER_ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--enable-unsafe-swiftshader'];

const DEG = Math.PI / 180;

function need(file, how) {
  if (!existsSync(file)) {
    console.error(`figures: ${file} is missing (${how})`);
    process.exit(1);
  }
}

// ---- documents, made with the command line ---------------------------------------

const scratch = mkdtempSync(path.join(os.tmpdir(), 'cogsmith-figures-'));

function runCli(args) {
  return execFileSync(cli, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
}

// `cogsmith-cli new`, then `edit` with the operations; `settings` and `extra`
// (top-level keys, such as a stored view) are laid over the result.
function design(ops = [], settings = {}, extra = {}) {
  const start = path.join(scratch, 'new.cs');
  writeFileSync(start, runCli(['new']));
  const doc = JSON.parse(ops.length ? runCli(['edit', start, ...ops.map((op) => JSON.stringify(op))])
    : runCli(['normalise', start]));
  Object.assign(doc.settings, settings);
  Object.assign(doc, extra);
  return doc;
}

const set = (id, field, value) => ({ op: 'set', id, field, value });
const add = (parent, type) => ({ op: 'addChild', parent, type });
// A stored 2D view: the stage opens centred on (x, y) mm at k mm per pixel.
const view2d = (x, y, k) => ({ view: { mode: '2d', v2: { c: [x, y], k } } });

// ---- the page ----------------------------------------------------------------------

let browser;
let baseUrl;

// A fresh profile with `doc` as the stored design, the page shown, and the
// train stopped at its start position.
async function open(doc, { width = 900, height = 600 } = {}) {
  const context = await browser.newContext({ viewport: { width, height } });
  await context.addInitScript((text) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    localStorage.setItem('cs3.document', text);
  }, JSON.stringify(doc));
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  await page.goto(baseUrl);
  await page.waitForFunction(() => window.cogsmith && window.cogsmith.ready()
    && !document.getElementById('app').classList.contains('loading'), null, { timeout: 20000 });
  // A dispatched click leaves the pointer where it was: no button shows hovered.
  await panel(page, 'anim.reset').dispatchEvent('click');
  await page.waitForFunction(() => window.cogsmith.state().stopped);
  await settle(page);
  return { context, page, errors };
}

const panel = (page, key) => page.locator(`#panel [data-key="${key}"]`);

// Waits for n display refreshes.
const frames = (page, n) => page.evaluate((count) => new Promise((resolve) => {
  const step = (k) => (k ? requestAnimationFrame(() => step(k - 1)) : resolve());
  step(count);
}), n);

// Lets glides and the 3D view come to rest.
async function settle(page) {
  await frames(page, 4);
  await page.waitForTimeout(500);
  await frames(page, 4);
}

// The side panel from the widget `first` to the widget `last`.
async function panelClip(page, first, last) {
  const side = await box(page.locator('#panel'));
  const from = await box(panel(page, first));
  const to = await box(panel(page, last));
  return { x: side.x, y: from.y - 2, width: side.width - 10, height: to.y + to.height - from.y + 6 };
}

async function box(locator) {
  const b = await locator.boundingBox();
  if (!b) throw new Error('figures: an element to crop to is not shown');
  return b;
}

// The stage less `top` pixels (its tool row) and `bottom` pixels (the
// read-outs along its bottom edge).
async function stageClip(page, { top = 64, bottom = 0 } = {}) {
  const b = await box(page.locator('#stage-box'));
  return { x: b.x, y: b.y + top, width: b.width, height: b.height - top - bottom };
}

// Scrolls the side panel so that the widget `key` is at its top.
async function scrollPanelTo(page, key) {
  await page.locator('#panel').evaluate((el, k) => {
    const target = el.querySelector(`[data-key="${k}"]`);
    el.scrollTop += target.getBoundingClientRect().top - el.getBoundingClientRect().top - 6;
  }, key);
  await frames(page, 2);
}

const written = [];

async function shot(page, name, clip) {
  const rounded = clip && {
    x: Math.round(clip.x), y: Math.round(clip.y), width: Math.round(clip.width), height: Math.round(clip.height),
  };
  const png = await page.screenshot({ clip: rounded });
  writeFileSync(path.join(outDir, name), await withPalette(png));
  written.push(name);
}

// ---- smaller files ---------------------------------------------------------------------
// A screenshot comes as a true-colour PNG, though it holds a few hundred or
// a few thousand colours. It is written again with a palette of at most 256
// (the colours themselves when there are no more, else a median cut over
// them, each pixel taking the nearest), which takes less than half the room.

let decoder; // a blank page whose canvas turns a PNG file back into pixels

async function pixelsOf(png) {
  const { width, height, data } = await decoder.evaluate(async (encoded) => {
    const image = new Image();
    image.src = `data:image/png;base64,${encoded}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const g = canvas.getContext('2d');
    g.drawImage(image, 0, 0);
    const bytes = g.getImageData(0, 0, image.width, image.height).data;
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return { width: image.width, height: image.height, data: btoa(text) };
  }, png.toString('base64'));
  return { width, height, rgba: Buffer.from(data, 'base64') };
}

// At most `size` colours for the counted colours (Map: 0xRRGGBB → pixels).
function medianCut(counts, size) {
  const colours = [...counts].map(([rgb, n]) => ({ c: [rgb >> 16, (rgb >> 8) & 255, rgb & 255], n }));
  if (colours.length <= size) return colours.map((e) => e.c);
  const boxes = [colours];
  while (boxes.length < size) {
    // The box to split: the widest spread along one channel, weighted by its pixels.
    let best = -1, bestScore = 0, bestAxis = 0;
    boxes.forEach((b, i) => {
      if (b.length < 2) return;
      const weight = b.reduce((sum, e) => sum + e.n, 0);
      for (let axis = 0; axis < 3; ++axis) {
        let lo = 255, hi = 0;
        for (const e of b) {
          lo = Math.min(lo, e.c[axis]);
          hi = Math.max(hi, e.c[axis]);
        }
        const score = (hi - lo) * Math.sqrt(weight);
        if (score > bestScore) [best, bestScore, bestAxis] = [i, score, axis];
      }
    });
    if (best < 0) break;
    const b = boxes[best].sort((p, q) => p.c[bestAxis] - q.c[bestAxis]);
    const half = b.reduce((sum, e) => sum + e.n, 0) / 2;
    let cut = 1;
    for (let i = 0, seen = 0; i < b.length - 1; ++i) {
      seen += b[i].n;
      cut = i + 1;
      if (seen >= half) break;
    }
    boxes.splice(best, 1, b.slice(0, cut), b.slice(cut));
  }
  return boxes.map((b) => {
    const weight = b.reduce((sum, e) => sum + e.n, 0);
    return [0, 1, 2].map((axis) => Math.round(b.reduce((sum, e) => sum + e.c[axis] * e.n, 0) / weight));
  });
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
}

async function withPalette(png) {
  const { width, height, rgba } = await pixelsOf(png);
  const counts = new Map();
  for (let i = 0; i < rgba.length; i += 4) {
    const rgb = (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2];
    counts.set(rgb, (counts.get(rgb) || 0) + 1);
  }
  const colours = medianCut(counts, 256);
  const index = new Map();
  for (const rgb of counts.keys()) {
    const r = rgb >> 16, g = (rgb >> 8) & 255, b = rgb & 255;
    let best = 0, bestDistance = Infinity;
    colours.forEach(([pr, pg, pb], i) => {
      const d = (pr - r) ** 2 + (pg - g) ** 2 + (pb - b) ** 2;
      if (d < bestDistance) [best, bestDistance] = [i, d];
    });
    index.set(rgb, best);
  }
  // Each row: filter type 0, then one palette index per pixel.
  const rows = Buffer.alloc((width + 1) * height);
  for (let y = 0, p = 0; y < height; ++y) {
    rows[y * (width + 1)] = 0;
    for (let x = 0; x < width; ++x, p += 4) {
      rows[y * (width + 1) + 1 + x] = index.get((rgba[p] << 16) | (rgba[p + 1] << 8) | rgba[p + 2]);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 3, 0, 0, 0], 8); // 8 bits, palette, deflate, no filter choice, no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('PLTE', Buffer.from(colours.flat())),
    chunk('IDAT', deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// ---- the figures ---------------------------------------------------------------------
// Each opens its own profile, writes its files and answers the page's errors.

// The window as it opens: the default gear, in the default theme.
async function windowFigure() {
  const { context, page, errors } = await open(design(), { width: 900, height: 560 });
  await shot(page, 'window.png');
  await context.close();
  return errors;
}

// Two gears in mesh with the line of action, the second one selected; and
// the side panel of that gear: its connection and its properties.
async function meshFigures() {
  const doc = design([add(1, 'gear'), set(2, 'N', 24)], { theme: 'light', grid: false, lineOfAction: true },
    view2d(24, 5, 0.125));
  const wide = await open(doc, { width: 1030, height: 540 });
  await shot(wide.page, 'mesh.png', await stageClip(wide.page));
  await wide.context.close();
  // A window tall enough for the panel to show it all without scrolling.
  const tall = await open(doc, { width: 1030, height: 1500 });
  await shot(tall.page, 'panel-gear.png', await panelClip(tall.page, 'obj.2.connection.heading', 'obj.2.backlash'));
  await tall.context.close();
  return [...wide.errors, ...tall.errors];
}

// A train with every kind of part: gears, a rack, a chain, an internal gear,
// a belt and a planetary set.
async function trainFigure() {
  const doc = design([
    add(1, 'gear'), add(1, 'rack'), set(3, 'angle', -90 * DEG),
    add(2, 'chain'), set(4, 'distanceTarget', 70),
    add(4, 'gear'), { op: 'setConnection', id: 5, kind: 'axle' }, add(5, 'internal'),
    add(1, 'belt'), set(7, 'angle', 120 * DEG), set(7, 'distanceTarget', 90),
    add(7, 'planetary'),
  ], { theme: 'light', grid: false }, { selectedId: null });
  doc.objects['3'].display = 'cut'; // the rack drawn to its cut ends, rather than fading out
  const { context, page, errors } = await open(doc, { width: 1010, height: 580 });
  await shot(page, 'train.png', await stageClip(page, { top: 56, bottom: 40 }));
  await context.close();
  return errors;
}

// One tooth close up with Curve Types and Bézier Nodes on.
async function curvesFigure() {
  const doc = design([], { theme: 'light', grid: false, labels: false, curveTypes: true, bezierNodes: true },
    { ...view2d(11.2, 8.4, 0.032), selectedId: 1 });
  const { context, page, errors } = await open(doc, { width: 860, height: 480 });
  await shot(page, 'curves.png', await stageClip(page, { bottom: 24 }));
  await context.close();
  return errors;
}

// Three gears with a keyed bore and six screw holes, a hexagonal bore and
// nut traps.
function holesDesign(settings) {
  const doc = design([
    set(1, 'N', 36), add(1, 'gear'), set(2, 'N', 20), add(1, 'gear'), set(3, 'N', 24), set(3, 'angle', 180 * DEG),
  ], settings, { selectedId: 1 });
  const gear = (id) => doc.objects[String(id)];
  gear(1).hole = { type: 'keyway', d: 12 };
  gear(1).screws = { count: 6, r: 22, d: 4, angle: 0 };
  gear(2).hole = { type: 'hex', af: 8, angle: 0 };
  gear(3).hole = { type: 'nutTrap', size: 'M3', count: 3, bcd: 18, bore: 6, clearance: 0.2, angle: 0 };
  return doc;
}

// Centre holes and screw circles, and the panel section that makes them.
async function holesFigures() {
  const doc = holesDesign({ theme: 'light', grid: false, labels: false });
  const wide = await open(doc, { width: 1030, height: 540 });
  await shot(wide.page, 'holes.png', await stageClip(wide.page, { top: 56, bottom: 64 }));
  await wide.context.close();
  const tall = await open(doc, { width: 1030, height: 1700 });
  await shot(tall.page, 'panel-holes.png', await panelClip(tall.page, 'holes.1', 'hole.1.screws.angle'));
  await tall.context.close();
  return [...wide.errors, ...tall.errors];
}

// The info box of a gear with too few teeth: its numbers and its warnings.
async function infoFigure() {
  const doc = design([add(1, 'gear'), set(2, 'N', 8)], { theme: 'light', grid: false }, { selectedId: 2 });
  const { context, page, errors } = await open(doc, { width: 1030, height: 900 });
  await page.evaluate(() => window.cogsmith.run('info'));
  await settle(page);
  await shot(page, 'info.png', await box(page.locator('#info-box')));
  await context.close();
  return errors;
}

// Herringbone gears in the 3D view, in the dark theme.
async function view3dFigure() {
  const doc = design([
    add(1, 'gear'), set(2, 'N', 24),
    { op: 'setHelix', id: 1, patch: { form: 'herringbone', angle: 25 * DEG } },
    set(1, 'thickness', 14),
    set(2, 'thickness', 14),
  ], { theme: 'dark', grid: false }, {
    selectedId: 1,
    // Looked at from the front and a little above.
    view: { mode: '3d', v2: { c: [21.5, 0], k: 0.1 }, v3: { t: [21.5, 0, 4], y: -0.35, p: 0.55, d: 150 } },
  });
  const { context, page, errors } = await open(doc, { width: 1030, height: 560 });
  await shot(page, 'view3d.png', await stageClip(page, { bottom: 24 }));
  await context.close();
  return errors;
}

// A worm pair: the window in 3D with the pair's panel.
async function wormFigure() {
  const doc = design([{ op: 'addPair', type: 'worm' }], { theme: 'light', grid: false });
  const { context, page, errors } = await open(doc, { width: 900, height: 600 });
  await page.evaluate(() => window.cogsmith.run('view_3d'));
  await settle(page);
  await scrollPanelTo(page, 'pairs');
  await shot(page, 'worm.png');
  await context.close();
  return errors;
}

// A web view: its crop box over the stage and its sections in the panel.
async function webViewFigure() {
  const doc = design([add(1, 'gear'), set(2, 'N', 24)], { theme: 'light', grid: false }, { selectedId: null });
  const { context, page, errors } = await open(doc, { width: 900, height: 600 });
  await panel(page, 'webviews.add').dispatchEvent('click');
  await page.waitForSelector('.crop-frame', { state: 'visible' });
  await settle(page);
  await scrollPanelTo(page, 'webviews');
  await shot(page, 'web-view.png');
  await context.close();
  return errors;
}

// The View menu of the page's own menu bar.
async function menuFigure() {
  const { context, page, errors } = await open(design([], { theme: 'light' }), { width: 900, height: 640 });
  await page.locator('#menu-bar .menu-title', { hasText: /^View$/ }).click();
  await page.locator('#menu-bar .menu-sub-title', { hasText: 'Color Theme' }).hover();
  await frames(page, 2);
  const drop = await box(page.locator('#menu-bar .menu-top', { hasText: /^View/ }).locator('.menu-drop').first());
  const sub = await box(page.locator('#menu-bar .menu-sub', { hasText: 'Color Theme' }).locator('.menu-drop'));
  const bar = await box(page.locator('#menu-bar'));
  const left = drop.x - 12;
  const right = Math.max(drop.x + drop.width, sub.x + sub.width) + 12;
  const bottom = Math.max(drop.y + drop.height, sub.y + sub.height) + 12;
  await shot(page, 'menu-view.png', { x: left, y: bar.y, width: right - left, height: bottom - bar.y });
  await context.close();
  return errors;
}

// What a laser cutter gets: the SVG export of the holes figure's train, with
// its labels.
function exportFigure() {
  const source = path.join(scratch, 'holes.cs');
  writeFileSync(source, JSON.stringify(holesDesign({ labels: true })));
  const file = path.join(outDir, 'export.svg');
  runCli(['export', source, '--format', 'svg', '--scope', 'all', '-o', file]);
  written.push('export.svg');
  return [];
}

const FIGURES = [windowFigure, meshFigures, trainFigure, curvesFigure, holesFigures, infoFigure, view3dFigure,
  wormFigure, webViewFigure, menuFigure, exportFigure];

async function main() {
  need(path.join(webDir, 'index.html'), 'make web builds it');
  need(path.join(webDir, 'cogsmith_app.wasm'), 'make web builds it');
  need(browserPath, 'scripts/install-deps installs chromium');
  need(cli, 'make build builds it');
  mkdirSync(outDir, { recursive: true });
  const served = await serveFolder(webDir, 0);
  baseUrl = served.url;
  browser = await chromium.launch({ executablePath: browserPath, args: BROWSER_ARGS });
  decoder = await browser.newPage();
  const errors = [];
  try {
    for (const figure of FIGURES) errors.push(...await figure());
  } finally {
    await browser.close();
    served.server.close();
    rmSync(scratch, { recursive: true, force: true });
  }
  if (errors.length) {
    console.error(`figures: the page reported errors:\n${errors.join('\n')}`);
    process.exit(1);
  }
  let total = 0;
  for (const name of written) {
    const file = path.join(outDir, name);
    const size = statSync(file).size;
    total += size;
    // A PNG's width and height, for the manual's img elements.
    const head = name.endsWith('.png') ? readFileSync(file).subarray(16, 24) : null;
    const shape = head ? `${head.readUInt32BE(0)} × ${head.readUInt32BE(4)}` : '';
    console.log(`${name.padEnd(20)} ${shape.padStart(11)} ${(size / 1024).toFixed(1).padStart(7)} KB`);
  }
  const where = path.relative(repo, outDir) || '.';
  console.log(`${'total'.padEnd(32)} ${(total / 1024).toFixed(1).padStart(7)} KB in ${where}`);
}

await main();
