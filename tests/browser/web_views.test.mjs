// Web views in the page: adding one of what the stage shows, its framing
// recorded once the view settles (and not while locked), each web view's own
// drive speed, Copy, Preview in the viewer, and the preview page saved and
// then opened from the disk, where every web view draws.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { useBrowser, openApp, frames, webDir } from './support.mjs';

useBrowser();

const shotDir = process.env.COGSMITH_SCREENSHOTS || path.join(path.dirname(webDir), 'screenshots');
const downloads = mkdtempSync(path.join(os.tmpdir(), 'cogsmith-webviews-'));

const click = (page, key) => page.locator(`#panel [data-key="${key}"]`).click();
async function typeInto(page, key, text) {
  const input = page.locator(`#panel [data-key="${key}"] input`);
  await input.click();
  await input.fill(text);
  await input.press('Enter');
}
const selectedView = (page) => page.evaluate(() => {
  const doc = window.cogsmith.document();
  const id = window.cogsmith.webViews().selected;
  return (doc.illustrations || []).find((v) => v.id === id) || null;
});

// A drag on the stage from its centre by (dx, dy) pixels.
async function pan(page, dx, dy) {
  const box = await page.locator('#stage').boundingBox();
  const x = box.x + box.width / 2 + 40, y = box.y + box.height / 2 + 60;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx / 2, y + dy / 2, { steps: 3 });
  await page.mouse.move(x + dx, y + dy, { steps: 3 });
  await page.mouse.up();
}

test('a web view frames what the stage shows; a pan is recorded once the view settles, never while locked',
  async () => {
    const { context, page, errors } = await openApp();
    try {
      await click(page, 'webviews.add');
      const added = await selectedView(page);
      assert.equal(added.name, 'view-1');
      assert.ok(await page.locator('.crop-frame').isVisible(), 'the crop box shows');
      assert.ok(await page.evaluate(() => document.body.classList.contains('web-view-mode')));
      await page.screenshot({ path: path.join(shotDir, 'web-view-crop.png') });

      await pan(page, 120, 0);
      await page.waitForFunction((x) => {
        const id = window.cogsmith.webViews().selected;
        const v = window.cogsmith.document().illustrations.find((w) => w.id === id);
        return Math.abs(v.view2d.c[0] - x) > 1;
      }, added.view2d.c[0], { timeout: 5000 });
      const moved = (await selectedView(page)).view2d.c[0];
      assert.ok(moved < added.view2d.c[0], 'dragging right shows what lies to the left');

      // The east handle: the box grows on both sides, two pixels of width per pixel dragged.
      const handle = await page.locator('.crop-e').boundingBox();
      const scale = (await page.evaluate(() => window.cogsmith.webViews().box.w)) / 640;
      await page.mouse.move(handle.x + 7, handle.y + 7);
      await page.mouse.down();
      await page.mouse.move(handle.x + 7 + 30, handle.y + 7, { steps: 3 });
      await page.mouse.up();
      assert.equal((await selectedView(page)).w, Math.round(640 + 60 / scale));

      await page.locator('.crop-lock').click();
      assert.equal((await selectedView(page)).locked, true);
      await pan(page, -200, 0);
      await page.waitForTimeout(800);
      assert.equal((await selectedView(page)).view2d.c[0], moved, 'nothing recorded while locked');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

test('each web view keeps its own drive speed', async () => {
  const { context, page } = await openApp();
  try {
    await click(page, 'webviews.add');
    await click(page, 'webviews.add');
    await click(page, 'webviews.list.1');
    await typeInto(page, 'drive.1.rpm', '15');
    assert.equal((await selectedView(page)).drives[0].rpm, 15);
    await click(page, 'webviews.list.2');
    const rpm = () => page.evaluate(() => window.cogsmith.document().drives[0].rpm);
    assert.equal(await rpm(), 6, 'view-2 keeps its own speed');
    await click(page, 'webviews.list.1');
    assert.equal(await rpm(), 15);
  } finally {
    await context.close();
  }
});

test('Copy puts the snippet on the clipboard; Preview shows the picture in the viewer', async () => {
  const { context, page, errors } = await openApp();
  try {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await click(page, 'webviews.add');
    await click(page, 'embed.copy');
    await page.waitForFunction(() => document.querySelector('#panel [data-key="embed.message"]')
      .textContent.startsWith('Copied'));
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(copied, /^<div class="csview" width="640" height="360" content="1\.[A-Za-z0-9_-]+"><\/div>$/);

    await click(page, 'embed.preview');
    await page.waitForFunction(() => window.CSView
      && window.CSView.status().illustrations.some((i) => i.state === 'ready'), null, { timeout: 15000 });
    assert.ok(await page.locator('#preview').isVisible());
    assert.equal(await page.locator('#preview-title').textContent(), 'view-1');
    await page.screenshot({ path: path.join(shotDir, 'web-view-preview.png') });
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#preview').isVisible(), false);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the preview page, saved and opened from the disk, draws every web view', async () => {
  const { context, page } = await openApp();
  let target;
  try {
    await click(page, 'webviews.add');
    await click(page, 'webviews.list.1'); // let it go: the 3D view is another web view's
    await page.evaluate(() => window.cogsmith.run('view_3d'));
    await click(page, 'webviews.add');
    await click(page, 'embed.page');
    // No website yet: the sheet adds one, then the page is saved.
    await page.locator('#sheet .sheet-name').fill('Example <site>');
    await page.locator('#sheet select').selectOption('dark');
    const [file] = await Promise.all([page.waitForEvent('download'), page.locator('#sheet .modal-ok').click()]);
    assert.equal(file.suggestedFilename(), 'illustrations.html');
    target = path.join(downloads, 'illustrations.html');
    await file.saveAs(target);
  } finally {
    await context.close();
  }
  const viewer = await openApp();
  try {
    const local = await viewer.context.newPage();
    await local.goto(pathToFileURL(target).href);
    await local.waitForFunction(() => window.CSView && window.CSView.status().illustrations.length === 2
      && window.CSView.status().illustrations.every((i) => i.state === 'ready'), null, { timeout: 20000 });
    assert.equal(await local.title(), 'Illustrations \u2014 Example <site>');
    const modes = await local.evaluate(() => window.CSView.status().illustrations.map((i) => i.mode));
    assert.deepEqual(modes, ['2d', '3d']);
    await local.screenshot({ path: path.join(shotDir, 'web-view-page.png'), fullPage: true });
    await frames(local, 2);
  } finally {
    await viewer.context.close();
  }
});
