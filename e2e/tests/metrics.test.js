// Measurements, printed and written to results/metrics.json: time from navigation to the first
// drawn frame, the app's download size as served (compressed), frames per second while two
// fingers pinch and twist, the PNG writer with fflate against the browser's canvas.toBlob, and
// the Best export of a 12 MP photo (size, time, the longest frame of the page meanwhile, and its
// encode in the worker against canvas.toBlob of the same pixels), and the autosave of a 12 MP
// montage (time until stored, the longest frame meanwhile).
// Figures from headless Chromium on SwiftShader (software WebGL) are a floor, not a phone's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { openApp, frames, Touch } from '../lib/harness.js';
import { useApp, locate, tapObject, chooseFile, watchFrames } from '../lib/suite.js';
import { writeTestPhoto } from '../lib/photo.js';
import { tmpdir } from 'node:os';

const app = useApp();
const figures = {};
const here = new URL('..', import.meta.url).pathname;

function fetchSize(url, encoding) {
  return new Promise((resolve, reject) => {
    request(url, { headers: { 'Accept-Encoding': encoding } }, (res) => {
      let bytes = 0;
      res.on('data', (c) => { bytes += c.length; });
      res.on('end', () => resolve({ bytes, encoding: res.headers['content-encoding'] || 'identity' }));
    }).on('error', reject).end();
  });
}

test('time to first frame and download size', async () => {
  const { page, context } = await openApp(app.browser, app.server.url);
  try {
    const timing = await page.evaluate(() => ({
      firstFrame: studioPage.firstFrameMs,
      domContentLoaded: performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd,
    }));
    figures.firstFrameMs = Math.round(timing.firstFrame);
    figures.domContentLoadedMs = Math.round(timing.domContentLoaded);
    assert.ok(timing.firstFrame > 0);
    const build = await page.evaluate(() => window.studioBuild);
    const sizes = {};
    for (const [name, path] of [['wasm', build.wasm], ['js', build.js]]) {
      const plain = await fetchSize(app.server.url + path, 'identity');
      const gzip = await fetchSize(app.server.url + path, 'gzip');
      const br = await fetchSize(app.server.url + path, 'gzip, br');
      sizes[name] = { plain: plain.bytes, gzip: gzip.bytes, best: br.bytes, bestEncoding: br.encoding };
      assert.ok(gzip.bytes < plain.bytes, `${name} is served compressed`);
    }
    figures.download = sizes;
    figures.appCompressedBytes = sizes.wasm.best + sizes.js.best;
  } finally {
    await context.close();
  }
});

