// The application in a real browser: the built page (make web) served on a
// free loopback port and driven by Debian's chromium. These tests prove that
// the page's script layer applies what the editor sends and forwards what the
// page sees; the editor's own rules are tested natively.
//
// COGSMITH_WEB_DIR: the built page (default build/web); COGSMITH_CHROMIUM: the
// browser (default /usr/bin/chromium); COGSMITH_SCREENSHOTS: where the theme
// screenshots go (default: screenshots/ beside the web folder). A missing
// browser or build fails the run: it never passes by skipping.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { frames, openApp, useBrowser, waitShown, webDir } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const shotDir = process.env.COGSMITH_SCREENSHOTS || path.join(path.dirname(webDir), 'screenshots');
const mixedTrain = readFileSync(path.join(here, 'mixed-train.cs'), 'utf8');

// Stage backgrounds (--screen) of the three themes, as computed colours.
const SCREEN = { light: 'rgb(248, 248, 248)', blueprint: 'rgb(0, 113, 184)', dark: 'rgb(28, 28, 28)' };

useBrowser();

const spinOf = (page, id) => page.evaluate(
  (i) => document.querySelector(`.obj[data-id="${i}"] .spin`)?.getAttribute('transform') ?? null, id);

test('the default document draws one object group with its body and guides, in blueprint', async () => {
  const { context, page, errors } = await openApp();
  try {
    const scene = await page.evaluate(() => {
      const groups = [...document.querySelectorAll('#scene .obj')];
      const g = groups[0];
      return {
        ids: groups.map((el) => el.getAttribute('data-id')),
        body: g?.querySelector('.body')?.getAttribute('d') ?? '',
        guides: [...(g?.querySelectorAll('.guides > *') ?? [])].map((el) => el.getAttribute('class')),
        rootClasses: [...document.documentElement.classList],
        editorClass: window.cogsmith.rootClass(),
        stored: localStorage.getItem('cs3.viewclass'),
        viewBox: document.getElementById('stage').getAttribute('viewBox'),
      };
    });
    assert.deepEqual(scene.ids, ['1']);
    assert.match(scene.body, /^M[-\d.]+ [-\d.]+C/, 'the body is a path of cubic segments');
    assert.deepEqual([...scene.guides].sort(), ['base', 'ref', 'root', 'tip']);
    assert.equal(scene.editorClass.split(' ')[0], 'blueprint');
    for (const c of scene.editorClass.split(' ')) assert.ok(scene.rootClasses.includes(c), `root lacks ${c}`);
    assert.equal(scene.stored, scene.editorClass);
    // The gear is fitted into the stage: its tip circle (r 17) lies inside the view box.
    const [x, y, w, h] = scene.viewBox.split(' ').map(Number);
    assert.ok(x < -17 && y < -17 && x + w > 17 && y + h > 17, `view box ${scene.viewBox}`);

    // The SCALE readout and the hint are painted along the stage's bottom edge.
    const readouts = await page.evaluate(() => {
      const stage = document.getElementById('stage').getBoundingClientRect();
      return ['scale', 'hint'].map((which) => {
        const el = document.querySelector(`#stage path.readout.${which}`);
        const box = el.getBoundingClientRect();
        const style = getComputedStyle(el);
        return {
          which, stroke: style.stroke, fill: style.fill, opacity: Number(style.opacity),
          inside: box.width > 20 && box.left >= stage.left && box.right <= stage.right &&
            box.top >= stage.top + stage.height / 2 && box.bottom <= stage.bottom,
        };
      });
    });
    for (const r of readouts) {
      assert.equal(r.inside, true, `${r.which} readout is not on the stage's bottom line`);
      assert.notEqual(r.stroke, 'none', `${r.which} readout has no stroke`);
      assert.equal(r.fill, 'none', `${r.which} readout is filled`);
    }
    assert.deepEqual(readouts.map((r) => r.opacity), [0.75, 0.45]);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the gear turns frame by frame; Space stops it, but not when typed into a text field', async () => {
  const { context, page, errors } = await openApp();
  try {
    const a = await spinOf(page, 1);
    await frames(page, 3);
    const b = await spinOf(page, 1);
    assert.ok(a && b && a !== b, 'the transform changes between frames');

    // Space typed into a text field types a space and leaves the clock alone.
    await page.evaluate(() => {
      const input = document.createElement('input');
      input.id = 'probe';
      document.body.append(input);
    });
    await page.focus('#probe');
    await page.keyboard.press('Space');
    assert.equal(await page.inputValue('#probe'), ' ');
    await page.waitForTimeout(1000);
    const c = await spinOf(page, 1);
    await frames(page, 3);
    assert.notEqual(await spinOf(page, 1), c, 'still turning after Space in a text field');

    // Space on the stage starts the run-down; the easing takes about 2.4 s of
    // frames, after which the gear stands still (a busy machine may need longer).
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('Space');
    await page.waitForTimeout(2500);
    let stopped = false;
    for (let tries = 0; tries < 20 && !stopped; ++tries) {
      const d = await spinOf(page, 1);
      await page.waitForTimeout(300);
      stopped = (await spinOf(page, 1)) === d;
    }
    assert.ok(stopped, 'the gear stops after Space');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the document survives a reload through local storage', async () => {
  const { context, page, errors } = await openApp();
  try {
    assert.equal((await page.evaluate(() => window.cogsmith.document())).settings.unitSystem, 'metric');
    assert.equal(await page.evaluate(() => window.cogsmith.run('units_imperial')), true);
    await page.reload();
    await waitShown(page);
    const doc = await page.evaluate(() => window.cogsmith.document());
    assert.equal(doc.settings.unitSystem, 'imperial');
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('cs3.document'))).settings.unitSystem,
      'imperial');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('each theme sets the root class and the stage background; a mixed train is shot in each', async () => {
  const { context, page, errors } = await openApp({ 'cs3.document': mixedTrain });
  try {
    mkdirSync(shotDir, { recursive: true });
    const ids = await page.evaluate(() => [...document.querySelectorAll('#scene .obj')]
      .map((el) => Number(el.getAttribute('data-id'))).sort((p, q) => p - q));
    assert.deepEqual(ids, [1, 2, 3, 4, 5, 6, 7, 8]);
    for (const theme of ['light', 'dark', 'blueprint']) {
      assert.equal(await page.evaluate((id) => window.cogsmith.run(id), `theme_${theme}`), true);
      await frames(page, 2);
      const seen = await page.evaluate(() => ({
        classes: [...document.documentElement.classList],
        background: getComputedStyle(document.getElementById('stage')).backgroundColor,
        stored: localStorage.getItem('cs3.viewclass'),
      }));
      for (const other of Object.keys(SCREEN)) {
        assert.equal(seen.classes.includes(other), other === theme, `${theme}: class ${other}`);
      }
      assert.equal(seen.background, SCREEN[theme], `${theme}: --screen`);
      assert.equal(seen.stored.split(' ')[0], theme);
      await page.screenshot({ path: path.join(shotDir, `mixed-train-${theme}.png`) });
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('where scroll bars take room, the root says so and a scrolled element is marked for a second', async () => {
  const { context, page, errors } = await openApp();
  try {
    const classic = await page.evaluate(() => {
      const probe = document.createElement('div');
      probe.style.cssText = 'position:absolute;width:100px;height:100px;overflow:scroll';
      document.body.append(probe);
      const takesRoom = probe.offsetWidth - probe.clientWidth > 0;
      probe.remove();
      return { takesRoom, marked: document.documentElement.classList.contains('classic-scrollbars') };
    });
    assert.equal(classic.takesRoom, true, 'the test browser shows scroll bars that take room');
    assert.equal(classic.marked, true);
    {
      await page.evaluate(() => {
        const box = document.createElement('div');
        box.id = 'scroller';
        box.style.cssText = 'position:absolute;width:100px;height:100px;overflow:auto';
        box.innerHTML = '<div style="height:1000px"></div>';
        document.body.append(box);
        box.scrollTop = 300;
      });
      await page.waitForFunction(() => document.getElementById('scroller').classList.contains('scrolling'));
      await page.waitForTimeout(1300);
      assert.equal(await page.evaluate(() => document.getElementById('scroller').classList.contains('scrolling')), false);
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
