// The draft in the browser: an edited montage survives a reload of the page and comes back pixel
// for pixel through Continue; a project file saved from the export menu opens through the file
// chooser of the start screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { writeFileSync } from 'node:fs';
import { openApp, canvasShot, Touch } from '../lib/harness.js';
import { writeTestPhoto } from '../lib/photo.js';
import { useApp, locate, tapObject, pixelsIn, chooseFile, noToast, saveProject, settled } from '../lib/suite.js';

const app = useApp();

async function pickAndEdit(page, touch) {
  await chooseFile(page, touch, 'GalleryButton', writeTestPhoto(`${tmpdir()}/studio-e2e-draft-${process.pid}.png`));
  await page.waitForTimeout(1200);
  const photo = await locate(page, 'UserImageContainer');
  await touch.drag(photo.center, { x: photo.center.x + 25, y: photo.center.y - 30 }, 10);
  await tapObject(page, touch, 'FlipHorizontalButton', 3);
  // Half a second of quiet, then the save in the page's idle time.
  await page.waitForTimeout(1500);
}

test('an edited montage comes back after a reload, pixel for pixel', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url);
  try {
    await page.waitForTimeout(800);
    const touch = await Touch.on(page);
    assert.equal(await locate(page, 'ContinueButton'), null, 'no draft in a fresh browser');
    await pickAndEdit(page, touch);
    const area = await locate(page, 'Composition');
    const edited = pixelsIn((await canvasShot(page)).image, area);

    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 60000 });
    await page.waitForTimeout(1000);
    const touchAgain = await Touch.on(page);
    assert.ok(await locate(page, 'ContinueButton'), 'the start screen offers Continue');
    await tapObject(page, touchAgain, 'ContinueButton', 4);
    await page.waitForTimeout(500);
    assert.equal(await locate(page, 'GalleryButton'), null, 'the editor is back');
    await noToast(page);
    const back = pixelsIn((await canvasShot(page)).image, await locate(page, 'Composition'));
    assert.ok(back === edited, 'the composition is the same, pixel for pixel');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a saved project file opens through the file chooser', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url);
  try {
    await page.waitForTimeout(800);
    const touch = await Touch.on(page);
    await pickAndEdit(page, touch);
    const area = await locate(page, 'Composition');
    const edited = pixelsIn((await canvasShot(page)).image, area);
    // "Project" is in the export menu: export, close the advert that may follow, save.
    const download = await saveProject(page, touch, 15);
    assert.ok(download, 'a project file was downloaded');
    const file = download;
    assert.match(file.suggestedFilename(), /^Montage .*\.montage$/);
    const saved = `${tmpdir()}/studio-e2e-${process.pid}.montage`;
    await file.saveAs(saved);

    // A fresh browser: no draft; the project opens from the start screen.
    const fresh = await openApp(app.browser, app.server.url);
    try {
      await fresh.page.waitForTimeout(800);
      const freshTouch = await Touch.on(fresh.page);
      const bad = `${tmpdir()}/studio-e2e-bad-${process.pid}.montage`;
      writeFileSync(bad, 'not a project');
      await chooseFile(fresh.page, freshTouch, 'OpenProjectButton', bad);
      await fresh.page.waitForTimeout(800);
      assert.ok(await locate(fresh.page, 'GalleryButton'), 'a bad file changes nothing');
      await chooseFile(fresh.page, freshTouch, 'OpenProjectButton', saved);
      // Reading the project takes longer on a loaded machine: wait for the editor and its pictures.
      for (let i = 0; i < 60 && (await locate(fresh.page, 'GalleryButton')); i++) await fresh.page.waitForTimeout(250);
      assert.equal(await locate(fresh.page, 'GalleryButton'), null, 'the project is in the editor');
      await settled(fresh.page);
      // The bad file's toast may still be up on a slow machine; the comparison is of the picture.
      await noToast(fresh.page);
      const opened = pixelsIn((await canvasShot(fresh.page)).image, await locate(fresh.page, 'Composition'));
      assert.ok(opened === edited, 'the opened project shows the saved composition');
      assert.deepEqual(fresh.problems, []);
    } finally {
      await fresh.context.close();
    }
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
