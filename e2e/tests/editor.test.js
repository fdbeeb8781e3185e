// The editor in the browser: a photo picked through the file input the tap opens, then moved and
// pinched with real touches, seen in the canvas's pixels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { openApp, frames, canvasShot, Touch } from '../lib/harness.js';
import { writeTestPhoto } from '../lib/photo.js';
import { useApp, boundingBox, locate, tapObject } from '../lib/suite.js';

const app = useApp();
// The test photo's face is a saturated green no scene picture has.
const green = (r, g, b) => g > 170 && r < 90 && b < 110;
// The main menu's "Choose a photo" button, purple.
const purple = (r, g, b) => b > 200 && r > 100 && r < 150 && g < 110;

// Opens the start screen, taps the gallery button and picks the test photo in the chooser it opened
// (600 x 800 unless photoOptions give a width and height).
async function pickPhoto(photoOptions = {}, device = undefined) {
  const opened = await openApp(app.browser, app.server.url, device ? { device } : {});
  const { page } = opened;
  await page.waitForTimeout(800);
  const menu = boundingBox((await canvasShot(page)).image, purple);
  assert.ok(menu.count > 2000, 'the main menu shows its gallery button');
  const touch = await Touch.on(page);
  const chooser = page.waitForEvent('filechooser', { timeout: 15000 });
  await tapObject(page, touch, 'GalleryButton', 0);
  const fileChooser = await chooser;
  assert.equal(await fileChooser.element().getAttribute('accept'), 'image/*');
  const { width = 600, height = 800, ...look } = photoOptions;
  await fileChooser.setFiles(writeTestPhoto(`${tmpdir()}/studio-e2e-photo-${process.pid}.png`, width, height, look));
  await page.waitForTimeout(1200);
  return { ...opened, touch };
}

