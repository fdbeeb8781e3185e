// The Best export's PNG as the page's band workers make it: each band deflated on its own and
// joined into one file. Checked here by another decoder than the browser's: every chunk's CRC,
// the zlib stream with its Adler-32 (node's inflate checks it), each row's filter, and the
// pixels against the browser's own decoding of the same file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { crc32, inflateSync } from 'node:zlib';
import { openApp, Touch } from '../lib/harness.js';
import { writeTestPhoto } from '../lib/photo.js';
import { useApp, tapObject, chooseFile } from '../lib/suite.js';

const app = useApp();

function readPng(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], 'the PNG signature');
  const chunks = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    assert.equal(bytes.readUInt32BE(at + 8 + length), crc32(bytes.subarray(at + 4, at + 8 + length)) >>> 0,
      `the CRC of the ${type} chunk at ${at}`);
    chunks.push({ type, data });
    at += 12 + length;
  }
  assert.equal(chunks.at(-1).type, 'IEND');
  const ihdr = chunks[0].data;
  const width = ihdr.readUInt32BE(0), height = ihdr.readUInt32BE(4), channels = ihdr[9] === 6 ? 4 : 3;
  const idat = chunks.filter((c) => c.type === 'IDAT');
  const raw = inflateSync(Buffer.concat(idat.map((c) => c.data)));
  const row = width * channels;
  assert.equal(raw.length, (row + 1) * height, 'one filter byte and one row of pixels per row');
  // Undone filters, top row first, RGB(A) kept as it is.
  const pixels = Buffer.alloc(row * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (row + 1)], src = raw.subarray(y * (row + 1) + 1, (y + 1) * (row + 1));
    const out = pixels.subarray(y * row, (y + 1) * row), above = y > 0 ? pixels.subarray((y - 1) * row, y * row) : null;
    for (let i = 0; i < row; i++) {
      const left = i >= channels ? out[i - channels] : 0, up = above ? above[i] : 0;
      if (filter === 0) out[i] = src[i];
      else if (filter === 1) out[i] = (src[i] + left) & 255;
      else if (filter === 2) out[i] = (src[i] + up) & 255;
      else assert.fail(`row ${y} has filter ${filter}`);
    }
  }
  return { width, height, channels, pixels, idatChunks: idat.length };
}

test('a Best export made band by band is one valid PNG with the pixels the browser decodes', async () => {
  const { page, context, problems } = await openApp(app.browser, app.server.url);
  try {
    await page.waitForTimeout(800);
    const touch = await Touch.on(page);
    await chooseFile(page, touch, 'GalleryButton', writeTestPhoto(`${tmpdir()}/studio-e2e-export-${process.pid}.png`, 1500, 2000));
    await page.waitForTimeout(2000);
    await tapObject(page, touch, 'ExportButton', 0);
    await page.waitForFunction(() => {
      try { return FS.readdir('/MyAppGallery').some((n) => n.endsWith('.png')); } catch (e) { return false; }
    }, null, { timeout: 60000, polling: 50 });
    const result = await page.evaluate(async () => {
      const name = FS.readdir('/MyAppGallery').find((n) => n.endsWith('.png'));
      const bytes = FS.readFile('/MyAppGallery/' + name);
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const canvas = document.createElement('canvas');
      canvas.width = bitmap.width; canvas.height = bitmap.height;
      const ctx = canvas.getContext('2d');
      ctx.drawImage(bitmap, 0, 0);
      const rgba = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const rgb = new Uint8Array(bitmap.width * bitmap.height * 3);
      for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) { rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2]; }
      const encode = (window.studioEncodes || []).filter((e) => e.kind === 'png').at(-1);
      return { png: btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join('')),
        decoded: btoa(Array.from(rgb, (b) => String.fromCharCode(b)).join('')), banded: !!(encode && encode.banded),
        bands: encode ? encode.bands : 0, encoder: encode && encode.encoder };
    });
    assert.ok(result.banded, 'the band workers made the file');
    assert.equal(result.encoder, 'module', "the site's band encoder module deflated every band");
    assert.ok(result.bands > 1, `several bands were joined, got ${result.bands}`);
    const png = readPng(Buffer.from(result.png, 'base64'));
    assert.equal(png.channels, 3, 'an RGB file');
    assert.ok(png.width >= 1000 && png.height >= 1300, `the photo's own size class, got ${png.width} x ${png.height}`);
    assert.ok(png.idatChunks >= result.bands, 'a chunk for each band');
    const decoded = Buffer.from(result.decoded, 'base64');
    assert.equal(decoded.length, png.pixels.length);
    const firstDifferent = png.pixels.findIndex((v, i) => v !== decoded[i]);
    assert.equal(firstDifferent, -1, `both decoders agree (first difference at byte ${firstDifferent})`);
    // Not a blank picture: the costume and the photo make many distinct colours.
    const colours = new Set();
    for (let i = 0; i < png.pixels.length && colours.size < 1000; i += 3 * 97)
      colours.add((png.pixels[i] << 16) | (png.pixels[i + 1] << 8) | png.pixels[i + 2]);
    assert.ok(colours.size > 50, `a picture with content, ${colours.size} colours sampled`);
    // The right way up: the backdrop's light grey at the top, the costume's dark suit at the bottom.
    const brightness = (y0, y1) => {
      let sum = 0;
      for (let y = y0; y < y1; y++)
        for (let i = y * png.width * 3; i < (y + 1) * png.width * 3; i++) sum += png.pixels[i];
      return sum / ((y1 - y0) * png.width * 3);
    };
    const tenth = Math.floor(png.height / 10);
    assert.ok(brightness(0, tenth) > brightness(png.height - tenth, png.height) + 40, 'the backdrop on top, the suit below');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
