// Two tabs on one draft: a tab whose montage is older than the stored draft never replaces it
// unasked. Its save stores nothing and it asks: "Open newer" brings the other tab's montage in,
// "Keep this" stores its own over it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { openApp, canvasShot, Touch } from '../lib/harness.js';
import { writeTestPhoto } from '../lib/photo.js';
import { useApp, locate, tapObject, pixelsIn, chooseFile, draftSaves, draftStored, storedDraft, settled, noToast } from '../lib/suite.js';

const app = useApp();

const refusedSaves = (page) => page.evaluate(() =>
  (window.studioJournal || []).filter((r) => r.kind === 'draft' && r.fields.op === 'save' && r.fields.movedOn).length);

// Moves the photo a little: an edit of the montage.
async function nudge(page, touch, dx) {
  const photo = await locate(page, 'UserImageContainer');
  await touch.drag(photo.center, { x: photo.center.x + dx, y: photo.center.y + 20 }, 8);
}

const composition = async (page) => pixelsIn((await canvasShot(page)).image, await locate(page, 'Composition'));

test('a tab that finds the draft changed in another tab asks, and replaces nothing unasked', async () => {
  const { page: a, problems, context } = await openApp(app.browser, app.server.url);
  try {
    const touchA = await Touch.on(a);
    await a.waitForTimeout(800);
    await chooseFile(a, touchA, 'GalleryButton', writeTestPhoto(`${tmpdir()}/studio-e2e-tabs-${process.pid}.png`, 600, 800));
    await draftStored(a, 1);

    // A second tab goes on with the draft and changes it.
    const b = await context.newPage();
    b.on('console', (m) => { if (m.type() === 'error') problems.push(`b console: ${m.text()}`); });
    b.on('pageerror', (e) => problems.push(`b page: ${e.message}`));
    await b.goto(app.server.url);
    await b.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 60000 });
    await b.waitForTimeout(1000);
    const touchB = await Touch.on(b);
    assert.ok(await locate(b, 'ContinueButton'), 'the second tab offers Continue');
    await tapObject(b, touchB, 'ContinueButton', 4);
    await b.waitForTimeout(500);
    await nudge(b, touchB, -40);
    await tapObject(b, touchB, 'FlipHorizontalButton', 3);
    await draftStored(b, 1);
    const newer = await storedDraft(b);
    const newerShown = await composition(b);

    // The first tab, edited again, finds the draft moved on: nothing stored, a question.
    await a.bringToFront();
    const aSaved = await draftSaves(a);
    await nudge(a, touchA, 50);
    await a.waitForFunction(() => (window.studioJournal || []).some((r) => r.kind === 'draft' && r.fields.movedOn), null,
      { timeout: 30000 });
    await settled(a);
    assert.equal(await draftSaves(a), aSaved, 'the older montage was not stored');
    assert.ok((await storedDraft(a)).equals(newer), 'the newer draft is untouched');
    assert.ok(await locate(a, 'PositiveButton') && await locate(a, 'NegativeButton'), 'the tab asks which montage to keep');
    const asked = await refusedSaves(a);
    assert.equal(asked, 1, 'asked once');

    // "Open newer": the other tab's montage, here; the next edit here is stored.
    await tapObject(a, touchA, 'PositiveButton', 4);
    await a.waitForTimeout(1500);
    await settled(a);
    await noToast(a);
    assert.equal(await locate(a, 'PositiveButton'), null, 'the question is gone');
    assert.ok(await composition(a) === newerShown, 'the newer montage is shown, pixel for pixel');
    assert.ok((await storedDraft(a)).equals(newer), 'opening it stored nothing');
    await nudge(a, touchA, 30);
    await draftStored(a, aSaved + 1);
    const fromA = await storedDraft(a);
    assert.ok(!fromA.equals(newer), 'the tab that had it last stores again');

    // Now the second tab is behind: "Keep this" stores its montage over the first tab's.
    await b.bringToFront();
    const bSaved = await draftSaves(b);
    await nudge(b, touchB, -60);
    await b.waitForFunction(() => (window.studioJournal || []).some((r) => r.kind === 'draft' && r.fields.movedOn), null,
      { timeout: 30000 });
    await settled(b);
    assert.ok((await storedDraft(b)).equals(fromA), 'the first tab\'s draft is untouched until asked');
    await tapObject(b, touchB, 'NegativeButton', 4);
    await draftStored(b, bSaved + 1);
    const kept = await storedDraft(b);
    assert.ok(!kept.equals(fromA), 'the kept montage replaced the other');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
