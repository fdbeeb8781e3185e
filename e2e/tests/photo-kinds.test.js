// Every kind of photo file a person may pick, through the browser's file input: each opens
// upright in its own colours and shape (huge ones scaled to fit), or says "Failed to load image"
// and leaves the editor as it was. The files in tests/scenarios/photos/kinds (made by
// make_kinds.py) show one upright picture: a red band along the top, a blue band down the left
// under it, green elsewhere; the huge ones are written here.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { copyFileSync, readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { openApp, canvasShot, frames, Touch } from '../lib/harness.js';
import { encodePng } from '../lib/png.js';
import { useApp, locate, chooseFile } from '../lib/suite.js';

const app = useApp();
const kinds = fileURLToPath(new URL('../../tests/scenarios/photos/kinds/', import.meta.url));
const red = [230, 40, 40], blue = [40, 40, 230], green = [40, 210, 60];
const grey = ([r, g, b]) => { const l = Math.round(0.299 * r + 0.587 * g + 0.114 * b); return [l, l, l]; };

const journal = (page, kind) =>
  page.evaluate((k) => (window.studioJournal || []).filter((r) => r.kind === k).map((r) => r.fields), kind);
const loads = async (page) => (await journal(page, 'gallery')).filter((r) => r.op === 'load');
const toasts = async (page) => (await journal(page, 'toast')).map((t) => t.text);

// Picks the file with the button and waits until the app has loaded (or failed to load) it.
async function pick(page, touch, button, file) {
  const before = (await loads(page)).length;
  await chooseFile(page, touch, button, file);
  for (let i = 0; i < 150 && (await loads(page)).length === before; i++) await page.waitForTimeout(100);
  await frames(page, 3);
  const all = await loads(page);
  assert.equal(all.length, before + 1, `${file} was loaded or refused`);
  return all[all.length - 1];
}

// The band picture's colours where they show above the costume (fx across, fy down the photo as
// drawn): the top band, the left band, the middle and the right, which a mirror would paint blue.
const samples = [[0.5, 0.08, 0], [0.08, 0.25, 1], [0.5, 0.25, 2], [0.92, 0.25, 2]];

async function expectUpright(page, what, { isGrey = false, tolerance = 40, bands = [red, blue, green] } = {}) {
  const photo = await locate(page, 'UserImageContainer');
  const { image } = await canvasShot(page);
  for (const [fx, fy, band] of samples) {
    const colour = bands[band];
    const x = Math.round(photo.x + fx * photo.width), y = Math.round(photo.y + fy * photo.height);
    const i = (y * image.width + x) * 4;
    const seen = [image.data[i], image.data[i + 1], image.data[i + 2]];
    const expected = isGrey ? grey(colour) : colour;
    assert.ok(seen.every((v, c) => Math.abs(v - expected[c]) <= tolerance),
      `${what} at ${fx}, ${fy}: ${seen} where ${expected} belongs`);
  }
  return photo;
}

// The band picture at any size as an RGB PNG (rows alike within each band, so it packs small).
function writeBandPhoto(path, width, height) {
  const stride = width * 3 + 1, raw = Buffer.alloc(stride * height);
  const row = (left) => {
    const r = Buffer.alloc(stride);
    for (let x = 0; x < width; x++) r.set(left && x < width / 5 ? blue : left ? green : red, 1 + x * 3);
    return r;
  };
  const top = row(false), rest = row(true);
  for (let y = 0; y < height; y++) (y < height / 5 ? top : rest).copy(raw, y * stride);
  writeFileSync(path, encodePng(width, height, raw));
  return path;
}

async function opened() {
  const started = await openApp(app.browser, app.server.url);
  await started.page.waitForTimeout(500);
  return { ...started, touch: await Touch.on(started.page) };
}

