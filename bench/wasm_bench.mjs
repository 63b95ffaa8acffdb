// Time of a gear outline and of the default throated worm wheel inside the
// WebAssembly build, measured in the module
// itself (no text conversion counted). Usage: node bench/wasm_bench.mjs PATH/cogsmith_core.js
import { readFileSync } from 'node:fs';
import path from 'node:path';

const script = path.resolve(process.argv[2] ?? 'build-wasm/web/cogsmith_core.js');
const { default: factory } = await import(script);
const core = await factory({ wasmBinary: readFileSync(path.join(path.dirname(script), 'cogsmith_core.wasm')) });

console.log('wasm: externalGearOutline, module 2, 20°, tolerance 0.002 mm');
for (const N of [15, 100, 400]) {
  const params = JSON.stringify({ N, m: 2, alpha: 20 * Math.PI / 180, tol: 0.002 });
  core.timeGearOutline(params, N < 100 ? 200 : 20); // warm up
  const iterations = N < 100 ? 2000 : N < 400 ? 200 : 50;
  const runs = [0, 1, 2].map(() => core.timeGearOutline(params, iterations));
  console.log(`  ${String(N).padStart(3)} teeth: ${Math.min(...runs).toFixed(4)} ms (best of 3 x ${iterations})`);
}

console.log('wasm: the default worm pair\'s throated wheel');
const wheel = JSON.stringify({ id: 1, type: 'worm', wheel: 'throated' });
for (const [what, tol] of [['export tolerance 0.002 mm', 0.002], ['3D view tolerance 0.01 mm', 0.01]]) {
  core.timeThroatedWheel(wheel, tol, 1); // warm up
  const runs = [0, 1, 2].map(() => core.timeThroatedWheel(wheel, tol, 2));
  console.log(`  ${what}: ${Math.min(...runs).toFixed(1)} ms (best of 3 x 2)`);
}
