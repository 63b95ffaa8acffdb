// The page's own menu bar in a plain browser: its items and marks, its keys,
// the file commands through the page's file chooser, downloads and question
// box, and the exports as downloads read by real readers. Inside the desktop
// program (a host bridge) there is no such bar. Which items, marks and keys
// there are is tested natively; these prove the page shows and forwards them.
//
// Same environment as app.test.mjs: COGSMITH_WEB_DIR, COGSMITH_CHROMIUM,
// COGSMITH_SCREENSHOTS; COGSMITH_CLI is the command line (default: cli/ next
// to the page's folder).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { openApp, useBrowser, webDir } from './support.mjs';

useBrowser();

const here = path.dirname(fileURLToPath(import.meta.url));
const mixedTrainPath = path.join(here, 'mixed-train.cs');
const shotDir = process.env.COGSMITH_SCREENSHOTS || path.join(path.dirname(webDir), 'screenshots');
const cli = process.env.COGSMITH_CLI || path.join(path.dirname(webDir), 'cli', 'cogsmith-cli');
const downloads = mkdtempSync(path.join(os.tmpdir(), 'cogsmith-menu-'));

const doc = (page) => page.evaluate(() => window.cogsmith.document());
const objectCount = async (page) => Object.keys((await doc(page)).objects).length;
const titles = (page) => page.locator('#menu-bar .menu-title').allTextContents();
const menuItem = (page, id) => page.locator(`#menu-bar .menu-item[data-id="${id}"]`);
const question = (page) => page.locator('#question');

function topMenu(page, label) {
  return page.locator('#menu-bar .menu-title').filter({ hasText: new RegExp(`^${label}$`) });
}

// Opens the menu (and the submenu) and clicks the item.
async function choose(page, menu, id, submenu) {
  await topMenu(page, menu).click();
  if (submenu) await page.locator('#menu-bar .menu-sub-title', { hasText: submenu }).hover();
  await menuItem(page, id).click();
}

// Runs `action` and saves the download it starts.
async function download(page, action) {
  const [file] = await Promise.all([page.waitForEvent('download'), action()]);
  const target = path.join(downloads, file.suggestedFilename());
  await file.saveAs(target);
  return target;
}

async function typeInto(page, key, text) {
  const input = page.locator(`#panel [data-key="${key}"] input`);
  await input.click();
  await input.fill(text);
  await input.press('Enter');
}

async function blurAll(page) {
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
}