test('a photo picked through the file input replaces the main menu and shows in the editor', async () => {
  const { page, problems, context } = await pickPhoto();
  try {
    const { image } = await canvasShot(page);
    assert.ok(boundingBox(image, green).count > 5000, 'the picked photo is drawn');
    assert.equal(await locate(page, 'GalleryButton'), null, 'the main menu is gone');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a one-finger drag moves the photo and a pinch scales it', async () => {
  const { page, problems, context, touch } = await pickPhoto();
  try {
    const before = boundingBox((await canvasShot(page)).image, green);
    const from = { x: (before.minX + before.maxX) / 2, y: before.minY + 40 };
    await touch.drag(from, { x: from.x + 30, y: from.y - 40 }, 10);
    const moved = boundingBox((await canvasShot(page)).image, green);
    // The face's top edge is never under the costume, so it follows the finger, less the few
    // pixels the event system waits before it calls a press a drag.
    assert.ok(Math.abs(moved.minY - (before.minY - 40)) <= 8, `top went from ${before.minY} to ${moved.minY}`);
    assert.ok(Math.abs(moved.minX - (before.minX + 30)) <= 8, `left went from ${before.minX} to ${moved.minX}`);
    await touch.pinch({ x: (moved.minX + moved.maxX) / 2, y: moved.minY + 60 }, 80, 120, 0, 12, () => frames(page, 1));
    const scaled = boundingBox((await canvasShot(page)).image, green);
    assert.ok(scaled.width > moved.width * 1.3, `width went from ${moved.width} to ${scaled.width}`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// Counts the pixels inside a box that pass a test.
function countIn(image, box, pick) {
  let n = 0;
  for (let y = Math.max(0, Math.floor(box.y)); y < Math.min(image.height, box.y + box.height); y++)
    for (let x = Math.max(0, Math.floor(box.x)); x < Math.min(image.width, box.x + box.width); x++) {
      const i = (y * image.width + x) * 4;
      if (pick(image.data[i], image.data[i + 1], image.data[i + 2])) n++;
    }
  return n;
}

test('the eraser rubs out the photo so the background shows through, and undo brings it back', async () => {
  const { page, problems, context, touch } = await pickPhoto();
  try {
    await tapObject(page, touch, 'EraserButton', 4);
    assert.ok(await locate(page, 'UndoButton'), 'the eraser menu is open');
    const face = boundingBox((await canvasShot(page)).image, green);
    assert.ok(face.count > 3000, 'the photo is shown with the eraser open');
    // A stroke across the top of the face, which the costume never covers.
    const y = face.minY + 25;
    const stroke = { x: face.minX + 10, y: y - 15, width: face.width - 20, height: 30 };
    const greenBefore = countIn((await canvasShot(page)).image, stroke, green);
    await touch.drag({ x: face.minX + 10, y }, { x: face.maxX - 10, y }, 12);
    const greenAfter = countIn((await canvasShot(page)).image, stroke, green);
    assert.ok(greenAfter < greenBefore * 0.6, `the stroke erased the photo (${greenBefore} -> ${greenAfter} green pixels)`);
    await tapObject(page, touch, 'UndoButton', 4);
    const greenUndone = countIn((await canvasShot(page)).image, stroke, green);
    assert.ok(greenUndone > greenBefore * 0.9, `undo brought the photo back (${greenUndone} of ${greenBefore})`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a picked photo shows the right way up, also after erasing and bringing its original texels back', async () => {
  // The browser hands the decoded photo over top row first; the editor turns it over where it
  // copies it and where it reads its texels back. A photo far larger than the screen first shows
  // as a screen-sized stand-in, its own texels put in after that frame.
  for (const [width, height] of [[600, 800], [2400, 3200]]) await rightWayUp(width, height);
});

async function rightWayUp(width, height) {
  const red = (r, g, b) => r > 200 && g < 80 && b < 80;
  const { page, problems, context, touch } = await pickPhoto({ topBand: true, width, height });
  try {
    const upright = async (what) => {
      const { image } = await canvasShot(page);
      const band = boundingBox(image, red), face = boundingBox(image, green);
      assert.ok(face.count > 3000 && band.count > 0, `${what} at ${width} x ${height}: the photo shows (${band.count} red, ${face.count} green)`);
      assert.ok(band.maxY < face.minY, `${what} at ${width} x ${height}: the red top band lies above the face (${band.maxY} / ${face.minY})`);
      return band;
    };
    const before = await upright('placed');
    await tapObject(page, touch, 'EraserButton', 4);
    const y = Math.round((before.minY + before.maxY) / 2);
    await touch.drag({ x: before.minX + 10, y }, { x: before.maxX - 10, y }, 12);
    const erased = boundingBox((await canvasShot(page)).image, red).count;
    assert.ok(erased < before.count * 0.8, `the stroke erased part of the band (${before.count} -> ${erased})`);
    await tapObject(page, touch, 'RestorePhotoButton', 4);
    const after = await upright('original brought back');
    assert.ok(after.count > before.count * 0.95, `every erased texel came back (${after.count} of ${before.count})`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
}

test('the back button asks first, and "Yes" brings the main menu back', async () => {
  const { page, problems, context, touch } = await pickPhoto();
  try {
    await tapObject(page, touch, 'BackButton', 4);
    assert.ok(await locate(page, 'PositiveButton'), 'the confirmation dialog is open');
    await tapObject(page, touch, 'PositiveButton', 8);
    // The editor is gone; the montage is kept as the draft and shows only as Continue's thumbnail.
    // The card comes once the draft is stored and read back, which takes longer on a busy machine.
    let card = null;
    for (let waited = 0; !card && waited < 15000; waited += 100) {
      card = await locate(page, 'ContinueCard');
      if (!card) await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(card, 'the kept montage is offered to continue');
    await frames(page, 2);
    const { image } = await canvasShot(page);
    assert.ok(boundingBox(image, purple).count > 2000, 'the main menu is back');
    const outside = boundingBox(image, green).count - countIn(image, card, green);
    assert.ok(outside < 500, 'the photo is gone with the editor');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a text field brings up the phone keyboard, and what it types reaches the field', async () => {
  const { page, problems, context, touch } = await pickPhoto();
  try {
    // The text tool sits further along the tool bar, which scrolls sideways.
    const bar = await locate(page, 'ToolBar');
    const y = bar.center.y;
    await touch.drag({ x: bar.x + bar.width * 0.85, y }, { x: bar.x + bar.width * 0.15, y }, 8);
    await frames(page, 40);
    await tapObject(page, touch, 'TextButton', 4);
    const field = await tapObject(page, touch, 'TextInputField', 4);
    assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.id), 'keyboard',
      'the hidden input has the focus, so a phone shows its keyboard');
    const dark = (r, g, b) => r + g + b < 200;
    const inkBefore = countIn((await canvasShot(page)).image, field, dark);
    // A phone keyboard sends input events without key events; insertText does the same.
    await page.keyboard.insertText('Hello');
    await frames(page, 4);
    const inkAfter = countIn((await canvasShot(page)).image, field, dark);
    assert.ok(inkAfter > inkBefore + 50, `the typed text is drawn in the field (${inkBefore} -> ${inkAfter} dark pixels)`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// The catalogue reaches the page after the first frame, so its sheets are built after the wide
// layout is: they still open in the dock beside the composition, not over the whole window.
test('on a wide window a catalogue sheet opens in the dock beside the composition', async () => {
  const device = { viewport: { width: 1440, height: 900 }, deviceScaleFactor: 1 };
  const { page, problems, context, touch } = await pickPhoto({}, device);
  try {
    await tapObject(page, touch, 'FaceFitHintDismissButton', 3);
    await tapObject(page, touch, 'BackgroundsButton', 4);
    const sheet = await locate(page, 'BackgroundsMenuSheet');
    const composition = await locate(page, 'Composition');
    assert.ok(sheet && composition, 'the sheet and the composition are on screen');
    assert.ok(sheet.x >= composition.x + composition.width - 1,
      `the sheet (at ${sheet.x}, ${sheet.width} wide) lies beside the composition (to ${composition.x + composition.width})`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
