// The 3D view in a real browser (WebGL 2 through SwiftShader): pixels read
// back from the canvas where the gear is and where it is not, the grid
// switch, layers, picking, orbiting, a lost and restored context, and the
// note without WebGL 2.
//
// Same environment as app.test.mjs: COGSMITH_WEB_DIR, COGSMITH_CHROMIUM,
// COGSMITH_SCREENSHOTS.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { frames, openApp, useBrowser, webDir } from './support.mjs';

useBrowser();

const shotDir = process.env.COGSMITH_SCREENSHOTS || path.join(path.dirname(webDir), 'screenshots');

const view3d = (page) => page.evaluate(() => window.cogsmith.view3d());
const sample = (page, points) => page.evaluate((p) => window.cogsmith.sample3d(p), points);
const project = (page, [x, y, z]) => page.evaluate((p) => window.cogsmith.project3d(...p), [x, y, z]);
const selected = (page) => page.evaluate(() => window.cogsmith.document().selectedId ?? null);
const tool = (page, key) => page.locator(`#stage-tools [data-key="tools.${key}"]`);
const panelWidget = (page, key) => page.locator(`#panel [data-key="${key}"]`);

// The page's own canvas lookup, with WebGL 2 refused.
function refuseWebGl2() {
  const original = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function getContext(kind, ...rest) {
    return kind === 'webgl2' ? null : original.call(this, kind, ...rest);
  };
}

// The train stands still, nothing is selected, and the stage shows 3D.
async function enter3d(page) {
  await page.keyboard.press(' ');
  await page.waitForFunction(() => window.cogsmith.state().stopped);
  await page.evaluate(() => window.cogsmith.run('view_3d'));
  await frames(page, 3);
}

// The stage's canvas position of a point of the page.
async function canvasBox(page) {
  return page.locator('#stage3d').boundingBox();
}

// Points on a ring of the given radius about a part's centre on its top face.
async function ringPoints(page, part, radius, count = 8) {
  const points = [];
  for (let k = 0; k < count; k += 1) {
    const a = (2 * Math.PI * k) / count + 0.3;
    points.push(await project(page, [part.x + radius * Math.cos(a), part.y + radius * Math.sin(a), part.top]));
  }
  return points;
}

