// Text labels in the browser: the keyboard comes up as the text tool opens, a typed label is
// placed, tapped and edited again, and the exported picture carries it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { openApp, frames, canvasShot, Touch } from '../lib/harness.js';
import { decodePng } from '../lib/png.js';
import { writeTestPhoto } from '../lib/photo.js';
import { useApp, boundingBox, locate, tapObject, chooseFile } from '../lib/suite.js';

const app = useApp();
// The yellow swatch's colour, which nothing else in the editor or the test photo has.
const yellow = (r, g, b) => r > 225 && g > 185 && g < 235 && b < 70;
// The pill behind light text: near-black.
const nearBlack = (r, g, b) => r < 32 && g < 32 && b < 40;

const keyboardFocused = (page) => page.evaluate(() => document.activeElement?.id === 'keyboard');

async function pickPhoto(page, touch) {
  await chooseFile(page, touch, 'GalleryButton', writeTestPhoto(`${tmpdir()}/studio-e2e-text-${process.pid}.png`));
  await page.waitForTimeout(1200);
}

// Taps a tool bar button, scrolling the row first when the button is past the screen's edge.
async function tapTool(page, touch, name) {
  const width = page.viewportSize().width;
  for (let i = 0; i < 4; i++) {
    const where = await locate(page, name);
    if (where && where.x + where.width <= width) break;
    const bar = await locate(page, 'ToolBar');
    const y = bar.center.y;
    await touch.drag({ x: width * 0.8, y }, { x: width * 0.2, y }, 8);
    await page.waitForTimeout(400);
  }
  return tapObject(page, touch, name, 3);
}

