// Share links cross between the builds: a link made in WebAssembly opens in
// the native program and the other way round, with the document unchanged.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const wasmJs = process.env.COGSMITH_WASM_JS;
const cli = process.env.COGSMITH_CLI;
let core;
let file;

before(async () => {
  assert.ok(wasmJs && cli, 'COGSMITH_WASM_JS and COGSMITH_CLI must be set');
  const { default: factory } = await import(wasmJs);
  core = await factory({ wasmBinary: readFileSync(path.join(path.dirname(wasmJs), 'cogsmith_core.wasm')) });
  // A design with several kinds of object and fields this version does not know.
  const edited = execFileSync(cli, ['edit', '-',
    '{"op":"addChild","parent":1,"type":"gear"}',
    '{"op":"addChild","parent":1,"type":"chain"}',
    '{"op":"addChild","parent":2,"type":"internal"}'], { input: execFileSync(cli, ['new']), encoding: 'utf8' });
  const doc = JSON.parse(edited);
  doc.madeBy = { tool: 'a newer Cogsmith', ünicode: 'Zahnrad ⚙' };
  doc.objects['2'].name = 'Idler "B"';
  doc.objects['2'].futureField = [1, 2, { deep: true }];
  file = path.join(mkdtempSync(path.join(tmpdir(), 'cogsmith-links-')), 'design.cs');
  writeFileSync(file, JSON.stringify(doc, null, 1));
});

const native = (args) => execFileSync(cli, args, { encoding: 'utf8' });

test('a link made in WebAssembly opens natively', () => {
  const made = JSON.parse(core.shareLink(readFileSync(file, 'utf8')));
  assert.equal(made.error, undefined, made.error);
  assert.match(made.link, /^https:\/\/[^#]+\/#c3:[A-Za-z0-9_-]+$/);
  assert.equal(native(['open-link', made.link]), native(['convert', file]));
});

test('a link made natively opens in WebAssembly', () => {
  const link = native(['link', file]).trim();
  const opened = JSON.parse(core.openLink(link));
  assert.equal(opened.error, undefined, opened.error);
  assert.equal(opened.text + '\n', native(['convert', file]));
  assert.match(opened.text, /"futureField"/);
});

test('text that is not a link is refused with the message', () => {
  assert.equal(JSON.parse(core.openLink('https://example.org/#nothing-here')).error,
    "That doesn't look like a Cogsmith share link.");
});
