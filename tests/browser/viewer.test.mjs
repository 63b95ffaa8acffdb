// The embeddable viewer on test pages: a temporary folder served with only
// csview.js and the page. Contents are made here from records (raw DEFLATE,
// base64url), independent of the program's writer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, copyFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { deflateRawSync } from 'node:zlib';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serveFolder } from '../../scripts/serve.mjs';
import { webDir, browserPath, BROWSER_ARGS } from './support.mjs';

const script = path.join(webDir, 'embed', 'csview.js');
const shotDir = process.env.COGSMITH_SCREENSHOTS || path.join(path.dirname(webDir), 'screenshots');

const DEFAULT_TRAIN = {
  r: 1,
  dr: [{ id: 1, t: { objectId: 1, member: null }, n: 6 }],
  o: { 1: { x: 0, y: 0, type: 'gear' }, 2: { x: 34, y: 0, parentId: 1, connection: 'mesh', N: 19, type: 'gear' } },
};

function content(record, format = record.v ?? 1) {
  const json = JSON.stringify({ v: format, ...record });
  return `${format}.${deflateRawSync(Buffer.from(json)).toString('base64url')}`;
}

const still2d = content({ z: [320, 200], m: '2d', a: 0, d: DEFAULT_TRAIN, v2: { c: [17, 0], w: 110 } });
const animated2d = content({ z: [320, 200], m: '2d', a: 1, d: DEFAULT_TRAIN, v2: { c: [17, 0], w: 110 } });
const view3d = { t: [17, 0, 0], y: 0.5, p: 0.9, d: 160, f: 0.6, o: true, l: 0 };
const still3d = content({ z: [320, 240], m: '3d', a: 0, d: DEFAULT_TRAIN, v3: view3d, f2: { c: [17, 0], w: 110 } });
const newer = content({ z: [320, 200], m: '2d' }, 3);
const broken = '1.bm90IGRlZmxhdGU';

let server;
let baseUrl;
let browser;
let folder;

