// What the browser tests share: the built page (make web) served on a free
// loopback port, Debian's chromium driven by playwright-core, and a fresh
// profile with the page loaded and shown. A missing browser or build fails
// the run: it never passes by skipping.
//
// COGSMITH_WEB_DIR: the built page (default build/web); COGSMITH_CHROMIUM:
// the browser (default /usr/bin/chromium).
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serveFolder } from '../../scripts/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');
export const webDir = process.env.COGSMITH_WEB_DIR || path.join(repo, 'build', 'web');
export const browserPath = process.env.COGSMITH_CHROMIUM || '/usr/bin/chromium';

export const BROWSER_ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--enable-unsafe-swiftshader'];

let server;
let baseUrl;
let browser;

// Registers the server and browser with the calling test file's hooks.
export function useBrowser() {
  before(async () => {
    assert.ok(existsSync(browserPath), `no browser at ${browserPath} (scripts/install-deps installs chromium)`);
    for (const file of ['index.html', 'app.css', 'platform.js', 'cogsmith_app.js', 'cogsmith_app.wasm']) {
      assert.ok(existsSync(path.join(webDir, file)), `${file} missing in ${webDir} (make web builds it)`);
    }
    ({ server, url: baseUrl } = await serveFolder(webDir, 0));
    // Scroll bars that take room, as on most desktops (headless hides them).
    browser = await chromium.launch({ executablePath: browserPath, args: BROWSER_ARGS,
      ignoreDefaultArgs: ['--hide-scrollbars'] });
  });
  after(async () => {
    await browser?.close();
    server?.close();
  });
}

export async function waitShown(page) {
  await page.waitForFunction(() => window.cogsmith && window.cogsmith.ready()
    && !document.getElementById('app').classList.contains('loading'), null, { timeout: 15000 });
}

// A fresh profile (so fresh local storage) with the page loaded and shown.
// `stored` is written into local storage before the page's scripts run;
// `beforeLoad` (a function, with `arg`) runs in the page before its own
// scripts on every load (a fake host bridge, for instance).
export async function openApp(stored = {}, { beforeLoad, arg } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  if (beforeLoad) await context.addInitScript(beforeLoad, arg);
  if (Object.keys(stored).length) {
    await context.addInitScript((entries) => {
      if (sessionStorage.getItem('seeded')) return; // only before the first load
      sessionStorage.setItem('seeded', '1');
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, stored);
  }
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  await page.goto(baseUrl);
  await waitShown(page);
  return { context, page, errors };
}

// Waits for n display refreshes.
export const frames = (page, n) => page.evaluate((count) => new Promise((resolve) => {
  const step = (k) => (k ? requestAnimationFrame(() => step(k - 1)) : resolve());
  step(count);
}), n);
