// The side panel's holes, 3D properties and document sections, the tools over
// the stage, the info box and the manual panel, in a real browser.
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

const panelWidget = (page, key) => page.locator(`#panel [data-key="${key}"]`);
const field = (page, key) => page.locator(`#panel [data-key="${key}"] input`);
const tool = (page, key) => page.locator(`#stage-tools [data-key="tools.${key}"]`);
const objectOf = (page, id) => page.evaluate((i) => window.cogsmith.document().objects[String(i)], id);

async function typeInto(page, key, text) {
  const input = field(page, key);
  await input.click();
  await input.fill(text);
  await input.press('Enter');
}

// The info box's rows as {label: value}.
const infoRows = (page) => page.evaluate(() => Object.fromEntries(
  [...document.querySelectorAll('#info-box tr')]
    .filter((tr) => tr.cells.length === 2)
    .map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent])));

test('a hole type change keeps the other fields; screw holes propose a circle and say when they are dropped', async () => {
  const { context, page, errors } = await openApp();
  try {
    await typeInto(page, 'hole.1.hole.d', '12');
    await panelWidget(page, 'hole.1.hole.type').locator('select').selectOption('keyway');
    assert.equal((await objectOf(page, 1)).hole.type, 'keyway');
    assert.equal(await field(page, 'hole.1.hole.d').inputValue(), '12 mm');
    await typeInto(page, 'hole.1.hole.angle', '45');
    await panelWidget(page, 'hole.1.hole.type').locator('select').selectOption('hex');
    const hole = (await objectOf(page, 1)).hole;
    assert.equal(hole.type, 'hex');
    assert.equal(hole.d, 12);
    assert.ok(Math.abs(hole.angle - Math.PI / 4) < 1e-12);
    assert.equal(await field(page, 'hole.1.hole.af').inputValue(), '12 mm');

    await typeInto(page, 'hole.1.screws.count', '6');
    const screws = (await objectOf(page, 1)).screws;
    assert.equal(screws.count, 6);
    assert.ok(screws.r > 0 && screws.d > 0, 'a circle is proposed');
    assert.equal(await panelWidget(page, 'hole.1.screws.dropped').count(), 0);
    await typeInto(page, 'hole.1.screws.r', '11');
    const dropped = panelWidget(page, 'hole.1.screws.dropped');
    assert.match(await dropped.textContent(), /These holes don't fit/);
    assert.ok(await dropped.evaluate((el) => el.classList.contains('marked')), 'a warning remark');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the curve precision is typed in µm; Undo and Redo follow the history', async () => {
  const { context, page, errors } = await openApp();
  try {
    assert.ok(await tool(page, 'undo').isDisabled());
    assert.ok(await tool(page, 'redo').isDisabled());
    await typeInto(page, 'doc.curveTolerance', '0.5');
    assert.equal((await page.evaluate(() => window.cogsmith.document())).settings.curveTolerance, 0.0005);
    assert.ok(await tool(page, 'undo').isEnabled());
    await tool(page, 'undo').click();
    assert.equal((await page.evaluate(() => window.cogsmith.document())).settings.curveTolerance, 0.002);
    assert.ok(await tool(page, 'undo').isDisabled());
    assert.ok(await tool(page, 'redo').isEnabled());
    await tool(page, 'redo').click();
    assert.equal((await page.evaluate(() => window.cogsmith.document())).settings.curveTolerance, 0.0005);
    assert.ok(await tool(page, 'redo').isDisabled());
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the info box lists the selected object; without a selection it asks for one', async () => {
  const { context, page, errors } = await openApp();
  try {
    const box = page.locator('#info-box');
    assert.ok(await box.isHidden());
    await tool(page, 'info').click();
    assert.ok(await box.isVisible());
    assert.ok(await tool(page, 'info').evaluate((el) => el.classList.contains('marked')));
    const gear = await infoRows(page);
    assert.equal(gear['Reference Ø'], '30 mm');
    assert.equal(gear['Tip Ø'], '34 mm');
    assert.match(gear['Béziers per tooth'], /^\d+ \(\d+ total\)$/);
    assert.match(gear['Max fit error'], / µm$/);

    await page.locator('#panel [data-key="list.1"]').click(); // clears the selection
    assert.equal(await box.textContent(), 'Select an object to see its details.');

    await page.locator('#panel [data-key="list.1"]').click();
    await panelWidget(page, 'type.planetary').click();
    const set = await infoRows(page);
    for (const row of ['Sun', 'Carrier', 'Ring', 'Output / input', 'Contact ratio sun–planet',
      'Contact ratio planet–ring']) assert.ok(row in set, row);
    assert.equal(set['Planets equally spaced'], 'yes');

    // Four planets of the default set are not equally spaced: marked as a warning.
    await typeInto(page, 'obj.1.planets', '4');
    const marked = await page.evaluate(() => [...document.querySelectorAll('#info-box tr.warning')]
      .map((tr) => tr.cells[0].textContent));
    assert.ok(marked.includes('Planets equally spaced'), marked.join());
    assert.ok(await page.locator('#info-box .info-warnings li').count() > 0);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the manual panel follows the theme, steps aside in a narrow window and opens on its own', async () => {
  const { context, page, errors } = await openApp();
  try {
    const manual = page.locator('#manual');
    await tool(page, 'info').click();
    await tool(page, 'help').click();
    assert.ok(await manual.isVisible());
    assert.ok(await page.locator('#info-box').isHidden(), 'opening one closes the other');
    const frame = manual.locator('iframe');
    assert.equal(await frame.getAttribute('title'), 'User manual');
    // While the manual loads, its frame's document may have no root yet.
    await page.waitForFunction(() => document.querySelector('#manual iframe')?.contentDocument
      ?.documentElement?.classList.contains('embedded'));
    const rootClass = () => page.evaluate(() => document.querySelector('#manual iframe').contentDocument
      .documentElement.className);
    assert.equal(await rootClass(), 'blueprint embedded');
    await page.evaluate(() => window.cogsmith.run('theme_dark'));
    assert.equal(await rootClass(), 'dark embedded');
    // At the top the frame fades only at the bottom; 16 px down, the top fades by half.
    assert.equal(await frame.getAttribute('data-fade'), '0 56');
    await frame.evaluate((el) => el.contentWindow.scrollTo(0, 16));
    await page.waitForFunction(() => document.querySelector('#manual iframe').dataset.fade === '28 56');

    await page.setViewportSize({ width: 900, height: 800 });
    await page.waitForFunction(() => document.getElementById('manual').hidden);
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.waitForFunction(() => !document.getElementById('manual').hidden);

    const popup = context.waitForEvent('page');
    await manual.locator('.manual-bar a').click();
    const opened = await popup;
    assert.match(opened.url(), /help\.html$/);
    assert.ok(await manual.isHidden(), 'the panel is put away');

    // In a narrow window Help opens the manual on its own at once.
    await page.setViewportSize({ width: 900, height: 800 });
    const second = context.waitForEvent('page');
    await tool(page, 'help').click();
    assert.match((await second).url(), /help\.html$/);
    assert.ok(await manual.isHidden());
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the 3D properties are shown in 3D and edit the document', async () => {
  const { context, page, errors } = await openApp();
  try {
    assert.equal(await panelWidget(page, '3d.1.helix.form').count(), 0, 'hidden in 2D');
    await tool(page, 'view').locator('button', { hasText: '3D' }).click();
    assert.equal(await page.evaluate(() => window.cogsmith.ui().viewMode), '3d');
    assert.equal(await panelWidget(page, 'hole.1.hole.type').count(), 0, 'the holes are set in 2D');
    await panelWidget(page, '3d.1.helix.form').locator('button', { hasText: 'Helical' }).click();
    assert.equal((await objectOf(page, 1)).helix.form, 'helical');
    assert.equal(await field(page, '3d.1.helix.angle').inputValue(), '20 deg');
    await typeInto(page, '3d.1.thickness', '12');
    assert.equal((await objectOf(page, 1)).thickness, 12);
    await tool(page, 'projection').locator('button', { hasText: 'Perspective' }).click();
    assert.equal((await page.evaluate(() => window.cogsmith.document())).settings.projection, 'perspective');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => window.cogsmith.ui().viewMode), '2d');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// What every type shows: its holes with the info box beside them, and its 3D
// properties. The pictures are for looking at.
test('screenshots of the holes, the info box and the 3D section of every type in every theme', async () => {
  const setups = {
    gear: [],
    internal: ['gears.add', 'type.internal'],
    rack: ['gears.add', 'type.rack'],
    planetary: ['type.planetary'],
    chain: ['type.chain'],
    belt: ['type.belt'],
  };
  mkdirSync(shotDir, { recursive: true });
  for (const [type, clicks] of Object.entries(setups)) {
    const { context, page, errors } = await openApp();
    try {
      for (const key of clicks) await panelWidget(page, key).click();
      await tool(page, 'info').click();
      const holes = panelWidget(page, `holes.${await page.evaluate(() => window.cogsmith.document().selectedId)}`);
      if (await holes.count()) await holes.evaluate((el) => el.scrollIntoView({ block: 'start' }));
      for (const theme of ['blueprint', 'light', 'dark']) {
        await page.evaluate((t) => window.cogsmith.run(`theme_${t}`), theme);
        await frames(page, 3);
        await page.screenshot({ path: path.join(shotDir, `sections-${type}-2d-${theme}.png`) });
      }
      await tool(page, 'view').locator('button', { hasText: '3D' }).click();
      await page.evaluate(() => document.querySelector('#panel [data-key$=".heading"]')
        ?.scrollIntoView({ block: 'start' }));
      for (const theme of ['blueprint', 'light', 'dark']) {
        await page.evaluate((t) => window.cogsmith.run(`theme_${t}`), theme);
        await frames(page, 3);
        await page.screenshot({ path: path.join(shotDir, `sections-${type}-3d-${theme}.png`) });
      }
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});
