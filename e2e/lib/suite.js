// One server and one browser for a whole test file.
import { before, after } from 'node:test';
import { startServer, launchBrowser } from './harness.js';
import { locate } from './locate.js';

export { locate };

export function useApp() {
  const shared = { server: null, browser: null };
  before(async () => {
    shared.server = await startServer();
    shared.browser = await launchBrowser();
  });
  after(async () => {
    await shared.browser?.close();
    const stopped = await shared.server?.stop();
    // The server must stop cleanly on Ctrl-C (SIGINT), exit code 0.
    if (stopped && stopped.code !== 0) throw new Error(`studio-serve stopped with ${JSON.stringify(stopped)}`);
  });
  return shared;
}

// Pixels that are not the clear colour or near it (the empty screen is rgb(20, 20, 26)).
export const notBackground = (r, g, b) => Math.abs(r - 20) + Math.abs(g - 20) + Math.abs(b - 26) > 40;

export function boundingBox(image, pick) {
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity, n = 0;
  for (let y = 0; y < image.height; y++)
    for (let x = 0; x < image.width; x++) {
      const i = (y * image.width + x) * 4;
      if (pick(image.data[i], image.data[i + 1], image.data[i + 2])) {
        n++;
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
      }
    }
  return { minX, minY, maxX, maxY, width: maxX - minX + 1, height: maxY - minY + 1, count: n };
}

// A quick tap with a real touch on the named object's centre.
export async function tapObject(page, touch, name, framesAfter = 3) {
  const where = await locate(page, name);
  if (!where) throw new Error(`no active object named ${name}`);
  const { frames } = await import('./harness.js');
  await touch.send('touchStart', [where.center]);
  await frames(page, 2);
  await touch.send('touchEnd', []);
  await frames(page, framesAfter);
  return where;
}

// Until the app has drawn no frame for half a second: whatever was started has settled.
export async function settled(page, timeout = 30000) {
  const end = Date.now() + timeout;
  let last = -1;
  while (Date.now() < end) {
    const now = await page.evaluate(() => studioPage.frames);
    if (now === last) return;
    last = now;
    await page.waitForTimeout(500);
  }
  throw new Error('the app never went idle');
}

// Until no toast is up: a toast may lie over the composition, and a shot compared pixel for
// pixel waits for it to go.
export async function noToast(page, timeout = 10000) {
  const end = Date.now() + timeout;
  while (await locate(page, 'Toast')) {
    if (Date.now() > end) throw new Error('a toast stayed up');
    await page.waitForTimeout(100);
  }
}

// The pixels of a box of a decoded canvas shot, as one string to compare.
export function pixelsIn(image, box) {
  const rows = [];
  for (let y = Math.ceil(box.y); y < Math.floor(box.y + box.height); y++) {
    const from = (y * image.width + Math.ceil(box.x)) * 4;
    rows.push(Buffer.from(image.data.subarray(from, from + Math.floor(box.width - 1) * 4)).toString('base64'));
  }
  return rows.join('\n');
}

// Taps the named button with a real touch and gives the file chooser it opens the file.
export async function chooseFile(page, touch, button, file) {
  const chooser = page.waitForEvent('filechooser', { timeout: 15000 });
  await tapObject(page, touch, button, 0);
  await (await chooser).setFiles(file);
}

// How many draft saves the app's journal reports as stored.
export const draftSaves = (page) => page.evaluate(() =>
  (window.studioJournal || []).filter((r) => r.kind === 'draft' && r.fields.op === 'save' && r.fields.ok).length);

// Until at least `count` draft saves are stored and what they started has settled.
export async function draftStored(page, count) {
  await page.waitForFunction((n) =>
    (window.studioJournal || []).filter((r) => r.kind === 'draft' && r.fields.op === 'save' && r.fields.ok).length >= n,
  count, { timeout: 30000 });
  await settled(page);
}

// Exports, closes the advert that may follow and presses "Project" in the export menu: the
// project file's download, or undefined when none came within `seconds`.
export async function saveProject(page, touch, seconds) {
  const downloads = [];
  const take = (d) => downloads.push(d);
  page.on('download', take);
  await tapObject(page, touch, 'ExportButton', 3);
  await page.waitForTimeout(2500);
  for (let i = 0; i < 10 && (await locate(page, 'AdvertClose')); i++) {
    await tapObject(page, touch, 'AdvertClose', 3);
    await page.waitForTimeout(500);
  }
  await tapObject(page, touch, 'SaveProjectButton', 3);
  const isProject = (d) => d.suggestedFilename().endsWith('.montage');
  for (let i = 0; i < seconds * 4 && !downloads.some(isProject); i++)
    await page.waitForTimeout(250);
  page.off('download', take);
  return downloads.find(isProject);
}

// Starts timing the page's own animation frames (a ticker of its own, so it runs whether or not
// the app draws); the function it gives back stops it and resolves to the longest frame in ms.
export async function watchFrames(page) {
  await page.evaluate(() => {
    const w = window.studioFrameWatch = { longest: 0, last: performance.now(), running: true };
    const tick = (now) => {
      w.longest = Math.max(w.longest, now - w.last);
      w.last = now;
      if (w.running) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  return () => page.evaluate(() => {
    window.studioFrameWatch.running = false;
    return window.studioFrameWatch.longest;
  });
}

// The stored draft's bytes (a Buffer), read from the page's IndexedDB.
export const storedDraft = async (page) => Buffer.from(await page.evaluate(() => new Promise((resolve, reject) => {
  const open = indexedDB.open('MontageStudioDrafts', 1);
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const get = open.result.transaction('drafts', 'readonly').objectStore('drafts').get('current');
    get.onsuccess = () => {
      const bytes = get.result.bytes;
      let text = '';
      for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
      open.result.close();
      resolve(btoa(text));
    };
    get.onerror = () => reject(get.error);
  };
})), 'base64');
