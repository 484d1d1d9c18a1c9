// The CRC-32 of the zip's entries: of a slice's bytes, and of two pieces
// joined from the CRCs of each, so that slices deflated apart give the
// CRC of the whole entry.

// The table of the reflected polynomial 0xEDB88320, one entry a byte.
const table = new Int32Array(256);
for (let n = 0; n < 256; ++n) {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  table[n] = c;
}

// Returns the CRC-32 of `bytes`, going on from `crc`, that of the bytes
// before them (0 for none).
export function crc32(bytes, crc = 0) {
  let c = ~crc;
  for (let i = 0; i < bytes.length; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return ~c >>> 0;
}

// Returns the product of the 32 by 32 matrix over GF(2) `matrix` (its
// columns) and the vector `vector`.
function times(matrix, vector) {
  let sum = 0;
  for (let i = 0; vector !== 0; ++i, vector >>>= 1) {
    if (vector & 1) sum ^= matrix[i];
  }
  return sum >>> 0;
}

// Returns the square of the matrix `matrix`.
function square(matrix) {
  const squared = new Uint32Array(32);
  for (let n = 0; n < 32; ++n) squared[n] = times(matrix, matrix[n]);
  return squared;
}

// Returns the CRC-32 of two pieces one after the other, `first` the CRC
// of the first, `second` that of the second, `length` its bytes: the
// first CRC is carried over the second's length in zero bytes, in
// squarings of the operator of one zero bit, and the second's added.
export function crc32_join(first, second, length) {
  if (length <= 0) return first >>> 0;
  let odd = new Uint32Array(32);  // the operator of one zero bit
  odd[0] = 0xEDB88320;
  for (let n = 1, row = 1; n < 32; ++n, row <<= 1) odd[n] = row;
  let even = square(odd);  // two zero bits
  odd = square(even);      // four
  let crc = first >>> 0;
  // Each round squares the operator (a byte, then two, four, ...) and
  // applies it where the length has that bit.
  for (;;) {
    even = square(odd);
    if (length & 1) crc = times(even, crc);
    length = Math.floor(length / 2);
    if (length === 0) break;
    odd = square(even);
    if (length & 1) crc = times(odd, crc);
    length = Math.floor(length / 2);
    if (length === 0) break;
  }
  return (crc ^ second) >>> 0;
}
