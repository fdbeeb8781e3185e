// Frames on demand in the browser: an idle editor draws nothing and asks for no animation
// frames; a touch wakes it, and it goes back to sleep when the gesture is over.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { openApp, Touch } from '../lib/harness.js';
import { writeTestPhoto } from '../lib/photo.js';
import { useApp, chooseFile, draftSaves, draftStored } from '../lib/suite.js';

const app = useApp();

// Counts the page's animation-frame requests, so "asks for none" is seen, not only "draws none".
const countFrameRequests = () => {
  window.studioFrameRequests = 0;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => { window.studioFrameRequests++; return request(callback); };
};

const counts = (page) => page.evaluate(() => ({ drawn: studioPage.frames, requested: window.studioFrameRequests }));

test('an idle editor draws no frame in 3 s, a touch wakes it and it sleeps again', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url, { init: countFrameRequests });
  try {
    const touch = await Touch.on(page);
    await page.waitForTimeout(800);
    await chooseFile(page, touch, 'GalleryButton', writeTestPhoto(`${tmpdir()}/studio-e2e-demand-${process.pid}.png`));
    // The photo is placed and every start-up routine has finished.
    await page.waitForTimeout(2500);

    const before = await counts(page);
    await page.waitForTimeout(3000);
    const idle = await counts(page);
    assert.equal(idle.drawn - before.drawn, 0, 'frames drawn while idle');
    assert.equal(idle.requested - before.requested, 0, 'animation frames requested while idle');

    // A drag on the photo runs frames while the finger moves ...
    const saves = await draftSaves(page);
    const at = { x: 195, y: 380 };
    await touch.send('touchStart', [at]);
    for (let i = 1; i <= 10; i++) {
      await touch.send('touchMove', [{ x: at.x + i * 3, y: at.y }]);
      await page.waitForTimeout(20);
    }
    await touch.send('touchEnd', []);
    const woken = await counts(page);
    assert.ok(woken.drawn - idle.drawn >= 5, `only ${woken.drawn - idle.drawn} frames for a drag`);
    // ... and a few to settle, and those of the draft save the move starts (which on a loaded
    // machine can end well after a second), then none again.
    await draftStored(page, saves + 1);
    const settled = await counts(page);
    await page.waitForTimeout(1000);
    assert.equal((await counts(page)).drawn, settled.drawn, 'back to sleep after the gesture');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
