// Writes backends/web/site/first-screen.txt, the functions the page waits for before its first
// frame: the built app, counting the functions it runs (split_wasm.py instrument), is opened in
// Chromium at phone, tablet, landscape and desktop sizes, and the functions any of them ran are
// listed (split_wasm.py list). Each count is read a second after the first frame, with the rest
// of the app held back as a slow network would, so the frames the start screen draws while the
// rest is on its way are in the list too, and after a resize, a mouse move and a key press,
// which may come before the first frame. Run it after a web build whenever the first screen
// runs new code; the next build cuts the app by the new list.
//
//   node e2e/first-screen-profile.mjs [BUILD_DIR]     (default build/web; STUDIO_SERVE as for e2e/run)
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, launchBrowser } from './lib/harness.js';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const build = resolve(process.argv[2] ?? join(root, 'build/web'));
const orig = join(build, 'backends/web/studio-web.wasm.orig');
const script = join(root, 'backends/web/site/split_wasm.py');
const list = join(root, 'backends/web/site/first-screen.txt');
if (!existsSync(orig)) throw new Error(`no ${orig}: build the web target first`);
if (!process.env.STUDIO_SERVE) {
  for (const preset of ['ci', 'release', 'debug']) {
    const serve = join(root, `build/${preset}/backends/web/studio-serve`);
    if (existsSync(serve)) { process.env.STUDIO_SERVE = serve; break; }
  }
}

// The built site with the counting app (the whole app) in place of the first part.
const work = mkdtempSync(join(tmpdir(), 'studio-first-screen-'));
const site = join(work, 'site');
cpSync(join(build, 'site'), site, { recursive: true });
const index = readFileSync(join(site, 'index.html'), 'utf8');
const wasm = index.match(/"wasm":"([^"]+)"/)[1];
rmSync(join(site, `${wasm}.br`), { force: true });
execFileSync('python3', [script, 'instrument', orig, join(site, wasm)], { stdio: 'inherit' });
process.env.STUDIO_SITE = site;

const devices = {
  phone: { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true },
  tablet: { viewport: { width: 820, height: 1180 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  landscape: { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  desktop: { viewport: { width: 1440, height: 900 }, deviceScaleFactor: 1 },
};
const readCount = () => {
  const write = Module.asm.__write_profile;
  const length = write(0, 0);
  const at = Module._malloc(length);
  write(at, length);
  const bytes = Array.from(Module.HEAPU8.subarray(at, at + length));
  Module._free(at);
  return bytes;
};

const server = await startServer();
const browser = await launchBrowser();
const profiles = [];
try {
  for (const [name, device] of Object.entries(devices)) {
    const context = await browser.newContext(device);
    // Never answered: what waits for the rest keeps waiting.
    await context.route(/studio-rest\.[0-9a-f]+\.wasm/, () => {});
    const page = await context.newPage();
    await page.goto(`${server.url}?nosw`);
    await page.waitForFunction(() => window.studioPage && studioPage.firstFrameMs > 0, null, { timeout: 60000 });
    // What the browser may send before the first frame too: a new size, a pointer moving, a key
    // (each with what the app does on it, which is in the list then).
    await page.setViewportSize({ width: device.viewport.width + 8, height: device.viewport.height });
    await page.waitForTimeout(200);
    await page.setViewportSize(device.viewport);
    await page.mouse.move(device.viewport.width / 2, device.viewport.height / 2);
    await page.keyboard.press('Shift');
    await page.waitForTimeout(1000);
    const file = join(work, `${name}.profile`);
    writeFileSync(file, Buffer.from(await page.evaluate(readCount)));
    profiles.push(file);
    await context.close();
  }
} finally {
  await browser.close();
  await server.stop();
}
execFileSync('python3', [script, 'list', orig, list, ...profiles], { stdio: 'inherit' });
rmSync(work, { recursive: true, force: true });
console.log(`Wrote ${list}`);
