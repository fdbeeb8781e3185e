// Start-up in the browser: the first frame waits only for the first screen's part of the app
// (its code sent as the build's brotli) and the cut fonts of the first screen; one WebGL2
// context is made, the app's own, which the page starts while the code downloads; the rest of
// the app comes after the first frame; the text tool's fonts come when the text tool first draws
// with them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { openApp, Touch, phone } from '../lib/harness.js';
import { writeTestPhoto } from '../lib/photo.js';
import { useApp, tapObject, locate, chooseFile, settled } from '../lib/suite.js';

const app = useApp();

const countContexts = () => {
  window.studioWebGL2Contexts = 0;
  const original = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
    if (kind === 'webgl2') window.studioWebGL2Contexts++;
    return original.call(this, kind, ...rest);
  };
};

const fetched = (page) => page.evaluate(() => performance.getEntriesByType('resource').map((e) => ({
  name: new URL(e.name).pathname, start: e.startTime, bytes: e.encodedBodySize,
})));

test('the first frame waits for the cut fonts only, and one WebGL2 context is made', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url, { init: countContexts });
  try {
    const first = await page.evaluate(() => studioPage.firstFrameMs);
    const before = (await fetched(page)).filter((e) => e.start < first);
    const fonts = before.filter((e) => e.name.includes('/fonts/')).map((e) => e.name.split('/').pop());
    assert.ok(fonts.length >= 2, `fonts before the first frame: ${fonts}`);
    for (const f of fonts) assert.match(f, /\.woff2$/, `${f} is a whole font, fetched before the first frame`);
    assert.equal(await page.evaluate(() => window.studioWebGL2Contexts), 1);
    const encodings = await page.evaluate(() => Promise.all([studioBuild.wasm, studioBuild.js].map(
      async (name) => (await fetch(name)).headers.get('content-encoding'))));
    assert.deepEqual(encodings, ['br', 'br'], 'the app\'s wasm and JS as the build compressed them');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('the rest of the app comes after the first frame, and code of it called earlier waits for it', async (t) => {
  const manifest = await (await fetch(new URL('index.html', app.server.url))).text();
  const rest = manifest.match(/"rest":"([^"]+)"/)[1];
  assert.match(rest, /^studio-rest\.[0-9a-f]+\.wasm$/);

  await t.test('as it comes by itself', async () => {
    const { page, problems, context } = await openApp(app.browser, app.server.url);
    try {
      await page.waitForFunction(() => studioPage.restMs > 0, null, { timeout: 15000 });
      const { first, restMs, early } = await page.evaluate(() => ({
        first: studioPage.firstFrameMs, restMs: studioPage.restMs, early: studioPage.restEarlyCalls }));
      // A second request is the one made on the spot, should the start screen call code of the rest.
      const fetchedRest = (await fetched(page)).filter((e) => e.name.endsWith(`/${rest}`));
      assert.ok(fetchedRest.length >= 1);
      assert.ok(fetchedRest[0].start >= first, `the rest was asked for at ${fetchedRest[0].start} ms, before the first frame at ${first} ms`);
      assert.ok(restMs > first);
      assert.equal(await page.evaluate((name) => fetch(name).then((r) => r.headers.get('content-encoding')), rest), 'br');
      // Code of the rest that the start screen runs costs a wait on the spot; the list of the
      // first screen's functions wants writing again then (e2e/first-screen-profile.mjs).
      if (early > 0) console.log(`note: the start screen called code of the rest ${early} time(s) before it came`);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  await t.test('held back: the app fetches it on the spot, and the editor opens', async () => {
    const context = await app.browser.newContext({ ...phone });
    try {
      // The page's own request (after the first frame) gets no answer; the one the app makes on
      // the spot goes through.
      let asked = 0;
      await context.route(/studio-rest\.[0-9a-f]+\.wasm/, (route) => (asked++ === 0 ? undefined : route.continue()));
      const page = await context.newPage();
      const problems = [];
      page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
      page.on('pageerror', (e) => problems.push(e.message));
      // Without the service worker, whose own download of the site would ask for the rest too.
      await page.goto(`${app.server.url}?nosw`);
      await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 30000 });
      await page.waitForTimeout(300);
      const touch = await Touch.on(page);
      await chooseFile(page, touch, 'GalleryButton', writeTestPhoto(`${tmpdir()}/studio-e2e-rest-${process.pid}.png`));
      assert.ok(await page.evaluate(() => studioPage.restMs) > 0, 'the rest came when its code was called');
      assert.ok(await page.evaluate(() => studioPage.restEarlyCalls) >= 1);
      assert.equal(asked, 2);
      await settled(page);
      assert.ok(await locate(page, 'UserImageContainer'), 'the editor shows the photo');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});

test('the text tool fetches its fonts when it first shows them', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url);
  try {
    const touch = await Touch.on(page);
    await page.waitForTimeout(800);
    await chooseFile(page, touch, 'GalleryButton', writeTestPhoto(`${tmpdir()}/studio-e2e-startup-${process.pid}.png`));
    await page.waitForTimeout(1500);
    const textFonts = async () => (await fetched(page)).filter((e) => /Roboto-Bold\.ttf|Lato-Black\.ttf/.test(e.name));
    assert.deepEqual(await textFonts(), [], 'no text tool font before the text tool');
    // The tool bar scrolls sideways on a phone: bring the text button into view.
    const width = await page.evaluate(() => innerWidth);
    for (let i = 0; i < 4; i++) {
      const button = await locate(page, 'TextButton');
      if (!button || button.center.x < width - 40) break;
      await touch.drag({ x: width - 60, y: button.center.y }, { x: 60, y: button.center.y }, 10);
      await page.waitForTimeout(600);
    }
    await tapObject(page, touch, 'TextButton', 3);
    await page.waitForFunction(() => document.fonts.check('20px "Roboto-Bold"') &&
      [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'Roboto-Bold' && f.status === 'loaded'),
    null, { timeout: 10000 });
    assert.ok((await textFonts()).length >= 1, 'the text tool font was fetched');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('the catalogue comes after the first frame: thumbnails when a sheet opens, a picture when chosen', async () => {
  const manifest = await (await fetch(new URL('catalogue/catalogue.json', app.server.url))).json();
  const stickers = manifest.groups.filter((g) => g.kind === 'sticker').flatMap((g) => g.items);
  const { page, problems, context } = await openApp(app.browser, app.server.url);
  try {
    const first = await page.evaluate(() => studioPage.firstFrameMs);
    // The start screen's sample montage lives beside the catalogue's pictures but is no item of it.
    const catalogue = async () => (await fetched(page))
      .filter((e) => e.name.includes('/catalogue/') && !e.name.endsWith('/start-sample.png'));
    assert.deepEqual((await catalogue()).filter((e) => e.start < first), [], 'nothing of the catalogue before the first frame');
    assert.ok((await fetched(page)).filter((e) => e.name.endsWith('/start-sample.png')).every((e) => e.start >= first),
      'the start screen\'s sample comes after the first frame');

    const touch = await Touch.on(page);
    await page.waitForTimeout(800);
    await chooseFile(page, touch, 'GalleryButton', writeTestPhoto(`${tmpdir()}/studio-e2e-catalogue-${process.pid}.png`));
    await page.waitForTimeout(1500);
    const thumbs = async () => (await catalogue()).filter((e) => e.name.endsWith('.thumb.png'));
    const pictures = async () => (await catalogue()).filter((e) => e.name.endsWith('.png') && !e.name.endsWith('.thumb.png'));
    assert.deepEqual(await thumbs(), [], 'no thumbnail before a sheet opens');
    // The frame and the backdrop start on their first pictures: those two, and no other.
    assert.equal((await pictures()).length, 2, JSON.stringify(await pictures()));

    await tapObject(page, touch, 'StickerButton', 3);
    await page.waitForFunction((n) => performance.getEntriesByType('resource')
      .filter((e) => e.name.endsWith('.thumb.png')).length >= n, stickers.length, { timeout: 15000 });
    assert.equal((await thumbs()).length, stickers.length, 'the sticker sheet fetched its thumbnails only');
    assert.equal((await pictures()).length, 2);
    await tapObject(page, touch, 'StickerSelectionItem_0_0', 3);
    await page.waitForFunction(() => performance.getEntriesByType('resource')
      .filter((e) => /\/catalogue\/.*[^b]\.png$/.test(e.name) && !e.name.endsWith('/start-sample.png')).length >= 3,
    null, { timeout: 15000 });
    const chosen = (await pictures()).map((e) => e.name.split('/').pop());
    assert.ok(chosen.includes(`${stickers[0].id}.png`), `the chosen sticker's picture came: ${chosen}`);
    assert.ok(await locate(page, 'Sticker'), 'the sticker is on the composition');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
