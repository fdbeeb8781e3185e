// The page itself: it loads, draws the app into the canvas, logs no error, sizes the canvas by
// devicePixelRatio, follows rotation, says so when WebGL2 is missing, and starts again offline.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, frames, canvasShot, phone } from '../lib/harness.js';
import { colourCount } from '../lib/png.js';
import { useApp } from '../lib/suite.js';

const app = useApp();

test('the page loads and the app draws its first screen into the canvas, with no console error', async () => {
  const { page, problems, problem, context } = await openApp(app.browser, app.server.url);
  try {
    assert.equal(problem, '');
    await frames(page, 5);
    const { image } = await canvasShot(page, 'device');
    // Drawn pixels, not a cleared canvas: the main menu has pictures, text and buttons.
    assert.ok(colourCount(image) > 50, `only ${colourCount(image)} colours in the canvas`);
    const loader = await page.locator('#status').isVisible();
    assert.equal(loader, false, 'the loading indicator is gone after the first frame');
    const size = await page.evaluate(() => [canvas.width, canvas.height, devicePixelRatio]);
    assert.deepEqual(size, [phone.viewport.width * 2, phone.viewport.height * 2, 2]);
    const touchAction = await page.evaluate(() => getComputedStyle(canvas).touchAction);
    assert.equal(touchAction, 'none');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('turning the phone resizes the canvas and keeps drawing', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url, { scene: 'demo' });
  try {
    await page.setViewportSize({ width: 844, height: 390 });
    await frames(page, 4);
    assert.deepEqual(await page.evaluate(() => [canvas.width, canvas.height]), [1688, 780]);
    const { image } = await canvasShot(page, 'device');
    assert.equal(image.width, 1688);
    assert.ok(colourCount(image) > 20);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('without WebGL2 the page says what is missing instead of a blank screen', async () => {
  const { page, problem, context } = await openApp(app.browser, app.server.url, {
    init: () => {
      const original = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : original.call(this, kind, ...rest);
      };
      delete window.WebGL2RenderingContext;
    },
  });
  try {
    assert.match(problem, /WebGL2/);
    assert.equal(await page.locator('#status').isVisible(), true);
  } finally {
    await context.close();
  }
});

test('the manifest makes it installable and the service worker starts it again offline', async () => {
  const { page, context } = await openApp(app.browser, app.server.url, { scene: 'demo' });
  try {
    const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json());
    assert.equal(manifest.display, 'standalone');
    assert.ok(manifest.icons.some((i) => i.sizes === '512x512' && i.purpose === 'maskable'));
    for (const icon of manifest.icons) {
      const status = await page.evaluate(async (src) => (await fetch(src)).status, icon.src);
      assert.equal(status, 200, icon.src);
    }
    await page.evaluate(async () => { await navigator.serviceWorker.ready; });
    // The worker claims the page once it has cached the shell; only then can it answer offline.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 60000 });
  } finally {
    await context.close();
  }
});