test('a plain browser shows the native menu’s items and marks in a bar of its own', async () => {
  const { context, page, errors } = await openApp();
  try {
    assert.ok(await page.locator('#menu-bar').isVisible());
    assert.deepEqual(await titles(page), ['File', 'Edit', 'View', 'Web Views', 'Help']);
    assert.equal(await page.title(), 'Untitled - Cogsmith Pro');

    await topMenu(page, 'File').click();
    assert.equal(await menuItem(page, 'save_as').locator('.menu-keys').textContent(), 'Ctrl+Shift+S');
    assert.equal(await menuItem(page, 'quit').count(), 0);
    assert.ok(await menuItem(page, 'export_stl_selected').isEnabled(), 'the driver is selected');
    await topMenu(page, 'Edit').hover(); // an open bar follows the pointer
    assert.ok(await menuItem(page, 'undo').isDisabled(), 'nothing to undo yet');

    // A check item follows the editor: Grid off hides the grid and loses its mark.
    await topMenu(page, 'View').hover();
    assert.equal(await menuItem(page, 'set_grid').getAttribute('aria-checked'), 'true');
    await menuItem(page, 'set_grid').click();
    assert.ok((await page.evaluate(() => window.cogsmith.rootClass())).includes('hide-grid'));
    await topMenu(page, 'View').click();
    assert.equal(await menuItem(page, 'set_grid').getAttribute('aria-checked'), 'false');
    assert.equal(await menuItem(page, 'set_grid').locator('.menu-check').textContent(), '');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#menu-bar .menu-drop:visible').count(), 0);

    mkdirSync(shotDir, { recursive: true });
    for (const theme of ['blueprint', 'light', 'dark']) {
      await choose(page, 'View', `theme_${theme}`, 'Color Theme');
      await topMenu(page, 'View').click();
      await page.locator('#menu-bar .menu-sub-title', { hasText: 'Color Theme' }).hover();
      assert.equal(await menuItem(page, `theme_${theme}`).getAttribute('aria-checked'), 'true');
      await page.screenshot({ path: path.join(shotDir, `menu-bar-${theme}.png`) });
      await page.keyboard.press('Escape');
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('Delete, then Ctrl+Z brings the object back; Ctrl+Shift+Z and Ctrl+Y redo; a field keeps its own', async () => {
  const { context, page, errors } = await openApp();
  try {
    await page.locator('#panel [data-key="gears.add"]').click();
    assert.equal((await doc(page)).selectedId, 2);
    await blurAll(page);
    await page.keyboard.press('Delete');
    assert.equal(await objectCount(page), 1);
    await page.keyboard.press('Control+z');
    assert.equal(await objectCount(page), 2);
    assert.equal((await doc(page)).objects['2'].type, 'gear');
    await page.keyboard.press('Control+Shift+Z');
    assert.equal(await objectCount(page), 1);
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+y');
    assert.equal(await objectCount(page), 1);

    // In a text field Ctrl+Z is the field's: the document stays as it is.
    await page.keyboard.press('Control+z');
    const input = page.locator('#panel [data-key="obj.2.N"] input');
    await input.click();
    await input.pressSequentially('7');
    await input.press('Control+z');
    assert.equal(await objectCount(page), 2);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a document opened, changed and saved through the menu reads back unchanged; exports download', async () => {
  const { context, page, errors } = await openApp();
  try {
    // A file past the document limit is left unread, and the message names the limit.
    const [large] = await Promise.all([page.waitForEvent('filechooser'), choose(page, 'File', 'open')]);
    await large.setFiles({ name: 'huge.cs', mimeType: 'application/json', buffer: Buffer.alloc(17 * 1024 * 1024, 32) });
    const modal = page.locator('#modal');
    await modal.waitFor({ state: 'visible' });
    assert.equal(await modal.locator('.modal-text').textContent(), 'This file could not be read as a Cogsmith 3 or '
      + 'Cogsmith 2 document. The file is 17 MiB; a document file holds at most 16 MiB.');
    await modal.locator('.modal-ok').click();
    assert.equal(await page.title(), 'Untitled - Cogsmith Pro');

    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), choose(page, 'File', 'open')]);
    await chooser.setFiles(mixedTrainPath);
    await page.waitForFunction(() => document.title === 'mixed-train.cs - Cogsmith Pro');
    const opened = JSON.parse(readFileSync(mixedTrainPath, 'utf8'));
    assert.equal(await objectCount(page), Object.keys(opened.objects).length);

    await typeInto(page, 'obj.2.N', '20');
    await page.waitForFunction(() => document.title === 'mixed-train.cs* - Cogsmith Pro');
    const saved = await download(page, () => choose(page, 'File', 'save'));
    assert.equal(path.basename(saved), 'mixed-train.cs');
    const text = readFileSync(saved, 'utf8');
    assert.equal(JSON.parse(text).objects['2'].N, 20);
    assert.equal(execFileSync(cli, ['normalise', saved], { encoding: 'utf8' }), `${text}\n`);
    assert.equal(await page.title(), 'mixed-train.cs - Cogsmith Pro');
    // Ctrl+S, once the field has let go of the keyboard, saves again.
    await blurAll(page);
    const again = await download(page, () => page.keyboard.press('Control+s'));
    assert.equal(path.basename(again), 'mixed-train.cs');
    assert.equal(JSON.parse(readFileSync(again, 'utf8')).objects['2'].N, 20);

    const dxf = await download(page, () => choose(page, 'File', 'export_dxf_all', 'Export'));
    assert.match(dxf, /\.dxf$/);
    const entities = execFileSync('/usr/bin/python3', ['-c',
      'import ezdxf, sys; print(len(ezdxf.readfile(sys.argv[1]).modelspace()))', dxf], { encoding: 'utf8' });
    assert.ok(Number(entities) > 0, `entities: ${entities}`);

    const stl = await download(page, () => choose(page, 'File', 'export_stl_selected', 'Export'));
    assert.match(stl, /\.stl$/);
    const report = execFileSync('admesh', [stl], { encoding: 'utf8' });
    assert.ok(Number(/Number of facets\s*:\s*(\d+)/.exec(report)?.[1]) > 0, report);
    assert.match(report, /Backwards edges\s*:\s*0\b/);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('New with unsaved changes asks first: Cancel keeps them, Don’t Save lets them go', async () => {
  const { context, page, errors } = await openApp();
  try {
    let downloaded = 0;
    page.on('download', () => { downloaded += 1; });
    await page.locator('#panel [data-key="gears.add"]').click();
    assert.equal(await objectCount(page), 2);
    await choose(page, 'File', 'new');
    assert.ok(await question(page).isVisible());
    assert.equal(await question(page).locator('.modal-title').textContent(),
      'Do you want to save the changes you made to "Untitled"?');
    assert.equal(await question(page).locator('.modal-text').textContent(),
      'Your changes will be lost if you don\'t save them.');
    assert.deepEqual(await question(page).locator('button').allTextContents(), ['Cancel', 'Don\'t Save', 'Save']);

    await question(page).getByRole('button', { name: 'Cancel' }).click();
    assert.ok(await question(page).isHidden());
    assert.equal(await objectCount(page), 2);

    // Escape is Cancel too, and keys meanwhile do not reach the stage (Delete
    // would remove the selected gear).
    await choose(page, 'File', 'new');
    await page.keyboard.press('Delete');
    await page.keyboard.press('Escape');
    assert.ok(await question(page).isHidden());
    assert.equal(await objectCount(page), 2);

    await choose(page, 'File', 'new');
    await question(page).getByRole('button', { name: 'Don\'t Save' }).click();
    assert.ok(await question(page).isHidden());
    assert.equal(await objectCount(page), 1);
    assert.equal(await page.evaluate(() => window.cogsmith.ui().canUndo), false);
    assert.equal(downloaded, 0);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('inside the desktop program the page has no menu bar of its own', async () => {
  const bridge = () => {
    window.cogsmithBridge = { invoke: () => Promise.resolve(null) };
  };
  const { context, page, errors } = await openApp({}, { beforeLoad: bridge });
  try {
    assert.ok(await page.locator('#menu-bar').isHidden());
    assert.equal(await page.locator('#menu-bar .menu-top').count(), 0);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