test('a label is typed, tapped and edited again, and the export shows it', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url);
  try {
    await page.waitForTimeout(800);
    const touch = await Touch.on(page);
    await pickPhoto(page, touch);

    await tapTool(page, touch, 'TextButton');
    assert.ok(await locate(page, 'TextMenu'), 'the text menu is open');
    assert.ok(await keyboardFocused(page), 'the page input behind the phone keyboard has focus at once');
    // What a phone keyboard sends: text input, no key events.
    await page.keyboard.insertText('Hello Tokyo');
    await frames(page, 2);
    await tapObject(page, touch, 'TextSwatchYellow');
    await tapObject(page, touch, 'TextPlaceButton');
    assert.equal(await locate(page, 'TextMenu'), null, 'placing closes the menu');
    const placed = await locate(page, 'PlacedText');
    assert.ok(placed, 'a label is placed');
    const composition = await locate(page, 'TextContainer');
    assert.ok(placed.x >= composition.x && placed.x + placed.width <= composition.x + composition.width,
      `the label (${placed.x}, ${placed.width}) fits the composition (${composition.x}, ${composition.width})`);
    const first = boundingBox((await canvasShot(page)).image, yellow);
    assert.ok(first.count > 800, `the yellow text is drawn (${first.count} pixels)`);

    // The new label is selected, so one tap opens it for editing.
    await tapObject(page, touch, 'PlacedText');
    assert.ok(await locate(page, 'TextMenu'), 'a tap on the label opens the text menu');
    assert.ok(await keyboardFocused(page), 'with the keyboard up again');
    await page.keyboard.insertText(' at night');
    await frames(page, 2);
    await tapObject(page, touch, 'TextLookPill');
    await tapObject(page, touch, 'TextPlaceButton');
    const edited = await locate(page, 'PlacedText');
    assert.ok(edited.width > placed.width, `the longer text makes a wider label (${placed.width} to ${edited.width})`);
    assert.ok(edited.x >= composition.x - 0.5 && edited.x + edited.width <= composition.x + composition.width + 0.5);
    const shot = (await canvasShot(page)).image;
    const box = { x: Math.round(edited.x), y: Math.round(edited.y), w: Math.round(edited.width), h: Math.round(edited.height) };
    let pill = 0;
    for (let y = box.y; y < box.y + box.h; y++)
      for (let x = box.x; x < box.x + box.w; x++) {
        const i = (y * shot.width + x) * 4;
        if (nearBlack(shot.data[i], shot.data[i + 1], shot.data[i + 2])) pill++;
      }
    assert.ok(pill > box.w * box.h * 0.3, `the pill fills the label's box behind the text (${pill} pixels)`);

    const download = page.waitForEvent('download', { timeout: 20000 });
    await tapObject(page, touch, 'ExportButton', 3);
    const file = await (await download).path();
    const exported = decodePng(readFileSync(file));
    const text = boundingBox(exported, yellow);
    assert.ok(text.count > 800, `the exported picture carries the yellow label (${text.count} pixels)`);
    assert.ok(boundingBox(exported, nearBlack).count > text.count, 'and its pill');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// Each glyph starts where the browser's own layout of the whole line puts it: drawn one by one at
// the app's pens, the line matches the browser drawing it whole, and no letter runs into the
// one after a kerned pair ("Yes": the e pushed into the s).
test('glyphs sit where the browser lays the whole line out, kerned pairs included', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url);
  try {
    const results = await page.evaluate(() => {
      const family = Module.studioFonts['fonts/DejaVuSans.ttf'];
      const pensOf = (text, size) => {
        const bytes = new TextEncoder().encode(text + '\0');
        const textPtr = Module._malloc(bytes.length), outPtr = Module._malloc(4 * bytes.length);
        Module.HEAPU8.set(bytes, textPtr);
        const n = Module._studio_text_pens(textPtr, size, outPtr, bytes.length);
        const pens = Array.from(new Float32Array(Module.HEAPU8.buffer, outPtr, n));
        Module._free(textPtr);
        Module._free(outPtr);
        return pens;
      };
      const plane = (w, h) => {
        const c = document.createElement('canvas');
        c.width = w; c.height = h;
        const ctx = c.getContext('2d', { willReadFrequently: true });
        return ctx;
      };
      const alpha = (ctx) => {
        const d = ctx.getImageData(0, 0, ctx.canvas.width, ctx.canvas.height).data;
        const a = new Uint8Array(d.length / 4);
        for (let i = 0; i < a.length; i++) a[i] = d[i * 4 + 3];
        return a;
      };
      const out = [];
      for (const text of ['To', 'Yes', 'Text:', 'AV', 'Wa', 'Tokyo']) {
        for (const size of [16, 32, 64]) {
          const pens = pensOf(text, size);
          const letters = Array.from(text);
          const w = Math.ceil(size * (letters.length + 1)), h = Math.ceil(size * 1.5), base = Math.round(size * 1.1);
          const whole = plane(w, h);
          whole.font = `${size}px "${family}"`;
          whole.fillText(text, 4, base);
          const expected = alpha(whole);
          const ink = letters.map((letter, i) => {
            const one = plane(w, h);
            one.font = whole.font;
            one.fillText(letter, 4 + pens[i], base);
            return alpha(one);
          });
          let differing = 0, inked = 0, collided = 0;
          for (let p = 0; p < expected.length; p++) {
            const drawn = Math.min(255, ink.reduce((sum, a) => sum + a[p], 0));
            if (expected[p] > 128) inked++;
            if (Math.abs(drawn - expected[p]) > 96) differing++;
          }
          for (let i = 0; i + 1 < ink.length; i++)
            for (let p = 0; p < expected.length; p++)
              if (ink[i][p] > 128 && ink[i + 1][p] > 128) collided++;
          out.push({ text, size, glyphs: pens.length, letters: letters.length, inked, differing, collided });
        }
      }
      return out;
    });
    for (const r of results) {
      assert.equal(r.glyphs, r.letters, `${r.text} at ${r.size} px: one glyph a letter`);
      assert.ok(r.inked > 20, `${r.text} at ${r.size} px has ink (${r.inked} pixels)`);
      assert.ok(r.differing <= r.inked * 0.02,
        `${r.text} at ${r.size} px: ${r.differing} of ${r.inked} inked pixels away from the browser's own layout`);
      assert.equal(r.collided, 0, `${r.text} at ${r.size} px: neighbouring letters share ${r.collided} pixels`);
    }
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
