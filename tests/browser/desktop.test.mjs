// The page inside a desktop host, with a fake host bridge injected before the
// page runs (as the native host injects its own): the start's command order,
// a menu event, the close request, an export's bytes and the link routing.
// The bridge's rules are tested natively; these prove the page carries the
// commands and events across.
//
// Same environment as app.test.mjs: COGSMITH_WEB_DIR, COGSMITH_CHROMIUM.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, useBrowser } from './support.mjs';

useBrowser();

// Records every command; "ask" answers "no", everything else null.
function fakeBridge() {
  const calls = [];
  window.hostCalls = calls;
  window.cogsmithBridge = {
    invoke(name, args, extra = {}) {
      calls.push({
        name,
        args,
        headers: extra.headers ?? null,
        body: extra.body instanceof Uint8Array ? Array.from(extra.body) : null,
      });
      return Promise.resolve(name === 'ask' ? 'no' : null);
    },
  };
}

const callsOf = (page) => page.evaluate(() => window.hostCalls.map((c) => ({ ...c })));
const namesOf = async (page) => (await callsOf(page)).map((c) => c.name);
const lastOf = (calls, name) => calls.filter((c) => c.name === name).at(-1);

async function waitFor(page, predicate, what) {
  for (let i = 0; i < 100; ++i) {
    if (predicate(await callsOf(page))) return;
    await page.waitForTimeout(50);
  }
  assert.fail(`timed out waiting for ${what}: ${(await namesOf(page)).join(', ')}`);
}

test('with a host: the start, a menu event, an export, links and the close request', async () => {
  const { context, page, errors } = await openApp({}, { beforeLoad: fakeBridge });
  try {
    const classes = await page.evaluate(() => [...document.documentElement.classList]);
    assert.ok(classes.includes('app') && classes.includes('os-linux'), classes.join(' '));

    // The start: the session first, ready last, after the menu state and the title.
    await waitFor(page, (calls) => calls.some((c) => c.name === 'frontend_ready'), 'frontend_ready');
    let calls = await callsOf(page);
    const names = calls.map((c) => c.name);
    assert.equal(names[0], 'session_load');
    const ready = names.indexOf('frontend_ready');
    assert.ok(names.indexOf('menu_state') > 0 && names.indexOf('menu_state') < ready, names.join(', '));
    assert.ok(names.indexOf('set_document') > 0 && names.indexOf('set_document') < ready, names.join(', '));
    assert.deepEqual(lastOf(calls, 'set_document').args, { name: 'Untitled', edited: false });
    assert.equal(lastOf(calls, 'menu_state').args.state.unitSystem, 'metric');

    // A menu item: the edit, a new menu state at once, the title after its pause.
    const states = names.filter((n) => n === 'menu_state').length;
    const edited = (await callsOf(page)).length;
    await page.evaluate(() => window.cogsmith.hostEvent('menu', JSON.stringify('units_imperial')));
    await waitFor(page, (c) => lastOf(c, 'set_document').args.edited === true, 'the edited title');
    calls = await callsOf(page);
    assert.equal(calls.filter((c) => c.name === 'menu_state').length, states + 1);
    assert.equal(lastOf(calls, 'menu_state').args.state.unitSystem, 'imperial');
    assert.equal(lastOf(calls, 'menu_state').args.state.canUndo, true);

    // An export goes to the host as bytes with the encoded name, not as a download
    // (named in the imperial units the menu just chose).
    await page.evaluate(() => window.cogsmith.hostEvent('menu', '"export_svg_selected"'));
    await waitFor(page, (c) => c.some((x) => x.name === 'save_export'), 'save_export');
    const exported = lastOf(await callsOf(page), 'save_export');
    assert.deepEqual(exported.args, {});
    assert.equal(exported.headers['x-name'], 'cs_gear%20N15%20P12.7%20PA20.svg');
    const text = Buffer.from(exported.body).toString('utf8');
    assert.ok(text.startsWith('<?xml') && text.includes('<svg ') && text.trimEnd().endsWith('</svg>'),
      text.slice(0, 80));

    // Links that would open a window go to the host.
    await page.evaluate(() => {
      window.open('https://example.com/gears?x=1', '_blank');
      window.open('help.html#start');
      window.open('javascript:void(0)');
    });
    await waitFor(page, (c) => c.some((x) => x.name === 'open_help_window'), 'open_help_window');
    calls = await callsOf(page);
    assert.deepEqual(lastOf(calls, 'open_url').args, { url: 'https://example.com/gears?x=1' });
    assert.equal(calls.filter((c) => c.name === 'open_url').length, 1);
    // A click on a link to another site goes to the host, and the page stays.
    await page.evaluate(() => {
      const link = document.createElement('a');
      link.id = 'away';
      link.href = 'https://example.org/';
      link.textContent = 'away';
      document.body.append(link);
    });
    await page.click('#away');
    await waitFor(page, (c) => lastOf(c, 'open_url').args.url === 'https://example.org/', 'the clicked link');
    assert.equal(await page.evaluate(() => window.cogsmith.ready()), true);

    // The edit's session write, a second after it, is out of the way first.
    await waitFor(page, (c) => c.slice(edited).some((x) => x.name === 'session_save'), 'the scheduled session');

    // Closing with unsaved changes asks; "Don't Save" keeps them in the session, then quits.
    const before = (await callsOf(page)).length;
    await page.evaluate(() => window.cogsmith.hostEvent('close-requested', 'null'));
    await waitFor(page, (c) => c.some((x) => x.name === 'quit_now'), 'quit_now');
    const closing = (await callsOf(page)).slice(before).map((c) => c.name).filter((n) => n !== 'menu_state');
    assert.deepEqual(closing, ['ask', 'session_save', 'quit_now']);
    const ask = lastOf(await callsOf(page), 'ask').args;
    assert.deepEqual(ask, {
      message: 'Do you want to save the changes you made to "Untitled"?',
      detail: "If you don't save them, they will be here again, still unsaved, the next time Cogsmith starts.",
      yes: 'Save',
      no: "Don't Save",
      cancel: 'Cancel',
    });
    const session = JSON.parse(lastOf(await callsOf(page), 'session_save').args.json);
    assert.equal(session.doc.settings.unitSystem, 'imperial');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('without a host the page has no desktop classes and sends nothing', async () => {
  const { context, page, errors } = await openApp();
  try {
    const seen = await page.evaluate(() => ({
      classes: [...document.documentElement.classList],
      bridge: typeof window.cogsmithBridge,
    }));
    assert.ok(!seen.classes.includes('app'));
    assert.equal(seen.bridge, 'undefined');
    // A host event has nowhere to go: the document stays.
    await page.evaluate(() => window.cogsmith.hostEvent('menu', '"units_imperial"'));
    assert.equal((await page.evaluate(() => window.cogsmith.document())).settings.unitSystem, 'metric');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
