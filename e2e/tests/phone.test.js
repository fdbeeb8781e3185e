// Phone browsers: sharing through the system share sheet (or a download where the browser cannot
// share pictures), where the exported picture went, picking the same photo twice, a photo the
// browser cannot decode, and phones, tablets and desktops told apart by their size.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { writeFileSync } from 'node:fs';
import { openApp, frames, Touch, phone, desktop } from '../lib/harness.js';
import { writeTestPhoto } from '../lib/photo.js';
import { useApp, locate, tapObject, chooseFile } from '../lib/suite.js';

const app = useApp();
const photoPath = writeTestPhoto(`${tmpdir()}/studio-e2e-phone-photo-${process.pid}.png`);

const journal = (page, kind) =>
  page.evaluate((k) => (window.studioJournal || []).filter((r) => r.kind === k).map((r) => r.fields), kind);
const toasts = async (page) => (await journal(page, 'toast')).map((t) => t.text);

// Taps the named button and answers the file chooser it opens with `file`.
async function pickWith(page, touch, button, file) {
  await chooseFile(page, touch, button, file);
  await page.waitForTimeout(1000);
  await frames(page, 3);
}

// Opens the app, places the test photo and exports it; the export's download is returned.
async function exportPhoto(init) {
  const opened = await openApp(app.browser, app.server.url, { init });
  const { page } = opened;
  await page.waitForTimeout(500);
  const touch = await Touch.on(page);
  await pickWith(page, touch, 'GalleryButton', photoPath);
  const download = page.waitForEvent('download', { timeout: 15000 });
  await tapObject(page, touch, 'ExportButton', 10);
  const saved = await download;
  await page.waitForTimeout(300);
  await frames(page, 3);
  // The interstitial that follows every export.
  if (await locate(page, 'AdvertClose')) await tapObject(page, touch, 'AdvertClose', 4);
  assert.ok(await locate(page, 'ShareOtherButton'), 'the export menu is open');
  return { ...opened, touch, saved };
}

const kTiles = [['ShareWhatsAppButton', 'WhatsApp'], ['ShareFacebookButton', 'Facebook'],
  ['ShareInstagramButton', 'Instagram'], ['ShareXButton', 'X'], ['ShareTiktokButton', 'Tiktok'],
  ['ShareOtherButton', 'Other']];

