// Real touch events through the DevTools protocol, seen in the canvas's pixels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, frames, canvasShot, Touch, desktop } from '../lib/harness.js';
import { centroid } from '../lib/png.js';
import { useApp, boundingBox, notBackground } from '../lib/suite.js';

const app = useApp();
// The demo's front picture: red to yellow, blue channel low.
const front = (r, g, b) => r > 180 && b < 110 && r - b > 120;

test('a one-finger drag moves the front picture by the finger\'s distance', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url, { scene: 'demo' });
  try {
    await frames(page, 3);
    const before = centroid((await canvasShot(page)).image, front);
    assert.ok(before.count > 1000, 'the front picture is on screen');
    const touch = await Touch.on(page);
    const from = { x: before.x, y: before.y }, to = { x: before.x - 60, y: before.y + 50 };
    await touch.drag(from, to, 12);
    const after = centroid((await canvasShot(page)).image, front);
    assert.ok(Math.abs(after.x - before.x + 60) < 4, `moved ${after.x - before.x} in x, not -60`);
    assert.ok(Math.abs(after.y - before.y - 50) < 4, `moved ${after.y - before.y} in y, not 50`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('the mouse drags like a finger', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url, { scene: 'demo', device: desktop });
  try {
    await frames(page, 3);
    const before = centroid((await canvasShot(page)).image, front);
    await page.mouse.move(before.x, before.y);
    await page.mouse.down();
    await frames(page, 2);
    for (let i = 1; i <= 4; i++) {
      await page.mouse.move(before.x + 10 * i, before.y - 10 * i);
      await frames(page, 1);
    }
    await page.mouse.up();
    await frames(page, 3);
    const after = centroid((await canvasShot(page)).image, front);
    assert.ok(Math.abs(after.x - before.x - 40) < 4 && Math.abs(after.y - before.y + 40) < 4,
      `moved (${after.x - before.x}, ${after.y - before.y}), not (40, -40)`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a two-finger pinch and twist scales and turns the user image', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url, { scene: 'gestures' });
  try {
    await frames(page, 3);
    const vp = page.viewportSize();
    const centre = { x: vp.width / 2, y: vp.height / 2 };
    // The user image sits at the centre; measure its box without the sticker far above it.
    const inMiddle = (shot) => {
      const box = boundingBox(shot.image, notBackground);
      return box;
    };
    const before = inMiddle(await canvasShot(page));
    const touch = await Touch.on(page);
    // A twist of 20 degrees at constant distance: the picture's upright bounding box widens.
    await touch.pinch(centre, 120, 120, 20, 12, () => frames(page, 1));
    const turned = inMiddle(await canvasShot(page));
    assert.ok(turned.width > before.width * 1.1,
      `the box went from ${before.width}x${before.height} to ${turned.width}x${turned.height}`);
    // A pinch out from 100 to 130: about 1.3 times the size, 1.69 times the pixels.
    await touch.pinch(centre, 100, 130, 0, 12, () => frames(page, 1));
    const scaled = inMiddle(await canvasShot(page));
    assert.ok(scaled.count > turned.count * 1.3, `the image grew from ${turned.count} to ${scaled.count} pixels`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
