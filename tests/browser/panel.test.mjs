// The side panel in a real browser: typing into its fields, its steppers and
// buttons, and what the page keeps while the editor refreshes the panel.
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

const field = (page, key) => page.locator(`#panel [data-key="${key}"] input`);
const objectOf = (page, id) => page.evaluate((i) => window.cogsmith.document().objects[String(i)], id);

async function typeInto(page, key, text, { shift = false } = {}) {
  const input = field(page, key);
  await input.click();
  await input.fill(text);
  await input.press(shift ? 'Shift+Enter' : 'Enter');
}

test('typed values go through the field rules and show as the editor writes them', async () => {
  const { context, page, errors } = await openApp();
  try {
    await typeInto(page, 'obj.1.backlash', '2*10mm');
    assert.equal((await objectOf(page, 1)).backlash, 5, 'clamped to 5 mm');
    assert.equal(await field(page, 'obj.1.backlash').inputValue(), '5 mm');

    // Shift+Enter of 30 teeth keeps the pitch diameter: the module becomes 1.
    await typeInto(page, 'obj.1.N', '30', { shift: true });
    const gear = await objectOf(page, 1);
    assert.equal(gear.N, 30);
    assert.equal(gear.module, 1);

    // A bad expression changes nothing, restores the field and says why.
    const before = await page.evaluate(() => JSON.stringify(window.cogsmith.document()));
    await typeInto(page, 'obj.1.shift', '2*');
    assert.equal(await page.evaluate(() => JSON.stringify(window.cogsmith.document())), before);
    assert.equal(await field(page, 'obj.1.shift').inputValue(), '0');
    assert.notEqual(await field(page, 'obj.1.shift').getAttribute('title'), '');

    // Imperial: a module-2 gear reads as a diametral pitch of 12.7; 10 typed is module 2.54.
    await typeInto(page, 'obj.1.module', '2');
    await page.evaluate(() => window.cogsmith.run('units_imperial'));
    assert.equal(await field(page, 'obj.1.module').inputValue(), '12.7 1/in');
    await typeInto(page, 'obj.1.module', '10');
    assert.ok(Math.abs((await objectOf(page, 1)).module - 2.54) < 1e-12);
    assert.equal(await field(page, 'obj.1.module').inputValue(), '10 1/in');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the module stepper, angles, the ring refusal, the list and undo', async () => {
  const { context, page, errors } = await openApp();
  try {
    const stepper = (key, sign) => page.locator(`#panel [data-key="${key}"] .panel-stepper`, { hasText: sign });
    await typeInto(page, 'obj.1.module', '0.9');
    const shown = [];
    for (let i = 0; i < 7; i += 1) {
      await stepper('obj.1.module', '+').click();
      shown.push(await field(page, 'obj.1.module').inputValue());
    }
    assert.deepEqual(shown, ['1 mm', '1.2 mm', '1.4 mm', '1.6 mm', '1.8 mm', '2 mm', '3 mm']);
    await stepper('obj.1.module', '–').click();
    await stepper('obj.1.module', '–').click();
    assert.equal(await field(page, 'obj.1.module').inputValue(), '1.8 mm');

    // Add New selects the new gear; its angle typed as 270° shows as −90°.
    await page.locator('#panel [data-key="gears.add"]').click();
    assert.equal(await page.evaluate(() => window.cogsmith.document().selectedId), 2);
    await typeInto(page, 'obj.2.angle', '270');
    assert.equal(await field(page, 'obj.2.angle').inputValue(), '-90 deg');

    // The ring of the default planetary set can't have 20 teeth.
    await page.locator('#panel [data-key="type.planetary"]').click();
    const before = await page.evaluate(() => JSON.stringify(window.cogsmith.document()));
    await typeInto(page, 'obj.2.ringN', '20');
    assert.equal(await page.evaluate(() => JSON.stringify(window.cogsmith.document())), before);
    assert.match(await field(page, 'obj.2.ringN').getAttribute('title'), /sun gear 2 teeth/);

    // Select a row, remove it, undo.
    await page.locator('#panel [data-key="list.1"]').click();
    assert.equal(await page.evaluate(() => window.cogsmith.document().selectedId), 1);
    await page.locator('#panel [data-key="list.2"]').click();
    await page.locator('#panel [data-key="gears.remove"]').click();
    assert.equal(await objectOf(page, 2), undefined);
    await page.evaluate(() => window.cogsmith.run('undo'));
    assert.equal((await objectOf(page, 2)).type, 'planetary');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('dragging a stepper sideways changes the value continuously, as one undo step', async () => {
  const { context, page, errors } = await openApp();
  try {
    const plus = page.locator('#panel [data-key="obj.1.pressureAngle"] .panel-stepper', { hasText: '+' });
    await plus.scrollIntoViewIfNeeded();
    const box = await plus.boundingBox();
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + box.width / 2, y);
    await page.mouse.down();
    // 40 px of the 400 that sweep 14.5°…30°: 21.55°, snapped to 21.5°.
    await page.mouse.move(box.x + box.width / 2 + 20, y, { steps: 4 });
    await page.mouse.move(box.x + box.width / 2 + 40, y, { steps: 4 });
    await page.mouse.up();
    const pa = (await objectOf(page, 1)).pressureAngle * 180 / Math.PI;
    assert.ok(Math.abs(pa - 21.5) < 1e-9, `pressure angle ${pa}`);
    await page.evaluate(() => window.cogsmith.run('undo'));
    assert.ok(Math.abs((await objectOf(page, 1)).pressureAngle * 180 / Math.PI - 20) < 1e-9, 'one undo step');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the keys of a value field, and two quick edits as one undo step', async () => {
  const { context, page, errors } = await openApp();
  try {
    const input = field(page, 'obj.1.N');
    await input.click();
    await input.press('ArrowUp');
    await input.press('Shift+ArrowUp');
    assert.equal((await objectOf(page, 1)).N, 26, '+1, then +10 with Shift');
    assert.equal(await input.inputValue(), '26');
    await input.fill('40');
    await input.press('Escape');
    assert.equal(await input.inputValue(), '26', 'Escape restores the shown value');
    assert.equal((await objectOf(page, 1)).N, 26);

    // Two entries of one field within 1.5 s are one undo step.
    await typeInto(page, 'obj.1.backlash', '0.1');
    await typeInto(page, 'obj.1.backlash', '0.2');
    await page.evaluate(() => window.cogsmith.run('undo'));
    assert.equal((await objectOf(page, 1)).backlash, 0);
    assert.equal((await objectOf(page, 1)).N, 26, 'the teeth were a step of their own');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a text being typed survives the panel refreshing around it', async () => {
  const { context, page } = await openApp();
  try {
    const input = field(page, 'obj.1.shift');
    await input.click();
    await input.fill('0.2');
    // Another field's edit refreshes the panel while this one holds a text.
    await page.evaluate(() => window.cogsmith.edit(1, 'backlash', 0.1));
    await frames(page, 3);
    assert.equal(await input.inputValue(), '0.2');
    assert.equal(await page.evaluate(() => document.activeElement?.closest('[data-key]')?.dataset.key), 'obj.1.shift');
  } finally {
    await context.close();
  }
});

test('the panel of a gear, a rack, a planetary set and a chain set in every theme', async () => {
  // Each type from the default design, through the panel's own buttons.
  const setups = {
    gear: [],
    rack: ['gears.add', 'type.rack'],
    planetary: ['type.planetary'],
    chain: ['type.chain'],
  };
  mkdirSync(shotDir, { recursive: true });
  for (const [type, clicks] of Object.entries(setups)) {
    const { context, page, errors } = await openApp();
    try {
      for (const key of clicks) await page.locator(`#panel [data-key="${key}"]`).click();
      const selected = await page.evaluate(() => {
        const doc = window.cogsmith.document();
        return doc.objects[String(doc.selectedId)].type;
      });
      assert.equal(selected, type);
      // The properties at the top of the panel, where the picture shows them.
      await page.evaluate(() => document.querySelector('#panel .panel-heading[data-key$=".properties"]')
        ?.scrollIntoView({ block: 'start' }));
      for (const theme of ['blueprint', 'light', 'dark']) {
        await page.evaluate((t) => window.cogsmith.run(`theme_${t}`), theme);
        await frames(page, 3);
        await page.screenshot({ path: path.join(shotDir, `panel-${type}-${theme}.png`) });
      }
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});
