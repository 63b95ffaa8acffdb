// Crossed-axis gear pairs in a real browser: "Add New" in the 3D view, the
// type buttons, the module field in imperial units, both members turned by
// the drive at the ratio, the self-locking worm's wheel turned by hand, the
// STL download of the selected pair and its removal.
//
// Same environment as app.test.mjs: COGSMITH_WEB_DIR, COGSMITH_CHROMIUM,
// COGSMITH_SCREENSHOTS.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { frames, openApp, useBrowser, webDir } from './support.mjs';

useBrowser();

const shotDir = process.env.COGSMITH_SCREENSHOTS || path.join(path.dirname(webDir), 'screenshots');
const downloads = mkdtempSync(path.join(os.tmpdir(), 'cogsmith-pairs-'));

const view3d = (page) => page.evaluate(() => window.cogsmith.view3d());
const project = (page, [x, y, z]) => page.evaluate((p) => window.cogsmith.project3d(...p), [x, y, z]);
const doc = (page) => page.evaluate(() => window.cogsmith.document());
const panel = (page, key) => page.locator(`#panel [data-key="${key}"]`);
const pairOf = (d, id) => (d.gears3d || []).find((p) => p.id === id);

async function typeInto(page, key, text) {
  const input = page.locator(`#panel [data-key="${key}"] input`);
  await input.click();
  await input.fill(text);
  await input.press('Enter');
}

// The train stands and the stage shows 3D.
async function enter3d(page) {
  await page.keyboard.press(' ');
  await page.waitForFunction(() => window.cogsmith.state().stopped);
  await page.evaluate(() => window.cogsmith.run('view_3d'));
  await frames(page, 3);
}

async function addPair(page) {
  await panel(page, 'pairs.add').click();
  await page.waitForFunction(() => window.cogsmith.view3d().pair !== null);
  await frames(page, 2);
}

test('Add New adds a bevel pair and selects it; the type buttons make it a worm and a screw pair', async () => {
  const { context, page, errors } = await openApp();
  try {
    await enter3d(page);
    await addPair(page);
    let d = await doc(page);
    assert.equal(d.gears3d.length, 1);
    assert.equal(d.gears3d[0].type, 'bevel');
    assert.equal(d.selected3d, d.gears3d[0].id);
    assert.equal(d.selectedId, null);
    let v = await view3d(page);
    assert.equal(v.pair.type, 'bevel');
    assert.ok(v.triangles > 1000, `both members drawn (${v.triangles} triangles)`);
    mkdirSync(shotDir, { recursive: true });
    await page.screenshot({ path: path.join(shotDir, 'pair-bevel.png') });

    for (const type of ['worm', 'screw']) {
      await panel(page, `pairs.type.${type}`).click();
      await frames(page, 2);
      d = await doc(page);
      assert.equal(d.gears3d.length, 1);
      assert.equal(d.gears3d[0].type, type);
      v = await view3d(page);
      assert.equal(v.pair.type, type);
      await page.screenshot({ path: path.join(shotDir, `pair-${type}.png`) });
    }
    // The type chosen last is the next Add New's.
    await addPair(page);
    d = await doc(page);
    assert.equal(d.gears3d.length, 2);
    assert.equal(d.gears3d[1].type, 'screw');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the module field in imperial units reads and takes a diametral pitch', async () => {
  const { context, page, errors } = await openApp();
  try {
    await enter3d(page);
    await addPair(page);
    const id = (await doc(page)).selected3d;
    const key = `pair.${id}.module`;
    await page.evaluate(() => window.cogsmith.run('units_imperial'));
    await frames(page, 2);
    assert.match(await panel(page, key).locator('label, .panel-label').first().innerText(), /Diametral pitch \(P\):/);
    assert.equal(await panel(page, key).locator('input').inputValue(), '12.7 1/in');
    await typeInto(page, key, '10');
    assert.ok(Math.abs(pairOf(await doc(page), id).module - 2.54) < 1e-12);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the drive turns both members at the ratio', async () => {
  const { context, page, errors } = await openApp();
  try {
    await enter3d(page);
    await addPair(page);
    const before = (await view3d(page)).pair;
    await page.keyboard.press(' ');
    await page.waitForFunction((t) => Math.abs(window.cogsmith.view3d().pair.theta - t) > 0.3, before.theta);
    await page.keyboard.press(' ');
    await page.waitForFunction(() => window.cogsmith.state().stopped);
    const after = (await view3d(page)).pair;
    const turned = [after.angles[0] - before.angles[0], after.angles[1] - before.angles[1]];
    assert.ok(Math.abs(turned[0]) > 0.3);
    assert.ok(Math.abs(turned[1] / turned[0] - after.rates[1] / after.rates[0]) < 1e-9,
      `follower at the ratio: ${turned}`);
    assert.ok(Math.abs(after.rates[1] / after.rates[0]) - 0.5 < 1e-12, 'the default bevel pair is 15:30');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the self-locking worm: its wheel turned by hand leaves the worm standing', async () => {
  const { context, page, errors } = await openApp({ 'cs3.pro.gear3dtype': 'worm' });
  try {
    await enter3d(page);
    await addPair(page);
    const v = await view3d(page);
    assert.equal(v.pair.type, 'worm');
    const wheel = v.pair.markers.find((m) => m.member === 1);
    assert.ok(wheel, 'the wheel has a marker');
    const box = await page.locator('#stage3d').boundingBox();
    const [x, y] = await project(page, wheel.at);
    await page.mouse.move(box.x + x, box.y + y);
    await page.mouse.down();
    for (let k = 1; k <= 12; k += 1) {
      await page.mouse.move(box.x + x + 6 * k, box.y + y + 4 * k);
      await frames(page, 1);
    }
    await page.mouse.up();
    await frames(page, 5);
    const after = (await view3d(page)).pair;
    assert.equal(after.theta, v.pair.theta, 'the worm never moved');
    assert.equal(after.angles[0], v.pair.angles[0]);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the selected pair downloads as STL; Remove takes it away and undo brings it back', async () => {
  const { context, page, errors } = await openApp({ 'cs3.pro.gear3dtype': 'screw' });
  try {
    await enter3d(page);
    await addPair(page);
    const [file] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(() => window.cogsmith.run('export_stl_selected')),
    ]);
    assert.equal(file.suggestedFilename(), 'cs_screwgear N12-24 M2.stl');
    const target = path.join(downloads, file.suggestedFilename());
    await file.saveAs(target);
    const stl = readFileSync(target);
    assert.ok(stl.length > 84 && (stl.length - 84) % 50 === 0, 'a binary STL');
    assert.equal(stl.length, 84 + 50 * stl.readUInt32LE(80));

    await panel(page, 'pairs.remove').click();
    await frames(page, 2);
    let d = await doc(page);
    assert.equal((d.gears3d || []).length, 0);
    assert.equal((await view3d(page)).pair, null);
    await page.evaluate(() => window.cogsmith.run('undo'));
    await frames(page, 2);
    d = await doc(page);
    assert.equal(d.gears3d.length, 1);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