test('a JPEG shows upright by every Exif orientation, also under a name with spaces, quotes and emoji', async () => {
  const { page, problems, context, touch } = await opened();
  try {
    const odd = `${tmpdir()}/my photo "ünï" 'cødé' 😀 ${process.pid}.jpg`;
    copyFileSync(`${kinds}exif-6.jpg`, odd);
    const files = [1, 2, 3, 4, 5, 6, 7, 8].map((o) => `${kinds}exif-${o}.jpg`).concat([odd]);
    for (const [n, file] of files.entries()) {
      const load = await pick(page, touch, n ? 'ReplacePhotoButton' : 'GalleryButton', file);
      assert.equal(load.loaded, true, file);
      assert.deepEqual([load.width, load.height], [48, 64], file);
      await expectUpright(page, file);
    }
    assert.deepEqual(await toasts(page), []);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('every picture format the browser decodes opens in its own colours and shape', async () => {
  const { page, problems, context, touch } = await opened();
  try {
    const cases = [
      ['progressive.jpg'], ['grey.jpg', { isGrey: true }], ['cmyk.jpg'], ['rgb16.png', { tolerance: 8 }],
      ['palette.png'], ['grey-alpha.png', { isGrey: true, tolerance: 4 }], ['interlaced.png', { tolerance: 8 }],
      ['transparent.png', { tolerance: 4 }], ['photo.webp', { tolerance: 4 }], ['animated.webp', { tolerance: 4 }],
      ['photo.gif', { tolerance: 8 }], ['animated.gif', { tolerance: 8 }], ['transparent.gif', { tolerance: 8 }],
      ['photo.bmp', { tolerance: 4 }], ['topdown-32.bmp', { tolerance: 4 }], ['rgb565.bmp', { tolerance: 8 }],
      ['rle8.bmp', { tolerance: 4 }], ['rle4.bmp', { tolerance: 4 }], ['photo.avif', { tolerance: 16 }],
    ];
    for (const [n, [file, look]] of cases.entries()) {
      const load = await pick(page, touch, n ? 'ReplacePhotoButton' : 'GalleryButton', kinds + file);
      assert.equal(load.loaded, true, file);
      assert.deepEqual([load.width, load.height], [48, 64], file);
      const photo = await expectUpright(page, file, look);
      if (file.startsWith('transparent.')) {
        // Its clear hole shows the backdrop behind the photo: neither the photo's green nor black.
        const { image } = await canvasShot(page);
        const x = Math.round(photo.x + 0.75 * photo.width), y = Math.round(photo.y + 0.27 * photo.height);
        const i = (y * image.width + x) * 4;
        const [r, g, b] = [image.data[i], image.data[i + 1], image.data[i + 2]];
        assert.ok(!(g > 150 && r < 100) && r + g + b > 300, `the hole shows ${r}, ${g}, ${b}`);
      }
    }
    const one = await pick(page, touch, 'ReplacePhotoButton', `${kinds}one-pixel.png`);
    assert.deepEqual([one.width, one.height], [1, 1]);
    const square = await locate(page, 'UserImageContainer');
    assert.ok(Math.abs(square.width / square.height - 1) < 0.01, `a 1 x 1 photo is drawn ${square.width} x ${square.height}`);
    assert.deepEqual(await toasts(page), []);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// The profiled photos hold the band picture in softer colours; these are what their profiles make
// of them in sRGB (make_kinds.py prints them), the same that the desktop shows.
test('a photo with a colour profile shows in the same sRGB colours as on the desktop', async () => {
  const { page, problems, context, touch } = await opened();
  try {
    const p3 = [[216, 81, 74], [64, 91, 197], [72, 172, 79]], adobe = [[228, 90, 78], [57, 90, 194], [33, 172, 84]];
    const muted = [[200, 90, 80], [70, 90, 190], [100, 170, 90]];
    const cases = [['p3.jpg', p3], ['p3.webp', p3], ['adobe-rgb.png', adobe], ['srgb-tagged.jpg', muted],
      ['p3-nclx.avif', p3, 8]];
    for (const [n, [file, bands, tolerance = 4]] of cases.entries()) {
      const load = await pick(page, touch, n ? 'ReplacePhotoButton' : 'GalleryButton', kinds + file);
      assert.equal(load.loaded, true, file);
      await expectUpright(page, file, { bands, tolerance });
    }
    assert.deepEqual(await toasts(page), []);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('huge photos are scaled to fit the device, their shape kept', async () => {
  const { page, problems, context, touch } = await opened();
  try {
    const cases = [
      [`${kinds}strip-20000x50.png`, 20000, 50],
      [writeBandPhoto(`${tmpdir()}/studio-e2e-48mp-${process.pid}.png`, 6000, 8000), 6000, 8000],
      [writeBandPhoto(`${tmpdir()}/studio-e2e-100mp-${process.pid}.png`, 10000, 10000), 10000, 10000],
    ];
    const limit = await page.evaluate(() => {
      const gl = document.createElement('canvas').getContext('webgl2');
      return gl ? gl.getParameter(gl.MAX_TEXTURE_SIZE) : 4096;
    });
    const heap = () => page.evaluate(() => Module.HEAPU8.length);
    const heapBefore = await heap();
    for (const [n, [file, w, h]] of cases.entries()) {
      const load = await pick(page, touch, n ? 'ReplacePhotoButton' : 'GalleryButton', file);
      assert.equal(load.loaded, true, file);
      assert.ok(Math.max(load.width, load.height) <= limit, `${load.width} x ${load.height} fits a texture`);
      assert.ok(load.width * load.height <= 16e6, `${load.width} x ${load.height} is within the pixel budget`);
      // The shape kept as closely as whole pixels allow.
      assert.ok(Math.abs(load.height - (load.width * h) / w) <= 1 || Math.abs(load.width - (load.height * w) / h) <= 1,
        `${load.width} x ${load.height} keeps ${w} x ${h}'s shape`);
      if (h > 50) await expectUpright(page, file);
    }
    // Drawn at the size it is kept at: a 10000 x 10000 photo never passes through the heap whole
    // (400 MB), which a phone's browser would refuse. The heap grows in large steps, so what the
    // kept 16 MP pictures need lands anywhere between 170 and 200 MB.
    const grown = (await heap()) - heapBefore;
    assert.ok(grown < 300 * 2 ** 20, `the heap grew by ${Math.round(grown / 2 ** 20)} MB`);
    assert.deepEqual(await toasts(page), []);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a file the browser cannot read says so and the photo shown before stays', async () => {
  const { page, problems, context, touch } = await opened();
  try {
    await pick(page, touch, 'GalleryButton', `${kinds}exif-6.jpg`);
    // Chromium decodes no HEIC: the toast after the usual one says what to do.
    const unreadable = ['truncated.jpg', 'not-a-picture.jpg', 'empty.jpg', 'photo.heic'];
    for (const file of unreadable) {
      const load = await pick(page, touch, 'ReplacePhotoButton', kinds + file);
      assert.equal(load.loaded, false, file);
      await expectUpright(page, `the photo after ${file}`);
    }
    assert.deepEqual(await toasts(page), unreadable.map(() => 'Failed to load image')
      .concat(["This HEIC photo can't be opened here. Save it as JPEG and pick it again."]));
    assert.equal(problems.length, unreadable.length, problems.join('\n'));
    for (const [n, file] of unreadable.entries())
      assert.match(problems[n], new RegExp(`Couldn't load texture from /picked/\\d+-${file.replace('.', '\\.')}$`));
    // A HEIC photo whose name has no extension is known by its type.
    const nameless = { name: 'IMG_0042', mimeType: 'image/heic', buffer: readFileSync(`${kinds}photo.heic`) };
    assert.equal((await pick(page, touch, 'ReplacePhotoButton', nameless)).loaded, false);
    assert.deepEqual((await toasts(page)).slice(-1),
      ["This HEIC photo can't be opened here. Save it as JPEG and pick it again."]);
    assert.match(problems[problems.length - 1], /Couldn't load texture from \/picked\/\d+-IMG_0042\.heic$/);
    const again = await pick(page, touch, 'ReplacePhotoButton', `${kinds}cmyk.jpg`);
    assert.equal(again.loaded, true, 'the next pick opens');
  } finally {
    await context.close();
  }
});
