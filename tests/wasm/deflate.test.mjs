// The DEFLATE script library of the WebAssembly build (web/deflate_entry.js as
// bundled into the module) against node's own zlib: the streams it writes are
// raw DEFLATE, it reads what zlib writes, and its output cap holds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const bundle = path.join(path.dirname(process.env.COGSMITH_WASM_JS ?? ''), 'deflate_pre.js');
const lib = new Function(`${readFileSync(bundle, 'utf8')}; return cogsmithDeflate;`)();

const text = (n) => new TextEncoder().encode('{"objects":{"1":{"type":"gear","N":15}}}'.repeat(n));

test('what it writes is raw DEFLATE that zlib reads back', () => {
  for (const input of [new Uint8Array(0), text(1), text(500)]) {
    const n = lib.deflate(input);
    const packed = lib.take();
    assert.equal(packed.length, n);
    assert.deepEqual(new Uint8Array(zlib.inflateRawSync(packed)), input);
  }
});

test('it reads what zlib writes, up to the cap and no further', () => {
  const input = text(200);
  const packed = zlib.deflateRawSync(input);
  assert.equal(lib.inflate(packed, input.length), input.length);
  assert.deepEqual(lib.take(), input);
  assert.equal(lib.inflate(packed, input.length - 1), -1);
});

test('a stream that expands enormously is stopped at the cap', () => {
  const bomb = zlib.deflateRawSync(Buffer.alloc(64 << 20)); // 64 MiB of zeros in ~64 KiB
  assert.ok(bomb.length < 100_000);
  assert.equal(lib.inflate(bomb, 1 << 20), -1);
});

test('malformed and truncated streams are refused', () => {
  const packed = zlib.deflateRawSync(text(50));
  for (const bad of [new Uint8Array(0), new Uint8Array([0xff, 0xff, 0xff]), packed.subarray(0, packed.length - 3)]) {
    assert.equal(lib.inflate(bad, 1 << 20), -1);
  }
});