test('every share button opens the share sheet with the picture and its text, inside the tap, and is logged', async () => {
  const { page, problems, context, touch, saved } = await exportPhoto(() => {
    window.sharedData = [];
    navigator.canShare = (data) => !!data;
    navigator.share = async (data) => {
      const file = data.files && data.files[0];
      const entry = {
        activeTap: navigator.userActivation ? navigator.userActivation.isActive : null,
        text: data.text, file: file && { name: file.name, type: file.type, size: file.size },
      };
      window.sharedData.push(entry);
      if (file) entry.file.head = Array.from(new Uint8Array(await file.slice(0, 4).arrayBuffer()));
    };
  });
  try {
    // The export went to the browser's downloads, and the menu says so instead of "gallery".
    const save = (await journal(page, 'gallery')).find((r) => r.op === 'save');
    assert.match(saved.suggestedFilename(), /^PhotoEditor_\d{8}_\d{6}\.png$/);
    assert.equal(save.where, `Downloaded as ${saved.suggestedFilename()}`);
    const line = await locate(page, 'ExportSavedText');
    assert.ok(line.x >= 0 && line.x + line.width <= phone.viewport.width, `the line that says so is on screen: ${JSON.stringify(line)}`);

    for (const [button] of kTiles) await tapObject(page, touch, button, 4);
    const shared = await page.evaluate(() => window.sharedData);
    assert.equal(shared.length, kTiles.length, 'one share sheet per button');
    // The apps get the smaller JPEG; the system sheet ("Other", last) the PNG.
    shared.forEach((s, i) => {
      const png = kTiles[i][1] === 'Other';
      assert.equal(s.activeTap, true, 'shared while the tap still counts as the user\'s');
      assert.match(s.text, /^I just edited this photo with this app! \S+/);
      assert.equal(s.file.name, png ? 'shared img.png' : 'shared img.jpg');
      assert.equal(s.file.type, png ? 'image/png' : 'image/jpeg');
      assert.deepEqual(s.file.head.slice(0, png ? 4 : 2), png ? [0x89, 0x50, 0x4e, 0x47] : [0xff, 0xd8]);
      assert.ok(s.file.size > 1000);
    });
    assert.ok(shared[0].file.size < shared.at(-1).file.size, 'the JPEG is the smaller file');
    const events = (await journal(page, 'analytics')).filter((e) => e.event === 'share');
    assert.deepEqual(events.map((e) => e.params[0].value), kTiles.map(([, target]) => target));
    assert.deepEqual((await toasts(page)).filter((t) => /not installed/.test(t)), []);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('where the browser cannot share pictures, a share button downloads the picture and says so', async () => {
  const { page, problems, context, touch } = await exportPhoto(() => {
    // A browser that shares text only.
    navigator.share = async () => {};
    navigator.canShare = (data) => !(data && data.files);
  });
  try {
    const download = page.waitForEvent('download', { timeout: 10000 });
    await tapObject(page, touch, 'ShareWhatsAppButton', 4);
    assert.equal((await download).suggestedFilename(), 'shared img.jpg');
    assert.ok((await toasts(page)).some((t) => /cannot share pictures: it was downloaded as "shared img.jpg"/.test(t)));
    // The app's own toast says it, clear of the share tiles a person may press next.
    await frames(page, 2);
    const toast = await locate(page, 'Toast');
    assert.ok(toast, 'the toast is shown');
    for (const name of ['ShareWhatsAppButton', 'ShareFacebookButton', 'ShareInstagramButton', 'ShareXButton',
      'ShareTiktokButton', 'ShareOtherButton']) {
      const tile = await locate(page, name);
      const apart = tile.x >= toast.x + toast.width || toast.x >= tile.x + tile.width ||
        tile.y >= toast.y + toast.height || toast.y >= tile.y + tile.height;
      assert.ok(apart, `the toast ${JSON.stringify(toast)} covers ${name} ${JSON.stringify(tile)}`);
    }
    const events = (await journal(page, 'analytics')).filter((e) => e.event === 'share');
    assert.deepEqual(events.map((e) => e.params[0].value), ['WhatsApp']);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('the same photo picked a second time is placed again', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url);
  try {
    await page.waitForTimeout(500);
    const touch = await Touch.on(page);
    await pickWith(page, touch, 'GalleryButton', photoPath);
    await pickWith(page, touch, 'ReplacePhotoButton', photoPath);
    const loads = (await journal(page, 'gallery')).filter((r) => r.op === 'load');
    assert.equal(loads.length, 2, 'both picks were loaded');
    assert.deepEqual((await toasts(page)).filter((t) => t === 'No image selected'), []);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a photo the browser cannot decode is reported as a failed load, in the log and a toast', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url);
  try {
    await page.waitForTimeout(500);
    const broken = `${tmpdir()}/studio-e2e-broken-${process.pid}.jpg`;
    writeFileSync(broken, Buffer.from('\xff\xd8\xff\xe0 not really a JPEG', 'latin1'));
    await pickWith(page, await Touch.on(page), 'GalleryButton', broken);
    assert.deepEqual(await toasts(page), ['Failed to load image']);
    assert.equal(problems.length, 1, problems.join('\n'));
    assert.match(problems[0], /Couldn't load texture from \/picked\/\d+-studio-e2e-broken-\d+\.jpg$/);
    assert.ok(await locate(page, 'GalleryButton'), 'the main menu stays');
  } finally {
    await context.close();
  }
});

test('phones are phones, tablets tablets and desktops desktops', async () => {
  const devices = [
    { name: 'phone', device: { ...phone, deviceScaleFactor: 3 }, dpi: 480, log: 'This is a phone' },
    { name: 'tablet', device: { viewport: { width: 800, height: 1280 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
      dpi: 320, log: 'This is a tablet' },
    { name: 'desktop', device: { ...desktop, viewport: { width: 1440, height: 900 } }, dpi: 96, log: 'This is a tablet' },
  ];
  for (const { name, device, dpi, log } of devices) {
    const lines = [];
    const { page, problems, context } = await openApp(app.browser, app.server.url, {
      device, init: () => {},
    });
    try {
      page.on('console', (m) => lines.push(m.text()));
      await page.reload();
      await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 60000 });
      await frames(page, 3);
      assert.equal(await page.evaluate(() => Module._studio_screen_dpi()), dpi, name);
      assert.ok(lines.includes(log), `${name}: ${lines.filter((l) => /This is/.test(l))}`);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  }
});

// A tablet's export menu: the first-frame tablet box of the preview comes late in the browser, and
// the picture still takes the room the share tiles leave under it.
test('on a tablet the exported picture takes the room over the share tiles', async () => {
  const tablet = { viewport: { width: 820, height: 1180 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  const { page, problems, context } = await openApp(app.browser, app.server.url, { device: tablet });
  try {
    await page.waitForTimeout(500);
    const touch = await Touch.on(page);
    await pickWith(page, touch, 'GalleryButton', photoPath);
    await tapObject(page, touch, 'ExportButton', 2);
    let picture = null;
    for (let i = 0; i < 150 && !picture; i++) {
      picture = await locate(page, 'ExportedImage');
      if (!picture) await page.waitForTimeout(100);
    }
    assert.ok(picture, 'the export menu opened');
    await frames(page, 3);
    picture = await locate(page, 'ExportedImage');
    const heading = await locate(page, 'ShareToText');
    assert.ok(picture.height >= 0.33 * 1180, `the picture is ${picture.width} x ${picture.height} CSS px`);
    assert.ok(Math.abs(picture.width / picture.height - 0.75) < 0.01, 'its own 3:4 shape');
    assert.ok(picture.y + picture.height <= heading.y + 0.5, 'above "Share to"');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('turned on its side, the editor lays the composition out at full height with the tools beside it, and back', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url);
  try {
    await page.waitForTimeout(500);
    await pickWith(page, await Touch.on(page), 'GalleryButton', photoPath);
    const shape = async () => ({
      composition: await locate(page, 'Composition'), tools: await locate(page, 'ToolBar'), top: await locate(page, 'TopBar'),
    });
    const tall = await shape();
    assert.ok(tall.tools.y >= tall.composition.y + tall.composition.height - 1, 'portrait: the tools under the composition');
    await page.setViewportSize({ width: 844, height: 390 });
    await frames(page, 4);
    const wide = await shape();
    assert.ok(wide.composition.height >= 0.9 * 390, `the composition is ${wide.composition.height} CSS px tall`);
    for (const part of ['tools', 'top'])
      assert.ok(wide[part].x >= wide.composition.x + wide.composition.width - 1, `${part} beside the composition`);
    assert.ok(wide.tools.x + wide.tools.width <= 844.5 && wide.tools.y + wide.tools.height <= 390.5, 'the tools on screen');
    await page.screenshot({ path: `${tmpdir()}/studio-e2e-landscape.png` });
    await page.setViewportSize(phone.viewport);
    await frames(page, 4);
    assert.deepEqual(await shape(), tall, 'upright again, the portrait layout is back');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
