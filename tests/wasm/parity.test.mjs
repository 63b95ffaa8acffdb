// The core compiled to WebAssembly computes what the native build computes.
// Needs COGSMITH_WASM_JS (the module script) and COGSMITH_CLI (the native
// command line); ctest sets both.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';

const wasmJs = process.env.COGSMITH_WASM_JS;
const cli = process.env.COGSMITH_CLI;
let core;

before(async () => {
  assert.ok(wasmJs && cli, 'COGSMITH_WASM_JS and COGSMITH_CLI must be set');
  const { default: factory } = await import(wasmJs);
  const wasmBinary = readFileSync(path.join(path.dirname(wasmJs), 'cogsmith_core.wasm'));
  core = await factory({ wasmBinary });
});

const native = (args) => execFileSync(cli, args, { encoding: 'utf8' });

function assertSameGear(wasm, nat) {
  assert.equal(wasm.error, undefined, wasm.error);
  for (const key of ['N', 'undercut', 'stats', 'types']) {
    if (key === 'stats') {
      assert.deepEqual({ ...wasm.stats, maxFitError: 0 }, { ...nat.stats, maxFitError: 0 });
      assert.ok(Math.abs(wasm.stats.maxFitError - nat.stats.maxFitError) < 1e-9);
    } else {
      assert.deepEqual(wasm[key], nat[key], key);
    }
  }
  for (const key of ['m', 'alpha', 'x', 'r', 'rb', 'ra', 'rf', 'psi', 'dPsi', 'rStar']) {
    assert.ok(Math.abs(wasm[key] - nat[key]) < 1e-12, `${key}: ${wasm[key]} vs ${nat[key]}`);
  }
  assert.equal(wasm.outline.length, nat.outline.length);
  let worst = 0;
  wasm.outline.forEach((seg, i) => seg.forEach((v, j) => {
    worst = Math.max(worst, Math.abs(v - nat.outline[i][j]));
  }));
  assert.ok(worst <= 1e-9, `largest difference ${worst} mm`);
}

const gears = [
  { N: 15, m: 2, deg: 20 },                      // the default document's gear
  { N: 8, m: 2, deg: 20, x: 0.53 },
  { N: 100, m: 1.5, deg: 25, backlash: 0.1 },
  { N: 6, m: 2, deg: 20, x: -1 },
  { N: 23, m: 3, deg: 34, tol: 0.0005 },
];

for (const g of gears) {
  test(`gear outline N=${g.N} m=${g.m} ${g.deg}° matches the native build`, () => {
    const args = ['gear', '--teeth', `${g.N}`, '--module', `${g.m}`, '--pressure-angle', `${g.deg}`, '--outline'];
    if (g.x !== undefined) args.push('--shift', `${g.x}`);
    if (g.backlash !== undefined) args.push('--backlash', `${g.backlash}`);
    if (g.tol !== undefined) args.push('--tolerance', `${g.tol}`);
    const nat = JSON.parse(native(args));
    const params = { N: g.N, m: g.m, alpha: g.deg * (Math.PI / 180), x: g.x ?? 0, backlash: g.backlash ?? 0 };
    if (g.tol !== undefined) params.tol = g.tol;
    const wasm = JSON.parse(core.gearOutline(JSON.stringify(params)));
    assertSameGear(wasm, nat);
  });
}

test('the default document is written identically', () => {
  assert.equal(core.newDocument() + '\n', native(['new']));
});

test('bad parameters give an error value, not an exception', () => {
  assert.match(JSON.parse(core.gearOutline('[1,2')).error, /JSON/);
});
