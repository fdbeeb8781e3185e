// The page's web requests keep the native requests' bounds: an answer larger than the limit is
// refused as it streams in, and the caller is told why instead of the heap filling up.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp } from '../lib/harness.js';
import { useApp } from '../lib/suite.js';

const app = useApp();

// The promotion box's text answer swapped for an endless-looking one: 6 MB, past the 4 MB text limit,
// with no declared length, so only counting the streamed bytes can stop it.
const hugePromotion = () => {
  const realFetch = window.fetch;
  window.streamedBytes = 0;
  window.fetch = async (input, options) => {
    const url = typeof input === 'string' ? input : input.url;
    if (!url.endsWith('/promotion/promotion.txt')) return realFetch(input, options);
    const chunk = new Uint8Array(256 << 10).fill(0x61);
    let sent = 0;
    const body = new ReadableStream({
      pull(controller) {
        if (sent >= 24) { controller.close(); return; }
        sent++;
        window.streamedBytes += chunk.length;
        controller.enqueue(chunk);
      },
    });
    return new Response(body, { status: 200, headers: { 'Content-Type': 'text/plain' } });
  };
};

test('a text answer past its limit is refused while it streams, and the caller hears why', async () => {
  const { page, problems, context } = await openApp(app.browser, app.server.url, { init: hugePromotion });
  try {
    const logged = [];
    page.on('console', (m) => logged.push(m.text()));
    await page.waitForFunction(() => window.streamedBytes > 0, null, { timeout: 15000 });
    await page.waitForTimeout(1500);
    const streamed = await page.evaluate(() => window.streamedBytes);
    assert.ok(streamed <= (4 << 20) + (512 << 10), `reading stopped near the limit, not at the end (${streamed} bytes read)`);
    const said = [...problems, ...logged].join('\n');
    assert.match(said, /larger than 4194304 bytes/, said);
  } finally {
    await context.close();
  }
});
