// "Fit face" in the browser: the model is fetched from the site on the first fit, run in
// WebAssembly, and the photo's face ends up in the costume's opening.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { openApp, frames, Touch } from '../lib/harness.js';
import { useApp, locate, tapObject, chooseFile } from '../lib/suite.js';

const app = useApp();
const astronaut = fileURLToPath(new URL('../../tests/scenarios/photos/astronaut.jpg', import.meta.url));
// Where a person sees the astronaut's face in the 512 x 512 photo, as fractions (y down).
const face = { x: 222 / 512, y: 128 / 512 };
// Where the face belongs in the outfit the frame starts on (the catalogue's first), from the site's
// manifest, as fractions of the frame (y up): the opening is the whole face, hairline to chin, and
// the face's middle (the detector's brows-to-chin box) sits a fifth of its half-height below its
// centre, so the chin meets the opening's bottom.
async function firstOpening(siteUrl) {
  const manifest = await (await fetch(new URL('catalogue/catalogue.json', siteUrl))).json();
  const item = manifest.groups.find((g) => g.kind === 'outfit').items[0];
  return { x: item.face.cx / item.width, y: 1 - (item.face.cy + 0.2 * item.face.ry) / item.height, width: 2 * item.face.rx / item.width };
}

test('the face fit fetches its model and puts the face in the costume opening', async () => {
  const opening = await firstOpening(app.server.url);
  const { page, problems, context } = await openApp(app.browser, app.server.url);
  try {
    await page.waitForTimeout(800);
    const detections = [];
    page.on('console', (m) => { if (m.text().includes('Face detection:')) detections.push(m.text()); });
    const touch = await Touch.on(page);
    await chooseFile(page, touch, 'GalleryButton', astronaut);
    await page.waitForTimeout(1200);
    assert.ok(await locate(page, 'FaceFitHint'), 'the hint is offered once the photo is placed');
    const placed = await locate(page, 'UserImageContainer');

    const model = page.waitForResponse((r) => r.url().includes('/assets/models/') && r.ok(), { timeout: 15000 });
    await tapObject(page, touch, 'FaceFitHintFitButton', 2);
    await model;
    // The detector runs on the frame after the model arrives.
    for (let i = 0; i < 40 && (await locate(page, 'UserImageContainer')).width < placed.width * 1.5; i++)
      await frames(page, 2);

    const photo = await locate(page, 'UserImageContainer');
    const frame = await locate(page, 'Foreground');
    assert.ok(photo.width > placed.width * 1.5, `the photo was scaled up to fill the opening (${placed.width} -> ${photo.width})`);
    const faceAt = { x: photo.x + face.x * photo.width, y: photo.y + face.y * photo.height };
    const openAt = { x: frame.x + opening.x * frame.width, y: frame.y + (1 - opening.y) * frame.height };
    const off = Math.hypot(faceAt.x - openAt.x, faceAt.y - openAt.y);
    assert.ok(off < 0.12 * opening.width * frame.width, `face ${JSON.stringify(faceAt)} vs opening ${JSON.stringify(openAt)}`);
    assert.ok(detections.length === 1, `one detection reported: ${detections}`);
    // The detection's own time in WebAssembly, for the record.
    console.log(`# ${detections[0]}`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
