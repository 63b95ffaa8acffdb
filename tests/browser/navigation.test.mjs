// Navigating the stage in a real browser: the page forwards pointer and wheel
// events to the editor, which fits, zooms, pans, selects and turns by hand.
// The rules themselves are tested natively; these prove the forwarding.
//
// Same environment as app.test.mjs: COGSMITH_WEB_DIR, COGSMITH_CHROMIUM.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { frames, openApp, useBrowser } from './support.mjs';

// The default gear's tip circle (radius 17) fitted with the 1.12 margin.
const FIT_SIDE = 34 * 1.12;

useBrowser();

// The svg's view box, its canvas rectangle in the page, and mm per pixel.
const stageOf = (page) => page.evaluate(() => {
  const svg = document.getElementById('stage');
  const [x, y, w, h] = svg.getAttribute('viewBox').split(' ').map(Number);
  const r = svg.getBoundingClientRect();
  return { x, y, w, h, left: r.left, top: r.top, width: r.width, height: r.height };
});

// A canvas position (pixels) to the world (mm, y up), as the view box shows it.
function worldAt(s, X, Y) {
  const px = Math.max(s.w / s.width, s.h / s.height);
  const cx = s.x + s.w / 2;
  const cy = s.y + s.h / 2;
  return { x: cx + (X - s.width / 2) * px, y: -(cy + (Y - s.height / 2) * px) };
}

// A world point to page coordinates.
function pageAt(s, world) {
  const px = Math.max(s.w / s.width, s.h / s.height);
  return {
    x: s.left + s.width / 2 + (world.x - (s.x + s.w / 2)) / px,
    y: s.top + s.height / 2 + (-world.y - (s.y + s.h / 2)) / px,
  };
}

const markerCentre = (page) => page.evaluate(() => {
  const r = document.querySelector('.obj[data-id="1"] .firstmarker').getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
});

// Drags from `from` round the gear centre by `turn` radians, in small steps.
async function dragRound(page, s, from, turn) {
  const centre = pageAt(s, { x: 0, y: 0 });
  const r = Math.hypot(from.x - centre.x, from.y - centre.y);
  const a0 = Math.atan2(from.y - centre.y, from.x - centre.x);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= 10; ++i) {
    const a = a0 + (turn * i) / 10;
    await page.mouse.move(centre.x + r * Math.cos(a), centre.y + r * Math.sin(a));
    await frames(page, 1);
  }
  await frames(page, 10);
  await page.mouse.up();
}

test('on load the default gear fills the view box with the margin', async () => {
  const { context, page, errors } = await openApp();
  try {
    const s = await stageOf(page);
    assert.ok(Math.abs(s.x + FIT_SIDE / 2) < 1e-9 && Math.abs(s.y + FIT_SIDE / 2) < 1e-9, `x, y ${s.x} ${s.y}`);
    assert.ok(Math.abs(s.w - FIT_SIDE) < 1e-9 && Math.abs(s.h - FIT_SIDE) < 1e-9, `w, h ${s.w} ${s.h}`);
    const view = await page.evaluate(() => window.cogsmith.view());
    assert.ok(Math.abs(view.px - FIT_SIDE / Math.min(s.width, s.height)) < 1e-9, `px ${view.px}`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a wheel step keeps the world point under the pointer', async () => {
  const { context, page, errors } = await openApp();
  try {
    const s0 = await stageOf(page);
    // Whole pixels: a wheel event's client position has no fraction.
    const X = Math.round(s0.width * 0.7);
    const Y = Math.round(s0.height * 0.3);
    const before = worldAt(s0, X, Y);
    await page.mouse.move(s0.left + X, s0.top + Y);
    await page.mouse.wheel(0, 120);
    await frames(page, 2);
    const s1 = await stageOf(page);
    assert.ok(s1.w > s0.w * 1.05, `zoomed out: ${s0.w} → ${s1.w}`);
    const after = worldAt(s1, X, Y);
    assert.ok(Math.abs(after.x - before.x) < 1e-6 && Math.abs(after.y - before.y) < 1e-6,
      `world point ${JSON.stringify(before)} → ${JSON.stringify(after)}`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a click on the gear selects it, a click on empty stage deselects', async () => {
  const { context, page, errors } = await openApp();
  try {
    const s = await stageOf(page);
    const selected = () => page.evaluate(() => document.querySelector('.obj[data-id="1"]').classList.contains('selected'));
    // Inside the root circle, off the centre: solid body.
    const onGear = pageAt(s, { x: 0, y: 9 });
    // The default document starts with the gear selected: let it go first
    // (a corner of the stage below the tools row).
    const empty = { x: s.left + 10, y: s.top + 60 };
    await page.mouse.click(empty.x, empty.y);
    await frames(page, 2);
    assert.equal((await page.evaluate(() => window.cogsmith.state())).selectedId, null);
    await page.mouse.click(onGear.x, onGear.y);
    await frames(page, 2);
    assert.equal((await page.evaluate(() => window.cogsmith.state())).selectedId, 1);
    assert.equal(await selected(), true);
    await page.mouse.click(empty.x, empty.y);
    await frames(page, 2);
    assert.equal((await page.evaluate(() => window.cogsmith.state())).selectedId, null);
    assert.equal(await selected(), false);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('dragging the first-tooth marker turns a stopped train and pans a running one', async () => {
  const { context, page, errors } = await openApp();
  try {
    // Running: the drag pans, the view box moves.
    const s0 = await stageOf(page);
    await dragRound(page, s0, await markerCentre(page), 0.6);
    const s1 = await stageOf(page);
    assert.ok(Math.abs(s1.x - s0.x) + Math.abs(s1.y - s0.y) > 1, `the view moved: ${s0.x},${s0.y} → ${s1.x},${s1.y}`);
    assert.ok(Math.abs(s1.w - s0.w) < 1e-9, 'no zoom');

    // Stopped: the same drag turns drive 1 and the view stays.
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.cogsmith.state().stopped, null, { timeout: 15000 });
    const theta0 = (await page.evaluate(() => window.cogsmith.state())).thetas[0];
    const s2 = await stageOf(page);
    await dragRound(page, s2, await markerCentre(page), 0.6);
    const s3 = await stageOf(page);
    const theta1 = (await page.evaluate(() => window.cogsmith.state())).thetas[0];
    assert.ok(Math.abs(theta1 - theta0) > 0.3, `drive 1 turned: ${theta0} → ${theta1}`);
    assert.equal(s3.x, s2.x);
    assert.equal(s3.y, s2.y);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