test('the gear shows in its colour inside its outline and the background outside; the grid switch', async () => {
  const { context, page, errors } = await openApp();
  try {
    await enter3d(page);
    const v = await view3d(page);
    assert.equal(v.available, true);
    assert.equal(await page.locator('#stage3d').isVisible(), true);
    assert.equal(await page.locator('#stage-note').isVisible(), false);
    assert.equal(v.parts.length, 1);
    const gear = v.parts[0];
    // On the body between the bore and the label: the blueprint fill, lit.
    // The train stopped at some angle, so a stroke of the face's decorations
    // may lie under a few of the points, never most.
    const body = await sample(page, await ringPoints(page, gear, 0.45 * gear.radius, 24));
    for (const [, , , a] of body) assert.ok(a > 150, `the body covers the pixel (alpha ${a})`);
    const blue = body.filter(([r, g, b]) => b > r && b > g);
    assert.ok(blue.length >= 18, `blue body: ${JSON.stringify(body)}`);
    // Well beyond the teeth, with the grid off: nothing at all.
    await page.evaluate(() => window.cogsmith.run('set_grid'));
    await frames(page, 2);
    assert.equal((await view3d(page)).grid, false);
    const outside = await ringPoints(page, gear, 1.6 * gear.radius, 24);
    for (const [, , , a] of await sample(page, outside)) assert.equal(a, 0);
    // With the grid on, some of those pixels carry its lines.
    await page.evaluate(() => window.cogsmith.run('set_grid'));
    await frames(page, 2);
    assert.equal((await view3d(page)).grid, true);
    const rows = [];
    const box = await canvasBox(page);
    for (let x = 20; x < box.width - 20; x += 3) rows.push([x, box.height * 0.85]);
    const lit = (await sample(page, rows)).filter(([, , , a]) => a > 0);
    assert.ok(lit.length > 0, 'grid lines under the gear');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a click picks a part, empty space deselects, and a drag orbits the camera', async () => {
  const { context, page, errors } = await openApp();
  try {
    await enter3d(page);
    const box = await canvasBox(page);
    await page.mouse.click(box.x + 8, box.y + box.height - 8);
    assert.equal(await selected(page), null);
    const gear = (await view3d(page)).parts[0];
    const [cx, cy] = await project(page, [gear.x + 0.5 * gear.radius, gear.y, gear.top]);
    await page.mouse.click(box.x + cx, box.y + cy);
    assert.equal(await selected(page), 1);

    const before = await view3d(page);
    const probe = await ringPoints(page, gear, 0.9 * gear.radius, 16);
    const pixelsBefore = await sample(page, probe);
    await page.mouse.move(box.x + 40, box.y + 40);
    await page.mouse.down();
    for (let k = 1; k <= 10; k += 1) await page.mouse.move(box.x + 40 + 12 * k, box.y + 40 + 4 * k);
    await page.mouse.up();
    await frames(page, 40);
    const after = await view3d(page);
    assert.ok(Math.abs(after.camera.yaw - (before.camera.yaw - 0.008 * 120)) < 1e-3, 'yaw follows the drag');
    assert.ok(after.camera.pitch > before.camera.pitch, 'pitch follows the drag');
    assert.notDeepEqual(await sample(page, probe), pixelsBefore, 'the picture moved');
    assert.equal(await selected(page), 1, 'a drag picks nothing');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('selecting an object on another layer shows that layer, fitted', async () => {
  const { context, page, errors } = await openApp();
  try {
    await panelWidget(page, 'gears.add').click();
    const id = await selected(page);
    assert.ok(id > 1);
    await page.evaluate((i) => window.cogsmith.edit(i, 'connection', 'axle'), id);
    await enter3d(page);
    await panelWidget(page, 'list.1').click();
    await frames(page, 2);
    const first = await view3d(page);
    await panelWidget(page, `list.${id}`).click();
    await frames(page, 2);
    const second = await view3d(page);
    assert.notEqual(second.layer, first.layer);
    assert.deepEqual(second.parts.map((p) => p.id), [id]);
    // Fitted at once: the part stands in the middle of the canvas.
    const box = await canvasBox(page);
    const [x, y] = await project(page, [second.parts[0].x, second.parts[0].y, 0]);
    assert.ok(Math.abs(x - box.width / 2) < 0.1 * box.width, `centred across (${x})`);
    assert.ok(Math.abs(y - box.height / 2) < 0.1 * box.height, `centred down (${y})`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a lost rendering context draws again once it is restored', async () => {
  const { context, page, errors } = await openApp();
  try {
    await enter3d(page);
    const gear = (await view3d(page)).parts[0];
    // Inside the root circle, clear of the bore: the turning teeth's gaps
    // never pass under these points.
    const body = await ringPoints(page, gear, 0.45 * gear.radius, 4);
    await page.evaluate(() => {
      const gl = document.getElementById('stage3d').getContext('webgl2');
      window.loseContext = gl.getExtension('WEBGL_lose_context');
      window.loseContext.loseContext();
    });
    await page.waitForFunction(() => window.cogsmith.view3d().lost);
    await page.evaluate(() => window.loseContext.restoreContext());
    await page.waitForFunction(() => !window.cogsmith.view3d().lost);
    await frames(page, 3);
    for (const [, , b, a] of await sample(page, body)) assert.ok(a > 150 && b > 0, 'drawn again');
    assert.deepEqual(errors.filter((e) => !/context/i.test(e)), []);
  } finally {
    await context.close();
  }
});

test('without WebGL 2 the note shows; 2D and the 3D properties still work', async () => {
  const { context, page, errors } = await openApp({}, { beforeLoad: refuseWebGl2 });
  try {
    const stage = () => page.evaluate(() => {
      const note = document.getElementById('stage-note');
      return {
        mode: window.cogsmith.ui().viewMode,
        svg: getComputedStyle(document.getElementById('stage')).display !== 'none',
        canvas: !document.getElementById('stage3d').hidden,
        note: note.hidden ? null : [...note.querySelectorAll('p')].map((p) => p.textContent),
      };
    });
    assert.deepEqual(await stage(), { mode: '2d', svg: true, canvas: false, note: null });
    await tool(page, 'view').locator('button', { hasText: '3D' }).click();
    assert.deepEqual(await stage(), {
      mode: '3d',
      svg: false,
      canvas: false,
      note: ["This browser has no WebGL2, so the 3D preview can't be shown.",
        'The 3D properties on the left still work and are used by the exports.'],
    });
    await panelWidget(page, '3d.1.helix.form').locator('button', { hasText: 'Helical' }).click();
    assert.equal((await page.evaluate(() => window.cogsmith.document().objects['1'].helix)).form, 'helical');
    await page.keyboard.press('Escape');
    assert.deepEqual(await stage(), { mode: '2d', svg: true, canvas: false, note: null });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('screenshots of the 3D view in every theme', async () => {
  const { context, page, errors } = await openApp();
  try {
    mkdirSync(shotDir, { recursive: true });
    await panelWidget(page, 'gears.add').click();
    await page.evaluate(() => window.cogsmith.run('set_lineOfAction'));
    await panelWidget(page, 'list.1').click();
    await enter3d(page);
    await panelWidget(page, '3d.1.helix.form').locator('button', { hasText: 'Helical' }).click();
    for (const theme of ['blueprint', 'light', 'dark']) {
      await page.evaluate((t) => window.cogsmith.run(`theme_${t}`), theme);
      await frames(page, 3);
      await page.screenshot({ path: path.join(shotDir, `view3d-${theme}.png`) });
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
