// Saving never depends on the page's deflate script (fflate, fetched after the first frame): when
// it never arrives, the draft and a project file are still written, as valid PNGs of stored
// deflate blocks, holding exactly the photo that was placed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { readFileSync } from 'node:fs';
import { openApp, Touch, canvasShot } from '../lib/harness.js';
import { writeTestPhoto } from '../lib/photo.js';
import { decodePng } from '../lib/png.js';
import { readZip } from '../lib/zip.js';
import { useApp, tapObject, locate, draftSaves, draftStored, storedDraft, saveProject, pixelsIn, noToast } from '../lib/suite.js';

const app = useApp();

// Every PNG of a montage file decodes (node checks each zlib stream's Adler-32, the reader each
// entry's CRC); the placed photo is the picked one, pixel for pixel.
function checkMontage(file, photo, what) {
  const entries = readZip(file);
  const manifest = JSON.parse(entries.get('montage.json').toString('utf8'));
  assert.equal(manifest.format, 'montage-studio', `${what}: a montage file`);
  const pngs = [...entries.keys()].filter((name) => name.endsWith('.png'));
  assert.ok(pngs.includes('photo/placed.png') && pngs.includes('photo/working.png'), `${what}: ${pngs.join(', ')}`);
  const decoded = new Map(pngs.map((name) => [name, decodePng(entries.get(name))]));
  const placed = decoded.get('photo/placed.png');
  assert.equal(`${placed.width}x${placed.height}`, `${photo.width}x${photo.height}`, `${what}: the placed photo's size`);
  assert.ok(Buffer.from(placed.data).equals(Buffer.from(photo.data)), `${what}: the placed photo, pixel for pixel`);
  return decoded;
}

test('without the deflate script the draft and a project file are still saved, as valid files', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url, { blocked: [/fflate/] });
  try {
    const touch = await Touch.on(page);
    const path = writeTestPhoto(`${tmpdir()}/studio-e2e-nodeflate-${process.pid}.png`, 600, 800);
    const photo = decodePng(readFileSync(path));
    await page.waitForTimeout(1000);
    assert.equal(await page.evaluate(() => typeof fflate), 'undefined', 'the script was kept away');

    const chooser = page.waitForEvent('filechooser', { timeout: 15000 });
    await tapObject(page, touch, 'GalleryButton', 0);
    await (await chooser).setFiles(path);
    await draftStored(page, 1);
    // A stroke gives the working copy pixels of its own, read from its texture and deflated
    // through the page's worker road.
    const saved = await draftSaves(page);
    await tapObject(page, touch, 'EraserButton', 3);
    await page.waitForTimeout(500);
    const area = await locate(page, 'UserImageContainer');
    await touch.drag(area.center, { x: area.center.x + 60, y: area.center.y + 40 }, 12);
    await tapObject(page, touch, 'CloseEraserButton', 2);
    await draftStored(page, saved + 1);
    const draft = checkMontage(await storedDraft(page), photo, 'the draft');
    const working = draft.get('photo/working.png');
    let cleared = 0;
    for (let i = 3; i < working.data.length; i += 4) if (working.data[i] === 0) cleared++;
    assert.ok(cleared > 100, `the stroke is in the draft's working copy (${cleared} texels cleared)`);

    const download = await saveProject(page, touch, 20);
    assert.ok(download, 'a project file was downloaded');
    const file = `${tmpdir()}/studio-e2e-nodeflate-${process.pid}.montage`;
    await download.saveAs(file);
    checkMontage(readFileSync(file), photo, 'the project');
    // The blocked script's own failure is the only complaint.
    assert.deepEqual(problems.filter((p) => !/Failed to load resource/.test(p)), []);
  } finally {
    await context.close();
  }
});

test('a draft saved with the deflate script opens after a reload without it', async () => {
  // No service worker, so the blocked script cannot come from its cache.
  const { page, problems, context } = await openApp(app.browser, app.server.url, { query: 'nosw' });
  try {
    const touch = await Touch.on(page);
    await page.waitForFunction(() => typeof fflate !== 'undefined', null, { timeout: 15000 });
    const saved = await draftSaves(page);
    const path = writeTestPhoto(`${tmpdir()}/studio-e2e-inflate-${process.pid}.png`, 600, 800);
    const chooser = page.waitForEvent('filechooser', { timeout: 15000 });
    await tapObject(page, touch, 'GalleryButton', 0);
    await (await chooser).setFiles(path);
    await draftStored(page, saved + 1);
    const photoArea = await locate(page, 'UserImageContainer');
    await touch.drag(photoArea.center, { x: photoArea.center.x + 25, y: photoArea.center.y - 30 }, 10);
    await tapObject(page, touch, 'FlipHorizontalButton', 3);
    await draftStored(page, saved + 2);
    const edited = pixelsIn((await canvasShot(page)).image, await locate(page, 'Composition'));
    // The draft's pictures were deflated by the script, not stored.
    const draft = readZip(await storedDraft(page));
    assert.ok(draft.get('photo/placed.png').length < 600 * 800 * 3, 'the draft holds a compressed photo');

    await context.route(/fflate/, (route) => route.abort('failed'));
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 60000 });
    await page.waitForTimeout(1000);
    assert.equal(await page.evaluate(() => typeof fflate), 'undefined', 'the script was kept away');
    const again = await Touch.on(page);
    assert.ok(await locate(page, 'ContinueButton'), 'the start screen offers Continue');
    await tapObject(page, again, 'ContinueButton', 4);
    await page.waitForTimeout(800);
    assert.equal(await locate(page, 'GalleryButton'), null, 'the editor is back');
    await noToast(page);
    const back = pixelsIn((await canvasShot(page)).image, await locate(page, 'Composition'));
    assert.ok(back === edited, 'the composition is the same, pixel for pixel');
    assert.deepEqual(problems.filter((p) => !/Failed to load resource/.test(p)), []);
  } finally {
    await context.close();
  }
});
