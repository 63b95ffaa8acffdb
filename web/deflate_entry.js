// Raw DEFLATE for the WebAssembly build, bundled by esbuild into a script that
// runs inside the module (--pre-js) as the variable `cogsmithDeflate`.
// Results wait in `out` until the C++ side has made room and copies them.
import { Inflate, deflateSync } from 'fflate';

// Input is fed in small slices, so that a stream that expands enormously is
// stopped before its output is held, however small the stream itself.
const SLICE = 1024;

export let out = null;

export function deflate(input) {
  out = deflateSync(input, { level: 9 });
  return out.length;
}

// The length of the decompressed stream, or -1 when it is malformed,
// truncated, or longer than `cap` bytes.
export function inflate(input, cap) {
  const chunks = [];
  let total = 0;
  let ended = false;
  const stream = new Inflate((chunk, final) => {
    total += chunk.length;
    if (total > cap) throw new Error('too large');
    chunks.push(chunk);
    if (final) ended = true;
  });
  try {
    if (input.length === 0) return -1;
    for (let i = 0; i < input.length; i += SLICE) {
      const end = Math.min(input.length, i + SLICE);
      stream.push(input.subarray(i, end), end === input.length);
    }
  } catch (e) {
    return -1;
  }
  if (!ended) return -1;
  out = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return total;
}

export function take() {
  const result = out;
  out = null;
  return result;
}
