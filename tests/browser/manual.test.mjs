// The user manual (help.html with its figures in help/) as the application
// shows it: on its own, as in the manual window, and inside the manual panel
// beside the stage in each colour theme. Every figure loads from the built
// page, nothing is fetched from anywhere else and nothing fails, every link
// inside the manual leads somewhere, the theme's colours apply, and the
// panel's narrow column never needs a sideways scroll.
//
// Screenshots for a look by eye: manual-plain.png and manual-{light,
// blueprint,dark}.png in COGSMITH_SCREENSHOTS (default: screenshots/ beside
// the web folder).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { openApp, useBrowser, webDir } from './support.mjs';

useBrowser();

const shotDir = process.env.COGSMITH_SCREENSHOTS || path.join(path.dirname(webDir), 'screenshots');

// The page background of each look, as help.css gives it.
const BACKGROUND = {
  plain: 'rgb(247, 248, 250)',
  light: 'rgb(247, 248, 250)',
  blueprint: 'rgb(16, 38, 63)',
  dark: 'rgb(27, 29, 33)',
};

// What goes wrong with the page's requests from now on: a request that
// failed, an answer of 400 or more, a request to anywhere but `origin`.
function watchRequests(page, origin) {
  const problems = [];
  page.on('requestfailed', (r) => problems.push(`failed: ${r.url()} (${r.failure()?.errorText})`));
  page.on('response', (r) => {
    if (r.status() >= 400) problems.push(`${r.status()}: ${r.url()}`);
  });
  page.on('request', (r) => {
    const url = r.url();
    if (!url.startsWith(origin) && !url.startsWith('data:') && !url.startsWith('blob:')) {
      problems.push(`elsewhere: ${url}`);
    }
  });
  return problems;
}

// Waits for every image of the frame to finish, loaded or not.
const imagesSettled = (frame) => frame.waitForFunction(
  () => [...document.images].every((img) => img.complete), null, { timeout: 15000 });

// What the manual in `frame` shows, as the checks below need it.
const inspect = (frame) => frame.evaluate(() => {
  const root = document.documentElement;
  return {
    rootClass: root.className,
    background: getComputedStyle(root).backgroundColor,
    overflow: root.scrollWidth - root.clientWidth,
    scripts: document.scripts.length,
    figures: [...document.querySelectorAll('figure img')].map((img) => ({
      src: img.getAttribute('src'),
      alt: (img.getAttribute('alt') || '').trim(),
      width: img.naturalWidth,
      caption: (img.closest('figure').querySelector('figcaption')?.textContent || '').trim(),
    })),
    images: [...document.images].map((img) => ({ src: img.getAttribute('src'), width: img.naturalWidth })),
    links: [...document.querySelectorAll('a[href]')].map((a) => a.getAttribute('href')),
    ids: [...document.querySelectorAll('[id]')].map((el) => el.id),
    sections: [...document.querySelectorAll('main > section')].map((s) => s.id),
  };
});

// The checks every look of the manual passes.
function checkManual(seen, look) {
  assert.equal(seen.scripts, 0, 'the manual runs no script');
  assert.equal(seen.background, BACKGROUND[look], `${look}: the page background`);

  assert.ok(seen.figures.length > 0, 'the manual has figures');
  for (const f of seen.figures) {
    assert.match(f.src, /^help\/[\w-]+\.(png|svg)$/, `figure ${f.src} lies in help/`);
    assert.ok(existsSync(path.join(webDir, f.src)), `${f.src} is missing in ${webDir} (make figures, make web)`);
    assert.ok(f.alt.length > 20, `${f.src} has an alt text that describes it`);
    assert.ok(f.caption.length > 0, `${f.src} has a caption`);
  }
  for (const img of seen.images) assert.ok(img.width > 0, `${look}: ${img.src} did not load`);

  const ids = new Set(seen.ids);
  assert.equal(ids.size, seen.ids.length, 'no id is used twice');
  for (const href of seen.links) {
    if (href.startsWith('#')) {
      assert.ok(ids.has(href.slice(1)), `the link ${href} leads nowhere`);
    } else {
      assert.doesNotMatch(href, /^[a-z]+:/i, `the link ${href} leaves the manual`);
      assert.ok(existsSync(path.join(webDir, href.split('#')[0])), `the link ${href} names no file`);
    }
  }
  // Every section can be reached from the contents.
  for (const id of seen.sections) assert.ok(seen.links.includes(`#${id}`), `section #${id} is not in the contents`);
}

test('the manual on its own: figures, links and nothing from elsewhere', async () => {
  const { context, page, errors } = await openApp();
  try {
    const origin = new URL(page.url()).origin;
    const manual = await context.newPage();
    const problems = watchRequests(manual, origin);
    manual.on('pageerror', (e) => errors.push(e.message));
    manual.on('console', (m) => {
      if (m.type() === 'error') errors.push(m.text());
    });
    await manual.goto(new URL('help.html', page.url()).href);
    await imagesSettled(manual);
    const seen = await inspect(manual);
    assert.equal(seen.rootClass, '', 'no theme class on its own');
    checkManual(seen, 'plain');
    assert.ok(seen.overflow <= 0, `the page scrolls sideways by ${seen.overflow} px`);

    mkdirSync(shotDir, { recursive: true });
    await manual.evaluate(() => document.getElementById('start').scrollIntoView());
    await manual.screenshot({ path: path.join(shotDir, 'manual-plain.png') });
    assert.deepEqual(problems, []);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the manual beside the stage follows each colour theme and fits its column', async () => {
  const { context, page, errors } = await openApp();
  try {
    const problems = watchRequests(page, new URL(page.url()).origin);
    page.on('console', (m) => {
      if (m.type() === 'error') errors.push(m.text());
    });
    await page.evaluate(() => window.cogsmith.run('help'));
    const holder = page.locator('#manual');
    await holder.waitFor({ state: 'visible' });
    const frame = await (await page.waitForSelector('#manual iframe')).contentFrame();
    await frame.waitForLoadState('load');
    await imagesSettled(frame);
    mkdirSync(shotDir, { recursive: true });

    for (const theme of ['light', 'blueprint', 'dark']) {
      await page.evaluate((t) => window.cogsmith.run(`theme_${t}`), theme);
      await frame.waitForFunction((t) => document.documentElement.className === `${t} embedded`, theme);
      const seen = await inspect(frame);
      checkManual(seen, theme);
      assert.ok(seen.overflow <= 0, `${theme}: the manual scrolls sideways by ${seen.overflow} px in the panel`);
      await frame.evaluate(() => document.getElementById('connection').scrollIntoView());
      await holder.screenshot({ path: path.join(shotDir, `manual-${theme}.png`) });
    }
    assert.deepEqual(problems, []);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
