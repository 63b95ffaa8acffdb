// The application in chromium on a 50-object train: the refresh after a
// one-field edit (through the page's test handle, and typed into the side
// panel's field and entered) and the cost of one frame (the clock, the
// scene's frame and applying the transforms and changed attributes to the
// page). All are timed in the page, so they include the page applying what
// the editor sent. Then the 3D view of the train's largest layer while the
// train turns: the first frame (with every mesh built and uploaded) and one
// frame, each finished by reading a pixel back so that the drawing itself
// (SwiftShader here) is timed too.
//   node bench/browser_bench.mjs [WEB_DIR ...]
// The runs are split into rounds; each result is the median over the rounds
// with the fastest and slowest round beside it, since a shared machine makes
// single runs jump. Given several built pages (say, before and after a
// change), their rounds alternate so that both see the same machine load.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serveFolder } from '../scripts/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const webDirs = process.argv.length > 2 ? process.argv.slice(2) : [path.join(here, '..', 'build', 'web')];
const ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--enable-unsafe-swiftshader'];
const ROUNDS = 9;
const FRAMES_PER_ROUND = 60;
const EDITS_PER_ROUND = 8;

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

// Each page in a browser of its own: a page that is not the one shown gets no
// display refresh and would never finish starting.
async function openPage(webDir) {
  const { server, url } = await serveFolder(webDir, 0);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS });
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript((doc) => {
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1');
      localStorage.setItem('cs3.document', doc);
    }
  }, JSON.stringify(fiftyObjects()));
  const page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') console.error(`${webDir}: ${m.text()}`); });
  page.on('pageerror', (e) => console.error(`${webDir}: ${e.message}`));
  await page.goto(url);
  await page.waitForFunction(() => window.cogsmith && window.cogsmith.ready(), null, { timeout: 90000 });
  // The page's own display loop is stopped: it would move the clock between
  // the timed frames and, with several pages, draw while another is timed.
  // Then both paths are warmed up.
  await page.evaluate(() => {
    window.requestAnimationFrame = () => 0;
    const c = window.cogsmith;
    let now = performance.now();
    for (let i = 0; i < 10; ++i) c.step((now += 1000 / 60));
    for (let i = 0; i < 4; ++i) c.edit(2, 'N', 18 + (i % 2));
    window.benchClock = now;
    // Gear 2 selected, its teeth field focused as a user's would be.
    document.querySelector('#panel [data-key="list.2"]')?.click();
    window.benchField = document.querySelector('#panel [data-key="obj.2.N"] input');
    window.benchField?.focus();
  });
  return { webDir, server, browser, page, frame: [], edit: [], typed: [], frame3d: [], framePair: [] };
}

// The 3D view of the largest layer: selecting gear 2 shows layer 0, which
// holds the root, the ten station gears, their rings and racks.
async function enter3d(run) {
  run.first3d = await run.page.evaluate(() => {
    const c = window.cogsmith;
    document.querySelector('#panel [data-key="list.2"]')?.click();
    c.run('view_3d');
    const t0 = performance.now();
    c.step((window.benchClock += 1000 / 60));
    c.sample3d([[1, 1]]);
    const v = c.view3d();
    return { ms: performance.now() - t0, parts: v.parts.length, available: v.available, triangles: v.triangles };
  });
}

// What the rasteriser itself costs here: as many small triangles as the layer
// has, with a one-colour shader, on a canvas of the stage's size with the
// same antialiasing, drawn once and read back.
async function rasteriserFloor(run) {
  run.floor = await run.page.evaluate((triangles) => {
    const stage = document.getElementById('stage3d');
    const canvas = document.createElement('canvas');
    canvas.width = stage.width;
    canvas.height = stage.height;
    const gl = canvas.getContext('webgl2', { antialias: true, premultipliedAlpha: true, alpha: true });
    if (!gl) return NaN;
    const shader = (kind, text) => {
      const s = gl.createShader(kind);
      gl.shaderSource(s, text);
      gl.compileShader(s);
      return s;
    };
    const program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER, '#version 300 es\nin vec3 p; void main() { gl_Position = vec4(p, 1.0); }'));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
      '#version 300 es\nprecision highp float; out vec4 o; void main() { o = vec4(0.2, 0.4, 0.8, 0.8); }'));
    gl.linkProgram(program);
    gl.useProgram(program);
    const data = new Float32Array(triangles * 9);
    for (let i = 0; i < triangles; ++i) {
      const x = Math.random() * 1.2 - 0.6, y = Math.random() * 1.2 - 0.6, z = Math.random();
      data.set([x, y, z, x + 0.02, y, z, x, y + 0.02, z], i * 9);
    }
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, data, gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 3, gl.FLOAT, false, 0, 0);
    gl.enable(gl.DEPTH_TEST);
    const pixel = new Uint8Array(4);
    const draw = () => {
      gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
      gl.drawArrays(gl.TRIANGLES, 0, triangles * 3);
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    };
    draw();
    const t0 = performance.now();
    for (let i = 0; i < 5; ++i) draw();
    return (performance.now() - t0) / 5;
  }, run.first3d.triangles || 0);
}

