// Editing in a real browser: display switches reach the page either as a
// rebuilt scene or as root classes only, and the page's edits go through the
// editor's undo history with its merge rule.
//
// Same environment as app.test.mjs: COGSMITH_WEB_DIR, COGSMITH_CHROMIUM.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { frames, openApp, useBrowser } from './support.mjs';

useBrowser();

test('labels rebuild the object group; guides only change the root classes', async () => {
  const { context, page, errors } = await openApp();
  try {
    // Labels are drawn into the object's own nodes: the group is made anew.
    await page.evaluate(() => {
      window.probe = document.querySelector('#scene .obj[data-id="1"] .body');
    });
    assert.equal(await page.evaluate(() => window.probe?.isConnected), true);
    assert.equal(await page.evaluate(() => window.cogsmith.run('set_labels')), true);
    await frames(page, 2);
    const afterLabels = await page.evaluate(() => ({
      old: window.probe.isConnected,
      fresh: document.querySelectorAll('#scene .obj[data-id="1"] .body').length,
      root: [...document.documentElement.classList],
    }));
    assert.equal(afterLabels.old, false, 'the old body node is detached');
    assert.equal(afterLabels.fresh, 1);
    assert.ok(afterLabels.root.includes('hide-labels'));

    // Guides are hidden by a class on the root: every node stays where it is.
    await page.evaluate(() => {
      window.probe = {
        group: document.querySelector('#scene .obj[data-id="1"]'),
        guides: document.querySelector('#scene .obj[data-id="1"] .guides'),
        guide: document.querySelector('#scene .obj[data-id="1"] .guides > *'),
        body: document.querySelector('#scene .obj[data-id="1"] .body'),
      };
    });
    assert.equal(await page.evaluate(() => window.cogsmith.run('set_guides')), true);
    await frames(page, 2);
    const afterGuides = await page.evaluate(() => ({
      same: Object.values(window.probe).every((node) => node && node.isConnected),
      root: [...document.documentElement.classList],
      shown: getComputedStyle(window.probe.guides).display,
    }));
    assert.equal(afterGuides.same, true, 'the guides switch keeps every node');
    assert.ok(afterGuides.root.includes('hide-guides'));
    assert.equal(afterGuides.shown, 'none', 'the root class hides the guides');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('edits of one field within 1.5 s are one undo step; a pause makes two', async () => {
  const { context, page, errors } = await openApp();
  try {
    const teeth = () => page.evaluate(() => window.cogsmith.document().objects['1'].N);
    assert.equal(await teeth(), 15);
    await page.evaluate(() => {
      window.cogsmith.edit(1, 'N', 20);
      window.cogsmith.edit(1, 'N', 21);
    });
    assert.equal(await teeth(), 21);
    await page.evaluate(() => window.cogsmith.run('undo'));
    assert.equal(await teeth(), 15, 'one step back undoes both');
    await page.evaluate(() => window.cogsmith.run('redo'));
    assert.equal(await teeth(), 21);

    await page.evaluate(() => window.cogsmith.edit(1, 'N', 22));
    await page.waitForTimeout(1600);
    await page.evaluate(() => window.cogsmith.edit(1, 'N', 23));
    await page.evaluate(() => window.cogsmith.run('undo'));
    assert.equal(await teeth(), 22, 'after a pause the second edit is a step of its own');
    await page.evaluate(() => window.cogsmith.run('undo'));
    assert.equal(await teeth(), 21);
    // The scene follows the document.
    const body = await page.evaluate(() => document.querySelector('#scene .obj[data-id="1"] .body').getAttribute('d'));
    await page.evaluate(() => window.cogsmith.run('redo'));
    await frames(page, 1);
    assert.notEqual(
      await page.evaluate(() => document.querySelector('#scene .obj[data-id="1"] .body').getAttribute('d')), body);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a share link copied from the page imports back through the dialog', async () => {
  const { context, page, errors } = await openApp();
  try {
    const teeth = () => page.evaluate(() => window.cogsmith.document().objects['1'].N);
    await page.evaluate(() => window.cogsmith.edit(1, 'N', 41));
    await page.evaluate(() => window.cogsmith.run('share_link'));
    const link = await page.locator('#modal .modal-field').inputValue();
    assert.match(link, /^https:\/\/cogsmith\.app\/#c3:/);
    await page.keyboard.press('Escape');
    await page.evaluate(() => window.cogsmith.run('undo'));
    assert.equal(await teeth(), 15);

    await page.evaluate(() => window.cogsmith.run('import_link'));
    const dialog = page.locator('#import');
    await dialog.waitFor({ state: 'visible' });
    assert.equal(await dialog.locator('.modal-note').isVisible(), false, 'no desktop note in a browser');
    await dialog.locator('textarea').fill('c3:not-a-link');
    await dialog.locator('.import-open').click();
    assert.equal(await dialog.locator('.modal-message').textContent(), "That doesn't look like a Cogsmith share link.");
    assert.equal(await dialog.isVisible(), true);
    assert.equal(await teeth(), 15);

    // Enter opens; the import closes the dialog and is one undo step.
    await dialog.locator('textarea').fill(link);
    await dialog.locator('textarea').press('Enter');
    await dialog.waitFor({ state: 'hidden' });
    assert.equal(await teeth(), 41);
    await page.evaluate(() => window.cogsmith.run('undo'));
    assert.equal(await teeth(), 15);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
