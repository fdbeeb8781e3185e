// What the autosaved draft of a 12 MP photo costs the app's memory. An unedited photo is kept
// once and read from its texture straight into the page's encoder; after erasing, the working
// copy's pixels are copied out of the app into that encoder at once: no read-back into the app,
// no copy of the working copy, no filtered rows there. What the app holds of the draft is its
// compressed file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { openApp, canvasShot, Touch } from '../lib/harness.js';
import { writeTestPhoto } from '../lib/photo.js';
import { useApp, tapObject, locate, settled, pixelsIn, chooseFile, noToast, draftSaves, draftStored } from '../lib/suite.js';

const app = useApp();

const textureReads = (page) => page.evaluate(() => window.studioTextureReads || 0);

const heapMB = (page) => page.evaluate(() => Math.round(Module.HEAPU8.buffer.byteLength / 2 ** 20));

test('the draft of a 12 MP photo, unedited, erased and left unsaved, adds no copy of it to the app and comes back', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url);
  try {
    const touch = await Touch.on(page);
    const photo = writeTestPhoto(`${tmpdir()}/studio-e2e-draft12-${process.pid}.png`, 4000, 3000);
    await page.waitForTimeout(800);
    const empty = await heapMB(page);
    await chooseFile(page, touch, 'GalleryButton', photo);
    await draftStored(page, 1);
    const placed = await heapMB(page);
    // The working copy the eraser drew from the photo has its texels: the file holds it once.
    assert.equal(await textureReads(page), 4000 * 3000, 'the first draft reads the unedited photo once');

    const savedBefore = await draftSaves(page);
    await tapObject(page, touch, 'EraserButton', 3);
    await page.waitForTimeout(800);
    const area = await locate(page, 'UserImageContainer');
    await touch.drag(area.center, { x: area.center.x + 60, y: area.center.y + 40 }, 12);
    await draftStored(page, savedBefore + 1);
    const erased = await heapMB(page);
    console.log(`wasm heap: empty editor ${empty} MiB, photo placed and saved ${placed} MiB, erased and saved ${erased} MiB`);
    // The placed photo lives on the GPU; the draft adds its compressed file (a few MiB). A 12 MP
    // picture is 46 MiB: erasing gives the working copy its CPU pixels (the eraser's own), and
    // the draft adds no more than its file again.
    assert.ok(placed <= empty + 32, `placing and saving took ${placed - empty} MiB`);
    assert.ok(erased <= empty + 46 + 32, `erasing and saving took ${erased - empty} MiB in all`);

    // Left at once after a last change (the stroke undone and redone, which shows the same): the
    // draft is made as the editor goes, the working copy copied into the page's encoder, and
    // the start screen finds it; Continue brings it back pixel for pixel.
    await tapObject(page, touch, 'CloseEraserButton', 2);
    await page.waitForTimeout(1500);
    await settled(page);
    const shown = pixelsIn((await canvasShot(page)).image, await locate(page, 'Composition'));
    const stored = await draftSaves(page);
    const readsBefore = await textureReads(page);
    await tapObject(page, touch, 'HistoryUndoButton', 1);
    await tapObject(page, touch, 'HistoryRedoButton', 1);
    await tapObject(page, touch, 'BackButton', 1);
    const autosaved = (await draftSaves(page)) > stored;
    await tapObject(page, touch, 'PositiveButton', 2);
    console.log(autosaved ? 'the autosave came before leaving' : 'saved as the editor went');
    await page.waitForFunction((n) => (window.studioTextureReads || 0) >= n, readsBefore + 4000 * 3000,
      { timeout: 10000, polling: 100 });
    await page.waitForTimeout(3000);
    assert.ok(await locate(page, 'ContinueButton'), 'the start screen offers the montage just left');
    await tapObject(page, touch, 'ContinueButton', 4);
    await page.waitForTimeout(500);
    await noToast(page);
    const back = pixelsIn((await canvasShot(page)).image, await locate(page, 'Composition'));
    assert.ok(back === shown, 'the erased montage is back, pixel for pixel');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
