// A desktop browser's ways in: a picture dropped on the page or pasted becomes the photo, a file
// the browser cannot decode says so the way a failed pick does, and the editor's keys reach it
// (Escape closes a sheet; Ctrl+Z is the editor's, not the browser's).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { openApp, frames, canvasShot, desktop } from '../lib/harness.js';
import { writeTestPhoto } from '../lib/photo.js';
import { useApp, boundingBox, locate } from '../lib/suite.js';

const app = useApp();
const green = (r, g, b) => g > 170 && r < 90 && b < 110;
const photo = readFileSync(writeTestPhoto(`${tmpdir()}/studio-e2e-drop-${process.pid}.png`)).toString('base64');

// Sends a file to the page as a drop on the canvas ('drop') or a paste ('paste').
async function deliver(page, how, base64, name, type) {
  await page.evaluate(({ how, base64, name, type }) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const data = new DataTransfer();
    data.items.add(new File([bytes], name, { type }));
    const canvas = document.getElementById('canvas');
    if (how === 'drop') {
      const over = new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true });
      canvas.dispatchEvent(over);
      if (!over.defaultPrevented) throw new Error('the page did not accept the drag');
      canvas.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    } else {
      document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }
  }, { how, base64, name, type });
  await page.waitForTimeout(800);
  await frames(page, 3);
}

for (const how of ['drop', 'paste']) {
  test(`a picture ${how === 'drop' ? 'dropped on the canvas' : 'pasted'} becomes the photo`, async () => {
    const { page, problems, context } = await openApp(app.browser, app.server.url, { device: desktop });
    try {
      await page.waitForTimeout(500);
      assert.ok(await locate(page, 'GalleryButton'), 'the main menu shows first');
      await deliver(page, how, photo, 'me.png', 'image/png');
      assert.equal(await locate(page, 'GalleryButton'), null, 'the main menu is gone');
      assert.ok(boundingBox((await canvasShot(page)).image, green).count > 3000, 'the photo is drawn');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
}

test('a dropped file that is no picture says it failed and keeps the menu', async () => {
  const { page, context } = await openApp(app.browser, app.server.url, { device: desktop });
  try {
    await page.waitForTimeout(500);
    const logged = [];
    page.on('console', (m) => logged.push(m.text()));
    await deliver(page, 'drop', Buffer.from('not a picture').toString('base64'), 'notes.txt', 'text/plain');
    assert.ok(logged.some((t) => t.includes("Couldn't load texture from /arrived/")), logged.join('\n'));
    assert.ok(await locate(page, 'GalleryButton'), 'the main menu stays');
  } finally {
    await context.close();
  }
});

test('Escape closes a catalogue sheet and Ctrl+Z stays with the editor', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url, { device: desktop });
  try {
    await page.waitForTimeout(500);
    await deliver(page, 'drop', photo, 'me.png', 'image/png');
    const button = await locate(page, 'BackgroundsButton');
    assert.ok(button, 'the editor shows its tools');
    await page.mouse.click(button.center.x, button.center.y);
    await frames(page, 3);
    assert.ok(await locate(page, 'BackgroundsMenu'), 'the sheet opened');
    await page.keyboard.press('Escape');
    await frames(page, 3);
    assert.equal(await locate(page, 'BackgroundsMenu'), null, 'Escape closed it');
    const handled = await page.evaluate(() => {
      const e = new KeyboardEvent('keydown', { key: 'z', code: 'KeyZ', ctrlKey: true, bubbles: true, cancelable: true });
      return !document.getElementById('canvas').dispatchEvent(e);
    });
    assert.ok(handled, 'the editor took Ctrl+Z');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
