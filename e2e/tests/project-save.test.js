// "Project" in the export menu with a 12 MP photo: its pictures are encoded off the page's thread
// (as the draft's are), so the page keeps drawing while the file is made; the button says it is
// saving meanwhile, and the file is a whole montage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { readFileSync } from 'node:fs';
import { openApp, Touch } from '../lib/harness.js';
import { writeTestPhoto } from '../lib/photo.js';
import { readZip } from '../lib/zip.js';
import { useApp, tapObject, locate, settled, watchFrames } from '../lib/suite.js';

const app = useApp();

test('saving a project of a 12 MP photo keeps the page drawing', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url);
  try {
    const touch = await Touch.on(page);
    await page.waitForTimeout(800);
    const chooser = page.waitForEvent('filechooser', { timeout: 15000 });
    await tapObject(page, touch, 'GalleryButton', 0);
    await (await chooser).setFiles(writeTestPhoto(`${tmpdir()}/studio-e2e-project12-${process.pid}.png`, 4000, 3000));
    await page.waitForFunction(() => (window.studioJournal || []).some((r) => r.kind === 'draft' && r.fields.op === 'save'),
      null, { timeout: 30000 });
    // Erased, the working copy differs from the photo: both go into the file.
    await tapObject(page, touch, 'EraserButton', 3);
    await page.waitForTimeout(500);
    const area = await locate(page, 'UserImageContainer');
    await touch.drag(area.center, { x: area.center.x + 60, y: area.center.y + 40 }, 12);
    await tapObject(page, touch, 'CloseEraserButton', 2);
    await tapObject(page, touch, 'ExportButton', 3);
    await page.waitForTimeout(2500);
    for (let i = 0; i < 10 && (await locate(page, 'AdvertClose')); i++) {
      await tapObject(page, touch, 'AdvertClose', 3);
      await page.waitForTimeout(500);
    }
    await settled(page);

    const downloads = [];
    page.on('download', (d) => downloads.push(d));
    // Whether anything holds the page up while the project is made.
    const longestFrame = await watchFrames(page);
    const t0 = Date.now();
    await tapObject(page, touch, 'SaveProjectButton', 1);
    for (let i = 0; i < 240 && !downloads.some((d) => d.suggestedFilename().endsWith('.montage')); i++)
      await page.waitForTimeout(250);
    const ms = Date.now() - t0;
    const longest = await longestFrame();
    console.log(`project of a 12 MP montage: downloaded after ${ms} ms, longest frame meanwhile ${Math.round(longest)} ms`);
    const download = downloads.find((d) => d.suggestedFilename().endsWith('.montage'));
    assert.ok(download, 'a project file was downloaded');
    const file = `${tmpdir()}/studio-e2e-project12-${process.pid}.montage`;
    await download.saveAs(file);
    const entries = readZip(readFileSync(file));
    assert.ok(entries.has('photo/placed.png') && entries.has('photo/working.png'), [...entries.keys()].join(', '));
    // Encoding the two 12 MP pictures on the page's thread held it up for seconds; what is left
    // is packing the file and the machine's own hiccups.
    assert.ok(longest < 400, `the page held up for ${Math.round(longest)} ms`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
