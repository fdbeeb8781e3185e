// The eraser's view zoom in the browser: the mouse wheel on a desktop and two real touches on a
// phone zoom the composition while the eraser is open, erase nothing, and Fit brings it back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { openApp, frames, canvasShot, Touch, desktop, phone } from '../lib/harness.js';
import { writeTestPhoto } from '../lib/photo.js';
import { useApp, boundingBox, locate, tapObject, chooseFile } from '../lib/suite.js';

const app = useApp();
// The test photo's face is a saturated green no scene picture has.
const green = (r, g, b) => g > 170 && r < 90 && b < 110;

async function openEraser(device) {
  const opened = await openApp(app.browser, app.server.url, { device });
  const { page } = opened;
  await page.waitForTimeout(800);
  const touch = await Touch.on(page);
  await chooseFile(page, touch, 'GalleryButton', writeTestPhoto(`${tmpdir()}/studio-e2e-cutout-${process.pid}.png`));
  await page.waitForTimeout(1200);
  await tapObject(page, touch, 'FaceFitHintDismissButton', 2);
  // Counted with the eraser closed, as after it: its brush ring would hide a few pixels.
  const greenBefore = boundingBox((await canvasShot(page)).image, green).count;
  await tapObject(page, touch, 'EraserButton', 4);
  assert.ok(await locate(page, 'FitViewButton'), 'the eraser and its bar are open');
  return { ...opened, touch, greenBefore };
}

async function greenAfterClosing(page, touch) {
  await tapObject(page, touch, 'CloseEraserButton', 4);
  return boundingBox((await canvasShot(page)).image, green).count;
}

test('the mouse wheel zooms the view at the pointer while the eraser is open, and Fit undoes it', async () => {
  const { page, problems, context, touch, greenBefore } = await openEraser(desktop);
  try {
    const fit = await locate(page, 'Composition');
    const at = { x: fit.x + fit.width * 0.5, y: fit.y + fit.height * 0.3 };
    await page.mouse.move(at.x, at.y);
    for (let i = 0; i < 6; i++) {
      await page.mouse.wheel(0, -120);
      await frames(page, 2);
    }
    await frames(page, 20);
    const zoomed = await locate(page, 'Composition');
    assert.ok(zoomed.width > fit.width * 1.3, `zoomed from ${fit.width} to ${zoomed.width} CSS px wide`);
    // The point under the pointer stays under it (within the finger the wheel pinch orbits).
    const u = (at.x - fit.x) / fit.width, v = (at.y - fit.y) / fit.height;
    const under = { x: zoomed.x + u * zoomed.width, y: zoomed.y + v * zoomed.height };
    assert.ok(Math.hypot(under.x - at.x, under.y - at.y) < 0.1 * zoomed.width, `${JSON.stringify(under)} vs ${JSON.stringify(at)}`);
    await tapObject(page, touch, 'FitViewButton', 4);
    const back = await locate(page, 'Composition');
    assert.ok(Math.abs(back.width - fit.width) < 1 && Math.abs(back.x - fit.x) < 1, 'Fit shows the whole composition');
    const greenAfter = await greenAfterClosing(page, touch);
    assert.ok(Math.abs(greenAfter - greenBefore) <= greenBefore * 0.002, `nothing erased (${greenBefore} -> ${greenAfter})`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('two fingers zoom the view on a phone while the eraser is open and erase nothing', async () => {
  const { page, problems, context, touch, greenBefore } = await openEraser(phone);
  try {
    const fit = await locate(page, 'Composition');
    const centre = { x: fit.x + fit.width / 2, y: fit.y + fit.height / 2 };
    await touch.pinch(centre, 80, 200, 0, 12, () => frames(page, 1));
    const zoomed = await locate(page, 'Composition');
    assert.ok(zoomed.width > fit.width * 2, `zoomed from ${fit.width} to ${zoomed.width} CSS px wide`);
    await tapObject(page, touch, 'FitViewButton', 4);
    const greenAfter = await greenAfterClosing(page, touch);
    assert.ok(Math.abs(greenAfter - greenBefore) <= greenBefore * 0.002, `nothing erased (${greenBefore} -> ${greenAfter})`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