before(async () => {
  assert.ok(existsSync(browserPath), `no browser at ${browserPath}`);
  assert.ok(existsSync(script), `${script} missing (make embed builds it)`);
  folder = mkdtempSync(path.join(os.tmpdir(), 'csview-'));
  copyFileSync(script, path.join(folder, 'csview.js'));
  ({ server, url: baseUrl } = await serveFolder(folder, 0));
  browser = await chromium.launch({ executablePath: browserPath, args: BROWSER_ARGS });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A page of `body` with the viewer loaded at its end; `head` goes first.
function writePage(name, body, head = '') {
  writeFileSync(path.join(folder, name), `<!doctype html><html><head><meta charset="utf-8"><link rel="icon" href="data:,">${head}
<style>body{margin:0;font:14px sans-serif} .csview{margin:8px}</style></head>
<body>${body}<script src="csview.js"></script></body></html>`);
  return `${baseUrl}${name}`;
}

// Opens a page; the private subtrees the viewer makes are kept aside for the
// test (window.shadowRoots), WebGL 2 refused when asked.
async function open(url, { noWebGL2 = false, viewport = { width: 900, height: 700 } } = {}) {
  const context = await browser.newContext({ viewport });
  await context.addInitScript((refuse) => {
    window.shadowRoots = new Map();
    const attach = Element.prototype.attachShadow;
    Element.prototype.attachShadow = function (init) {
      const root = attach.call(this, init);
      window.shadowRoots.set(this, root);
      return root;
    };
    // WebGL 2 contexts made, or none when refused.
    window.glContexts = [];
    const original = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      if (kind !== 'webgl2') return original.call(this, kind, ...rest);
      if (refuse) return null;
      const gl = original.call(this, kind, ...rest);
      if (gl) window.glContexts.push(gl);
      return gl;
    };
  }, noWebGL2);
  const page = await context.newPage();
  const warnings = [];
  const errors = [];
  page.on('console', (m) => {
    if (m.type() === 'warning') warnings.push(m.text());
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  return { context, page, warnings, errors };
}

// The viewer's status with elements named by their id.
const status = (page) => page.evaluate(() => {
  const s = window.CSView.status();
  return { animating: s.animating,
    items: s.illustrations.map((i) => ({ ...i, element: i.element.id })) };
});

const settled = (page, ids) => page.waitForFunction((wanted) => {
  const items = window.CSView.status().illustrations;
  return wanted.every((id) => items.some((i) => i.element.id === id && (i.state === 'ready' || i.state === 'failed')));
}, ids, { timeout: 15000 });

const itemOf = async (page, id) => (await status(page)).items.find((i) => i.element === id);

// The share of a 3D picture's canvas that holds drawn pixels.
const drawnShare = (page, id) => page.evaluate((i) => {
  const canvas = window.shadowRoots.get(document.getElementById(i)).querySelector('canvas.cv-3d');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let n = 0;
  for (let k = 3; k < data.length; k += 4) n += data[k] > 0;
  return n / (data.length / 4);
}, id);

test('content wins over data-content, which is read alone; a width alone takes the content\'s size', async () => {
  const url = writePage('attributes.html', `
    <div id="data" class="csview" data-content="${still2d}"></div>
    <div id="both" class="csview" content="${still2d}" data-content="${broken}"></div>
    <div id="wide" class="csview" width="500" content="${still2d}"></div>
    <div id="sized" class="csview" width="200" height="100" content="${still2d}"></div>`);
  const { context, page, errors } = await open(url);
  await settled(page, ['data', 'both', 'wide', 'sized']);
  for (const id of ['data', 'both', 'wide', 'sized']) {
    const item = await itemOf(page, id);
    assert.equal(item.state, 'ready', id);
    assert.equal(item.mode, '2d', id);
    assert.ok(item.frames >= 1, id);
  }
  const box = (id) => page.evaluate((i) => {
    const r = document.getElementById(i).getBoundingClientRect();
    return [Math.round(r.width), Math.round(r.height)];
  }, id);
  assert.deepEqual(await box('wide'), [320, 200]);
  assert.deepEqual(await box('sized'), [200, 100]);
  // The picture is the program's scene: gear bodies in the private subtree.
  const bodies = await page.evaluate(() => window.shadowRoots.get(document.getElementById('data'))
    .querySelectorAll('svg.cv-2d .body').length);
  assert.ok(bodies >= 2, `${bodies} bodies`);
  assert.deepEqual(errors, []);
  await page.screenshot({ path: path.join(shotDir, 'viewer-attributes.png') });
  await context.close();
});

test('changing content rebuilds the picture; removing the class removes it', async () => {
  const url = writePage('changes.html', `<div id="one" class="csview" content="${still2d}"></div>`);
  const { context, page } = await open(url);
  await settled(page, ['one']);
  await page.evaluate((text) => document.getElementById('one').setAttribute('content', text), animated2d);
  await page.waitForFunction(() => {
    const [item] = window.CSView.status().illustrations;
    return item && item.state === 'ready' && item.animated;
  }, null, { timeout: 15000 });
  await page.evaluate(() => document.getElementById('one').classList.remove('csview'));
  await page.waitForFunction(() => window.CSView.status().illustrations.length === 0);
  const left = await page.evaluate(() => window.shadowRoots.get(document.getElementById('one')).childNodes.length);
  assert.equal(left, 0);
  assert.equal((await status(page)).animating, false);
  await context.close();
});

test('an animated picture stops out of view and resumes from the same pose', async () => {
  const url = writePage('scroll.html', `<div id="turning" class="csview" content="${animated2d}"></div>
    <div style="height:3000px"></div>`);
  const { context, page } = await open(url);
  await settled(page, ['turning']);
  await page.waitForFunction(() => window.CSView.status().illustrations[0].frames > 10);
  const pose = () => page.evaluate(() => {
    const root = window.shadowRoots.get(document.getElementById('turning'));
    const group = root.querySelector('svg.cv-2d .obj');
    const m = group.transform.baseVal.consolidate()?.matrix;
    return m ? [m.a, m.b] : null;
  });
  await page.evaluate(() => window.scrollTo(0, 2500));
  await page.waitForFunction(() => !window.CSView.status().animating);
  const stopped = (await itemOf(page, 'turning')).frames;
  const poseAway = await pose();
  await page.waitForTimeout(400);
  assert.equal((await itemOf(page, 'turning')).frames, stopped, 'no frames while out of view');
  assert.deepEqual(await pose(), poseAway, 'the pose holds while out of view');
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.waitForFunction((n) => window.CSView.status().illustrations[0].frames > n + 5, stopped);
  assert.equal((await status(page)).animating, true);
  await context.close();
});

test('a 3D illustration draws in 3D, and shows its 2D fallback without WebGL 2', async () => {
  const url = writePage('three.html', `<div id="solid" class="csview" content="${still3d}"></div>`);
  {
    const { context, page, errors } = await open(url);
    await settled(page, ['solid']);
    const item = await itemOf(page, 'solid');
    assert.equal(item.state, 'ready');
    assert.equal(item.mode, '3d');
    // The shared context's picture was copied into the element's canvas.
    const covered = await drawnShare(page, 'solid');
    assert.ok(covered > 0.05, `${covered} of the canvas drawn`);
    assert.deepEqual(errors, []);
    await page.screenshot({ path: path.join(shotDir, 'viewer-3d.png') });
    await context.close();
  }
  {
    const { context, page } = await open(url, { noWebGL2: true });
    await settled(page, ['solid']);
    const item = await itemOf(page, 'solid');
    assert.equal(item.state, 'ready');
    assert.equal(item.mode, '2d');
    await context.close();
  }
});

test('3D pictures draw again once the shared context is restored', async () => {
  const url = writePage('restore.html', `<div id="a" class="csview" content="${still3d}"></div>
    <div id="b" class="csview" content="${still3d}"></div>`);
  const { context, page } = await open(url);
  await settled(page, ['a', 'b']);
  assert.equal(await page.evaluate(() => window.glContexts.length), 1, 'one context for every 3D picture');
  const before = (await itemOf(page, 'b')).frames;
  await page.evaluate(() => {
    window.loser = window.glContexts[0].getExtension('WEBGL_lose_context');
    window.loser.loseContext();
  });
  await page.waitForFunction(() => window.glContexts[0].isContextLost());
  await page.evaluate(() => window.loser.restoreContext());
  await page.waitForFunction((n) => window.CSView.status().illustrations.every((i) => i.frames > n), before);
  for (const id of ['a', 'b']) assert.ok(await drawnShare(page, id) > 0.05, `${id} drawn again`);
  await context.close();
});

test('reduced motion keeps animated pictures still; the theme "auto" follows the system', async () => {
  const url = writePage('motion.html', `<div id="m" class="csview" content="${animated2d}"></div>`,
    '<script>window.CSViewConfig = { theme: "auto" };</script>');
  const context = await browser.newContext({ reducedMotion: 'reduce', colorScheme: 'dark' });
  const page = await context.newPage();
  await page.goto(url);
  await settled(page, ['m']);
  await page.waitForTimeout(300);
  const item = await itemOf(page, 'm');
  assert.equal(item.frames, 1, 'drawn once, not animated');
  assert.equal((await status(page)).animating, false);
  const stroke = () => page.evaluate(() => getComputedStyle(document.getElementById('m'))
    .getPropertyValue('--stroke').trim());
  assert.equal(await stroke(), '#ccc'); // dark
  await page.emulateMedia({ colorScheme: 'light', reducedMotion: 'no-preference' });
  assert.equal(await stroke(), '#444');
  await page.waitForFunction(() => window.CSView.status().animating);
  await context.close();
});

test('a page of 30 illustrations builds only those near the viewport', async () => {
  let body = '';
  for (let i = 0; i < 30; i += 1) body += `<div id="p${i}" class="csview" content="${still2d}"></div>\n`;
  const url = writePage('many.html', body);
  const { context, page } = await open(url, { viewport: { width: 400, height: 500 } });
  await settled(page, ['p0']);
  await page.waitForTimeout(800); // idle periods for every build that is due
  const { items } = await status(page);
  assert.equal(items.length, 30);
  const built = items.filter((i) => i.state === 'ready').map((i) => i.element);
  assert.ok(built.includes('p0') && built.includes('p1'), built.join());
  assert.ok(built.length <= 6, `built ${built.join()}`);
  assert.ok(items.filter((i) => i.state === 'waiting').length >= 24);
  await page.evaluate(() => document.getElementById('p20').scrollIntoView());
  await settled(page, ['p20']);
  await context.close();
});

test('broken, newer and blocked content fails its element alone with the warning', async () => {
  const url = writePage('broken.html', `
    <div id="good" class="csview" width="200" height="100" content="${still2d}"></div>
    <div id="bad" class="csview" width="200" height="100" content="${broken}"></div>
    <div id="new" class="csview" width="200" height="100" content="${newer}"></div>
    <div id="pad" class="csview" width="200" height="100" content="${still2d}=="></div>`);
  const { context, page, warnings } = await open(url);
  await settled(page, ['good', 'bad', 'new', 'pad']);
  const states = Object.fromEntries((await status(page)).items.map((i) => [i.element, i.state]));
  assert.deepEqual(states, { good: 'ready', bad: 'failed', new: 'failed', pad: 'failed' });
  assert.ok(warnings.includes(
    'csview.js: the content attribute is not a Cogsmith illustration (not illustration content)'), warnings.join('\n'));
  assert.ok(warnings.includes('csview.js: this illustration was made by a newer Cogsmith Pro (content format 3) '
    + '\u2014 update csview.js'), warnings.join('\n'));
  await context.close();

  // A site whose Content-Security-Policy does not allow WebAssembly.
  const strict = writePage('strict.html', `<div id="csp" class="csview" content="${still2d}"></div>`,
    `<meta http-equiv="Content-Security-Policy" content="script-src 'self'">`);
  const blocked = await open(strict);
  await settled(blocked.page, ['csp']);
  assert.equal((await itemOf(blocked.page, 'csp')).state, 'failed');
  assert.ok(blocked.warnings.some((w) => w.startsWith('csview.js: ') && w.includes("'wasm-unsafe-eval'")),
    blocked.warnings.join('\n'));
  await blocked.context.close();
});

test('the configuration: built-in placeholder once, CSViewConfig and the script\'s data attributes', async () => {
  const { readFileSync } = await import('node:fs');
  const text = readFileSync(script, 'utf8');
  assert.equal(text.split('"__CSVIEW_CONFIG__"').length, 2, 'the placeholder occurs exactly once');
  assert.ok(text.startsWith('/*!'));
  mkdirSync(path.join(folder, 'site'), { recursive: true });
  writeFileSync(path.join(folder, 'site', 'csview.js'),
    text.replace('"__CSVIEW_CONFIG__"', JSON.stringify(JSON.stringify({ theme: 'dark', transparent: false }))));
  writeFileSync(path.join(folder, 'site', 'themes.html'), `<!doctype html><html><body>
    <div id="one" class="csview" content="${still2d}"></div>
    <script>window.CSViewConfig = { transparent: true };</script>
    <script src="csview.js" data-theme="light"></script></body></html>`);
  const { context, page } = await open(`${baseUrl}site/themes.html`);
  await settled(page, ['one']);
  const looks = await page.evaluate(() => {
    const style = getComputedStyle(document.getElementById('one'));
    return { stroke: style.getPropertyValue('--stroke').trim(), screen: style.getPropertyValue('--screen').trim() };
  });
  assert.deepEqual(looks, { stroke: '#444', screen: 'transparent' }); // light, transparent
  assert.equal(await page.evaluate(() => window.CSView.version), '1');
  await context.close();
});
