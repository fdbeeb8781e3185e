// A browser whose storage is full refuses the draft: the user is told, in plain words, that the
// latest changes are not kept, once, and the editor goes on; the next change tries again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { openApp, Touch } from '../lib/harness.js';
import { writeTestPhoto } from '../lib/photo.js';
import { useApp, tapObject, locate } from '../lib/suite.js';

const app = useApp();

// Every put into the drafts store fails as a full origin's does, until the test frees space.
const fullStorage = () => {
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    if (this.name === 'drafts' && window.storageFull !== false)
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    return put.apply(this, args);
  };
};

// Moves the photo a little: one step of the history.
async function edit(page, touch) {
  const photo = await locate(page, 'UserImageContainer');
  await touch.drag(photo.center, { x: photo.center.x + 20, y: photo.center.y - 15 }, 6);
}

const journal = (page, kind) => page.evaluate((k) => (window.studioJournal || []).filter((r) => r.kind === k), kind);

test('a full storage is told once and the draft is kept once there is room again', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url, { init: fullStorage });
  try {
    const touch = await Touch.on(page);
    await page.waitForTimeout(800);
    const chooser = page.waitForEvent('filechooser', { timeout: 15000 });
    await tapObject(page, touch, 'GalleryButton', 0);
    await (await chooser).setFiles(writeTestPhoto(`${tmpdir()}/studio-e2e-quota-${process.pid}.png`));
    await page.waitForFunction(() => (window.studioJournal || []).some((r) => r.kind === 'draft' && r.fields.op === 'save'),
      null, { timeout: 30000 });
    // The message is on screen for a few seconds, over the tool bar.
    await page.waitForTimeout(5000);
    await edit(page, touch);
    await page.waitForFunction(() => (window.studioJournal || []).filter((r) => r.kind === 'draft' && r.fields.op === 'save').length >= 2,
      null, { timeout: 30000 });
    await page.waitForTimeout(500);
    const full = (await journal(page, 'toast')).filter((t) => /Your device is full/.test(t.fields.text));
    assert.equal(full.length, 1, 'told once, not at every save');
    assert.ok((await journal(page, 'draft')).every((r) => r.fields.op !== 'save' || !r.fields.ok), 'nothing claimed saved');

    await page.evaluate(() => { window.storageFull = false; });
    await page.waitForTimeout(1000);
    await edit(page, touch);
    await page.waitForFunction(() => (window.studioJournal || []).some((r) => r.kind === 'draft' && r.fields.op === 'save' && r.fields.ok),
      null, { timeout: 30000 });
    // The browser's refusals are warnings on the console, not failures of the page.
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
