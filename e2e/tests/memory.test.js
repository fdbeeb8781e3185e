// Memory in the browser: a picked photo is held once (it becomes the working copy the eraser
// edits), and picking again frees what it replaces, so memory does not grow with every pick.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { openApp, Touch } from '../lib/harness.js';
import { writeTestPhoto } from '../lib/photo.js';
import { useApp, settled, chooseFile } from '../lib/suite.js';

const app = useApp();

async function pick(page, touch, button, file) {
  await chooseFile(page, touch, button, file);
  await page.waitForTimeout(500);
  await settled(page);
}

async function memory(page, cdp) {
  await cdp.send('HeapProfiler.collectGarbage');
  const js = (await cdp.send('Runtime.getHeapUsage')).usedSize;
  const wasm = await page.evaluate(() => Module.HEAPU8.buffer.byteLength);
  return { wasmMB: Math.round(wasm / 2 ** 20), jsMB: Math.round(js / 2 ** 20) };
}

test('memory stays flat over ten picks of a 12 MP photo', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url);
  try {
    const cdp = await context.newCDPSession(page);
    const touch = await Touch.on(page);
    const photo = writeTestPhoto(`${tmpdir()}/studio-e2e-12mp-${process.pid}.png`, 4000, 3000);
    await page.waitForTimeout(800);
    await pick(page, touch, 'GalleryButton', photo);
    const one = await memory(page, cdp);
    await pick(page, touch, 'ReplacePhotoButton', photo);
    const two = await memory(page, cdp);
    for (let i = 3; i <= 10; i++) await pick(page, touch, 'ReplacePhotoButton', photo);
    const ten = await memory(page, cdp);
    console.log(`memory after one pick ${JSON.stringify(one)}, two ${JSON.stringify(two)}, ten ${JSON.stringify(ten)}`);
    // A 12 MP photo is 46 MiB. The first replacement needs room for the new photo while the old
    // one is still shown; from then on every pick reuses what was freed: no growth per pick.
    assert.ok(ten.wasmMB <= two.wasmMB, `the app's memory grew from ${two.wasmMB} to ${ten.wasmMB} MiB over eight picks`);
    assert.ok(ten.wasmMB <= one.wasmMB + 48, `the app's memory grew from ${one.wasmMB} to ${ten.wasmMB} MiB`);
    assert.ok(ten.jsMB <= one.jsMB + 16, `the page's script memory grew from ${one.jsMB} to ${ten.jsMB} MiB`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// The catalogue's pictures (the editor's backdrop and costume, 1536 x 2048 each, the sheets'
// thumbnails) and the start screen's sample go from the browser's decode straight into their
// textures: none passes through the app's heap or stays there, so the heap the empty editor has
// used stays below what those pictures' pixels alone would take (about 60 MiB).
test('the empty editor keeps its fetched pictures on the GPU only: the heap it used holds none of them', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url);
  try {
    // The scene's pictures fetched, decoded and put up.
    await page.waitForFunction(() => performance.getEntriesByType('resource')
      .filter((e) => /\/catalogue\/.*\.(png|webp|jpe?g)$/.test(new URL(e.name).pathname)).length >= 2, null, { timeout: 30000 });
    await page.waitForTimeout(2000);
    const topMB = await page.evaluate(() => Module._studio_heap_top() / 2 ** 20);
    console.log(`heap used by the empty editor: ${topMB.toFixed(1)} MiB`);
    assert.ok(topMB < 40, `the empty editor's heap reaches ${topMB.toFixed(1)} MiB`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