// The default bevel pair selected in the 3D view, in place of the layer.
async function enterPair(run) {
  run.firstPair = await run.page.evaluate(() => {
    const c = window.cogsmith;
    localStorage.setItem('cs3.pro.gear3dtype', 'bevel');
    const t0 = performance.now();
    document.querySelector('#panel [data-key="pairs.add"]')?.click();
    c.step((window.benchClock += 1000 / 60));
    c.sample3d([[1, 1]]);
    const v = c.view3d();
    return { ms: performance.now() - t0, shown: v.pair !== null, triangles: v.triangles };
  });
}

async function round3d(run, into = run.frame3d) {
  const ms = await run.page.evaluate((frames) => {
    const c = window.cogsmith;
    const t0 = performance.now();
    for (let i = 0; i < frames; ++i) c.step((window.benchClock += 1000 / 60));
    c.sample3d([[1, 1]]); // waits for the drawing; it draws once more
    return (performance.now() - t0) / (frames + 1);
  }, FRAMES_PER_ROUND);
  into.push(ms);
}

// One round: the mean time of a frame and of an edit's refresh, in ms.
async function round(run) {
  const r = await run.page.evaluate(([frames, edits]) => {
    const c = window.cogsmith;
    const t0 = performance.now();
    for (let i = 0; i < frames; ++i) c.step((window.benchClock += 1000 / 60));
    const t1 = performance.now();
    for (let i = 0; i < edits; ++i) c.edit(2, 'N', 18 + (i % 2));
    const t2 = performance.now();
    // Typed into the panel: the Enter key's handler runs the edit, the
    // scene's and the panel's refresh before it returns.
    const field = window.benchField;
    let t3 = t2;
    if (field) {
      for (let i = 0; i < edits; ++i) {
        field.value = String(18 + (i % 2));
        field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
      }
      t3 = performance.now();
    }
    return { frame: (t1 - t0) / frames, edit: (t2 - t1) / edits, typed: field ? (t3 - t2) / edits : NaN,
      objects: Object.keys(c.document().objects).length };
  }, [FRAMES_PER_ROUND, EDITS_PER_ROUND]);
  run.frame.push(r.frame);
  run.edit.push(r.edit);
  run.typed.push(r.typed);
  run.objects = r.objects;
}

function summary(values, digits) {
  const v = [...values].sort((a, b) => a - b);
  const median = v[Math.floor(v.length / 2)];
  return `${median.toFixed(digits)} ms (rounds ${v[0].toFixed(digits)} to ${v[v.length - 1].toFixed(digits)})`;
}

const runs = [];
try {
  for (const dir of webDirs) runs.push(await openPage(dir));
  for (let i = 0; i < ROUNDS; ++i) for (const run of runs) await round(run);
  for (const run of runs) await enter3d(run);
  for (let i = 0; i < ROUNDS; ++i) for (const run of runs) await round3d(run);
  for (const run of runs) if (run.first3d.available) await rasteriserFloor(run);
  for (const run of runs) if (run.first3d.available) await enterPair(run);
  for (let i = 0; i < ROUNDS; ++i) for (const run of runs) if (run.firstPair?.shown) await round3d(run, run.framePair);
  for (const run of runs) {
    if (runs.length > 1) console.log(run.webDir);
    console.log(`chromium, ${run.objects} objects, median of ${ROUNDS} rounds:`);
    console.log(`  refresh after a one-field edit ${summary(run.edit, 2)}, target < 16 ms`);
    console.log(`  one frame ${summary(run.frame, 3)}, target < 4 ms`);
    if (run.typed.every(Number.isFinite)) {
      console.log(`  a field typed into the side panel, Enter to refreshed panel and stage ${summary(run.typed, 2)}, `
        + 'target < 8 ms');
    }
    if (run.first3d.available) {
      console.log(`  3D view of the largest layer (${run.first3d.parts} parts), turning: first frame with the mesh `
        + `builds ${run.first3d.ms.toFixed(0)} ms; one frame ${summary(run.frame3d, 2)}, target < 8 ms`);
      console.log(`    the rasteriser alone: ${run.first3d.triangles} one-colour triangles drawn and read back `
        + `${run.floor.toFixed(1)} ms`);
      if (run.firstPair?.shown) {
        console.log(`  3D view of the default bevel pair (${run.firstPair.triangles} triangles), turning: first frame `
          + `with the meshes ${run.firstPair.ms.toFixed(0)} ms; one frame ${summary(run.framePair, 2)}`);
      }
    } else {
      console.log('  3D view: no WebGL 2 in this browser');
    }
  }
} finally {
  for (const run of runs) {
    await run.browser.close();
    run.server.close();
  }
}