test('frames per second while two fingers pinch and twist', async () => {
  const { page, context, problems } = await openApp(app.browser, app.server.url, { scene: 'gestures' });
  try {
    await frames(page, 5);
    const vp = page.viewportSize();
    const touch = await Touch.on(page);
    const start = await page.evaluate(() => [studioPage.frames, performance.now()]);
    // Moves as fast as the page takes them, for about two seconds.
    await touch.pinch({ x: vp.width / 2, y: vp.height / 2 }, 100, 160, 45, 120, () => Promise.resolve());
    const end = await page.evaluate(() => [studioPage.frames, performance.now()]);
    figures.gestureFps = Math.round(((end[0] - start[0]) * 1000) / (end[1] - start[1]));
    figures.gestureFrames = end[0] - start[0];
    assert.ok(figures.gestureFrames > 0);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('frames per second while two fingers pinch and twist a photo in the editor, over the catalogue layers', async () => {
  const { page, context, problems } = await openApp(app.browser, app.server.url);
  try {
    await page.waitForTimeout(800);
    const touch = await Touch.on(page);
    await chooseFile(page, touch, 'GalleryButton', writeTestPhoto(`${tmpdir()}/studio-metrics-photo-${process.pid}.png`));
    await page.waitForTimeout(1200);
    // A sticker on top of the background, the photo and the costume frame.
    await tapObject(page, touch, 'StickerButton', 10);
    await tapObject(page, touch, 'StickerSelectionItem_0_0', 10);
    const photo = await locate(page, 'UserImageContainer');
    assert.ok(photo, 'the photo is placed');
    const start = await page.evaluate(() => [studioPage.frames, performance.now()]);
    await touch.pinch(photo.center, 100, 160, 45, 120, () => Promise.resolve());
    const end = await page.evaluate(() => [studioPage.frames, performance.now()]);
    figures.editorGestureFps = Math.round(((end[0] - start[0]) * 1000) / (end[1] - start[1]));
    assert.ok(end[0] > start[0]);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

for (const [w, h] of [[1080, 1920], [3000, 4000]]) {
test(`PNG encoding at ${w} x ${h}: the engine's writer with fflate against canvas.toBlob`, async () => {
  const { page, context } = await openApp(app.browser, app.server.url, { scene: 'demo' });
  try {
    const result = await page.evaluate(async ([w, h]) => {
      // The page fetches fflate after its first frame; the writer measured here needs it.
      await Module.studioPage.deflateReady;
      // A photo-like picture: smooth gradients with noise, as an export holds.
      const rgba = new Uint8ClampedArray(w * h * 4);
      let seed = 1;
      for (let y = 0; y < h; y++)
        for (let x = 0; x < w; x++) {
          seed = (seed * 1103515245 + 12345) >>> 0;
          const n = (seed >>> 24) & 15, i = (y * w + x) * 4;
          rgba[i] = (x * 255 / w + n) & 255; rgba[i + 1] = (y * 255 / h + n) & 255;
          rgba[i + 2] = ((x + y) * 128 / (w + h) + n) & 255; rgba[i + 3] = 255;
        }
      const ptr = Module._malloc(rgba.length);
      Module.HEAPU8.set(rgba, ptr);
      const t0 = performance.now();
      const ours = Module._studio_encode_png_for_measurement(ptr, w, h);
      const t1 = performance.now();
      Module._free(ptr);
      const canvas = document.createElement('canvas');
      canvas.width = w; canvas.height = h;
      canvas.getContext('2d').putImageData(new ImageData(rgba, w, h), 0, 0);
      const t2 = performance.now();
      const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
      const t3 = performance.now();
      return { oursMs: t1 - t0, oursBytes: ours, blobMs: t3 - t2, blobBytes: blob.size };
    }, [w, h]);
    assert.ok(result.oursBytes > 0, 'the engine wrote a PNG');
    figures[`png${w}x${h}`] = Object.fromEntries(Object.entries(result).map(([k, v]) => [k, Math.round(v)]));
  } finally {
    await context.close();
  }
});
}

test('the Best export of a 12 MP photo: its size, how long it takes and the longest frame meanwhile', async () => {
  const { page, context, problems } = await openApp(app.browser, app.server.url);
  try {
    await page.waitForTimeout(800);
    const touch = await Touch.on(page);
    await chooseFile(page, touch, 'GalleryButton', writeTestPhoto(`${tmpdir()}/studio-metrics-12mp-${process.pid}.png`, 3000, 4000));
    await page.waitForTimeout(3000);
    await tapObject(page, touch, 'StickerButton', 10);
    await tapObject(page, touch, 'StickerSelectionItem_0_0', 10);
    // Whether anything holds the page up while the export runs.
    const longestFrame = await watchFrames(page);
    const t0 = Date.now();
    await tapObject(page, touch, 'ExportButton', 0);
    await page.waitForFunction(() => {
      try { return FS.readdir('/MyAppGallery').some((n) => n.endsWith('.png')); } catch (e) { return false; }
    }, null, { timeout: 120000, polling: 50 });
    const ms = Date.now() - t0;
    // The frames that open the menu with its preview count too.
    await page.waitForTimeout(1000);
    const longest = await longestFrame();
    const result = await page.evaluate(async () => {
      const name = FS.readdir('/MyAppGallery').find((n) => n.endsWith('.png'));
      const bytes = FS.readFile('/MyAppGallery/' + name);
      const view = new DataView(bytes.buffer, bytes.byteOffset);
      // The encode in the worker against the page's own encoder on the same pixels.
      const encode = (window.studioEncodes || []).filter((e) => e.kind === 'png').at(-1);
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const canvas = document.createElement('canvas');
      canvas.width = bitmap.width; canvas.height = bitmap.height;
      canvas.getContext('2d').drawImage(bitmap, 0, 0);
      const b0 = performance.now();
      await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
      return { width: view.getUint32(16), height: view.getUint32(20), colourType: bytes[25], bytes: bytes.length,
        encodeMs: encode ? encode.ms : -1, toBlobMs: performance.now() - b0 };
    });
    figures.bestExport12mp = { width: result.width, height: result.height, bytes: result.bytes, ms, longestFrameMs: Math.round(longest),
      workerEncodeMs: Math.round(result.encodeMs), toBlobSamePixelsMs: Math.round(result.toBlobMs) };
    assert.ok(Math.max(result.width, result.height) >= 3000, `a photo-sized export, got ${result.width} x ${result.height}`);
    assert.equal(result.colourType, 2, 'an RGB file, no alpha');
    assert.ok(result.encodeMs > 0, 'encoded by the browser in its worker');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a draft save of a 12 MP photo: the longest frame of the page meanwhile', async () => {
  const { page, context, problems } = await openApp(app.browser, app.server.url);
  try {
    await page.waitForTimeout(800);
    const touch = await Touch.on(page);
    await chooseFile(page, touch, 'GalleryButton', writeTestPhoto(`${tmpdir()}/studio-metrics-draft-12mp-${process.pid}.png`, 3000, 4000));
    // The placement's own draft save goes by first.
    await page.waitForTimeout(8000);
    const storedAt = () => page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open('MontageStudioDrafts', 1);
      open.onsuccess = () => {
        const get = open.result.transaction('drafts', 'readonly').objectStore('drafts').get('current');
        get.onsuccess = () => { resolve(get.result ? get.result.saved : 0); open.result.close(); };
        get.onerror = () => { resolve(0); open.result.close(); };
      };
      open.onerror = () => resolve(0);
    }));
    const before = await storedAt();
    const photo = await locate(page, 'UserImageContainer');
    await touch.drag(photo.center, { x: photo.center.x + 25, y: photo.center.y - 30 }, 10);
    await page.waitForTimeout(100);
    // Whether the save holds the page up (the move's frames are drawn by now).
    const longestFrame = await watchFrames(page);
    const t0 = Date.now();
    let saved = before;
    for (let i = 0; i < 240 && saved <= before; i++) {
      await page.waitForTimeout(250);
      saved = await storedAt();
    }
    const ms = Date.now() - t0;
    const longest = await longestFrame();
    figures.draftSave12mp = { ms, longestFrameMs: Math.round(longest) };
    assert.ok(saved > before, 'the draft was stored');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('write the figures', () => {
  mkdirSync(`${here}results`, { recursive: true });
  writeFileSync(`${here}results/metrics.json`, JSON.stringify(figures, null, 2) + '\n');
  console.log(`web figures: ${JSON.stringify(figures)}`);
});
