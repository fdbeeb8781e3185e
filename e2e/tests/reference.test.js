// A phone-sized screenshot kept as a reference image; the canvas must match it within a tolerance
// (the software rasteriser and font hinting may move a few edge pixels, never the layout).
// UPDATE_REFERENCE=1 writes the reference anew.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { openApp, frames, canvasShot } from '../lib/harness.js';
import { decodePng, differingShare } from '../lib/png.js';
import { useApp } from '../lib/suite.js';

const app = useApp();

// The sample promotion with its shake turned off (line 4), so the screenshot does not depend on
// where the shake happens to be.
const stillPromotion = () => {
  const realFetch = window.fetch;
  window.fetch = async (input, options) => {
    const response = await realFetch(input, options);
    const url = typeof input === 'string' ? input : input.url;
    if (!url.endsWith('/promotion/promotion.txt') || !response.ok) return response;
    const lines = (await response.text()).split('\n');
    lines[3] = 'no';
    return new Response(lines.join('\n'), { status: 200, headers: { 'Content-Type': 'text/plain' } });
  };
};
const here = new URL('..', import.meta.url).pathname;

async function compare(name, scene) {
  const reference = `${here}reference/${name}.png`;
  const { page, problems, context } = await openApp(app.browser, app.server.url, { scene, init: stillPromotion });
  try {
    // Let start-up animations and fades settle.
    await page.waitForTimeout(1500);
    await frames(page, 3);
    const { png, image } = await canvasShot(page, 'device');
    mkdirSync(`${here}results`, { recursive: true });
    writeFileSync(`${here}results/${name}.png`, png);
    if (process.env.UPDATE_REFERENCE === '1' || !existsSync(reference)) {
      assert.ok(process.env.UPDATE_REFERENCE === '1', `no reference ${reference}; run with UPDATE_REFERENCE=1`);
      writeFileSync(reference, png);
      return;
    }
    const share = differingShare(decodePng(readFileSync(reference)), image, 24);
    assert.ok(share < 0.01, `${(share * 100).toFixed(2)} % of the pixels differ from ${reference} ` +
      `(see results/${name}.png)`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
}

test('the demo scene on a phone matches its reference image', () => compare('demo-phone', 'demo'));
test('the start screen on a phone matches its reference image', () => compare('start-phone', undefined));
