#!/usr/bin/env node
// Draws the Orvel logo mark (a ring around a tick, white on the brand red) and writes every icon derived
// from it. The images are committed; run this again only when the mark changes: node scripts/make-icons.mjs
import { deflateSync } from 'node:zlib';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const RED = [0xa0, 0x00, 0x00];

// The mark in unit coordinates: a ring and a tick, both with round ends.
const RING = { cx: 0.5, cy: 0.5, r: 0.33, half: 0.045 };
const TICK = { points: [[0.345, 0.515], [0.455, 0.625], [0.665, 0.39]], half: 0.05 };

function segmentDistance(px, py, [ax, ay], [bx, by]) {
  const dx = bx - ax, dy = by - ay;
  const t = Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)));
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy));
}

function inMark(x, y) {
  if (Math.abs(Math.hypot(x - RING.cx, y - RING.cy) - RING.r) <= RING.half) return true;
  const p = TICK.points;
  for (let i = 0; i + 1 < p.length; i++) if (segmentDistance(x, y, p[i], p[i + 1]) <= TICK.half) return true;
  return false;
}

// Coverage of the mark per pixel, from a regular grid of samples inside each pixel (the anti-aliasing).
function coverage(size) {
  const n = size <= 64 ? 8 : 3;
  const out = new Float64Array(size * size);
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      let hits = 0;
      for (let sy = 0; sy < n; sy++)
        for (let sx = 0; sx < n; sx++) if (inMark((x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size)) hits++;
      out[y * size + x] = hits / (n * n);
    }
  return out;
}

// RGBA rows from the top: white over red (opaque) or white over nothing (transparent).
function rgba(size, opaque) {
  const cov = coverage(size);
  const px = Buffer.alloc(size * size * 4);
  cov.forEach((a, i) => {
    if (opaque) {
      for (let c = 0; c < 3; c++) px[i * 4 + c] = Math.round(RED[c] * (1 - a) + 255 * a);
      px[i * 4 + 3] = 255;
    } else {
      px.fill(255, i * 4, i * 4 + 3);
      px[i * 4 + 3] = Math.round(255 * a);
    }
  });
  return px;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}
function png(size, pixels) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; // bits per channel
  ihdr[9] = 6; // RGBA
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) pixels.copy(raw, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// A 32-bit DIB entry (bottom-up BGRA plus an all-clear AND mask), read by every icon reader.
function dib(size, pixels) {
  const header = Buffer.alloc(40);
  header.writeUInt32LE(40, 0);
  header.writeInt32LE(size, 4);
  header.writeInt32LE(size * 2, 8); // colour rows plus mask rows
  header.writeUInt16LE(1, 12);
  header.writeUInt16LE(32, 14);
  const colour = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      const s = (y * size + x) * 4, d = ((size - 1 - y) * size + x) * 4;
      colour[d] = pixels[s + 2];
      colour[d + 1] = pixels[s + 1];
      colour[d + 2] = pixels[s];
      colour[d + 3] = pixels[s + 3];
    }
  const maskRow = Math.ceil(size / 32) * 4;
  return Buffer.concat([header, colour, Buffer.alloc(maskRow * size)]);
}

function ico(images) {
  const head = Buffer.alloc(6 + 16 * images.length);
  head.writeUInt16LE(1, 2);
  head.writeUInt16LE(images.length, 4);
  let offset = head.length;
  images.forEach(({ size, data }, i) => {
    const e = 6 + 16 * i;
    head[e] = size >= 256 ? 0 : size;
    head[e + 1] = size >= 256 ? 0 : size;
    head.writeUInt16LE(1, e + 4); // planes
    head.writeUInt16LE(32, e + 6); // bits per pixel
    head.writeUInt32LE(data.length, e + 8);
    head.writeUInt32LE(offset, e + 12);
    offset += data.length;
  });
  return Buffer.concat([head, ...images.map((i) => i.data)]);
}

function icns(entries) {
  const parts = entries.map(([type, data]) => {
    const h = Buffer.alloc(8);
    h.write(type, 0, 'ascii');
    h.writeUInt32BE(data.length + 8, 4);
    return Buffer.concat([h, data]);
  });
  const h = Buffer.alloc(8);
  h.write('icns', 0, 'ascii');
  h.writeUInt32BE(8 + parts.reduce((n, p) => n + p.length, 0), 4);
  return Buffer.concat([h, ...parts]);
}

const cache = new Map();
const opaquePng = (size) => {
  if (!cache.has(size)) cache.set(size, png(size, rgba(size, true)));
  return cache.get(size);
};

function write(rel, data) {
  const path = join(root, rel);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, data);
  console.log(`${rel} (${data.length} bytes)`);
}

write('assets/icon.png', opaquePng(1024));
write('assets/icon-transparent.png', png(1024, rgba(1024, false)));
write('public/favicon.ico', ico([16, 32, 48].map((size) => ({ size, data: dib(size, rgba(size, true)) }))));
write('desktop/icons/32x32.png', opaquePng(32));
write('desktop/icons/128x128.png', opaquePng(128));
write('desktop/icons/128x128@2x.png', opaquePng(256));
// The executable's icon group: the 32-pixel image first, since the window icon is decoded from it.
write('desktop/icons/icon.ico', ico([32, 16, 24, 48, 64, 256].map((size) => ({ size, data: opaquePng(size) }))));
write('desktop/icons/icon.icns', icns([
  ['icp4', opaquePng(16)], ['icp5', opaquePng(32)], ['ic07', opaquePng(128)], ['ic08', opaquePng(256)],
  ['ic09', opaquePng(512)], ['ic10', opaquePng(1024)],
]));
