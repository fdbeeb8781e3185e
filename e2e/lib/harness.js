// Starts the product's own server on a free port and Debian's Chromium through playwright-core,
// and opens the editor in a fresh context. Settings come from the environment:
//   STUDIO_SERVE  the studio-serve executable      STUDIO_SITE  the built site folder
//   CHROMIUM      the browser (else chromium on PATH)
import { spawn, execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { chromium } from 'playwright-core';

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('No Chromium found: install the chromium package or set CHROMIUM.');
}

export async function startServer() {
  const serve = process.env.STUDIO_SERVE, site = process.env.STUDIO_SITE;
  if (!serve || !existsSync(serve)) throw new Error(`STUDIO_SERVE (${serve}) is not a built studio-serve`);
  if (!site || !existsSync(`${site}/index.html`)) throw new Error(`STUDIO_SITE (${site}) has no built site`);
  const child = spawn(serve, ['--root', site, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('studio-serve did not print its address')), 10000);
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const m = text.match(/http:\/\/[^\s]+\//);
      if (m) { clearTimeout(timer); resolve(m[0]); }
    });
    child.on('exit', (code) => reject(new Error(`studio-serve exited with ${code}`)));
  });
  return {
    url,
    stop: () => new Promise((resolve) => {
      child.once('exit', (code, signal) => resolve({ code, signal }));
      child.kill('SIGINT');
    }),
  };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: [
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync',
    ],
  });
}

export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
export const desktop = { viewport: { width: 800, height: 600 }, deviceScaleFactor: 1 };

// Opens the editor and waits for its first drawn frame. Console errors and page errors are
// collected in `problems`; tests assert it stays empty. Requests whose URL matches a pattern of
// `blocked` fail as a network error would.
export async function openApp(browser, baseUrl, { device = phone, scene, query = '', init, blocked = [] } = {}) {
  const context = await browser.newContext({ ...device });
  if (init) await context.addInitScript(init);
  for (const pattern of blocked) await context.route(pattern, (route) => route.abort('failed'));
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page: ${e.message}`));
  const params = new URLSearchParams(query);
  if (scene) params.set('scene', scene);
  const search = params.toString();
  const started = Date.now();
  await page.goto(baseUrl + (search ? `?${search}` : ''));
  await page.waitForFunction(() => document.body.dataset.ready === '1' || document.body.dataset.problem, null,
    { timeout: 60000 });
  const problem = await page.evaluate(() => document.body.dataset.problem || '');
  return { context, page, problems, problem, openedMs: Date.now() - started };
}

// Resolves after n animation frames of the page (each one runs an engine frame).
export async function frames(page, n = 2) {
  await page.evaluate((count) => new Promise((resolve) => {
    let left = count;
    const step = () => (--left <= 0 ? resolve() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), n);
}

// Real touch events through the DevTools protocol. Points are CSS pixels.
export class Touch {
  constructor(session, page) { this.session = session; this.page = page; }
  static async on(page) { return new Touch(await page.context().newCDPSession(page), page); }
  async send(type, points) {
    await this.session.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: p.id ?? i, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }
  async drag(from, to, steps = 10) {
    await this.send('touchStart', [from]);
    await frames(this.page, 2);
    for (let i = 1; i <= steps; i++) {
      const t = i / steps;
      await this.send('touchMove', [{ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t }]);
      await frames(this.page, 1);
    }
    await this.send('touchEnd', []);
    await frames(this.page, 3);
  }
  // Two fingers around a centre: the distance goes from→to and the line between them turns by `turn` degrees.
  async pinch(center, from, to, turn = 0, steps = 20, each = async () => {}) {
    const fingers = (d, deg) => {
      const a = (deg * Math.PI) / 180, hx = Math.cos(a) * d / 2, hy = -Math.sin(a) * d / 2;
      return [{ x: center.x - hx, y: center.y - hy, id: 0 }, { x: center.x + hx, y: center.y + hy, id: 1 }];
    };
    await this.send('touchStart', fingers(from, 0));
    await frames(this.page, 2);
    for (let i = 1; i <= steps; i++) {
      const t = i / steps;
      await this.send('touchMove', fingers(from + (to - from) * t, turn * t));
      await each(i);
    }
    await this.send('touchEnd', []);
    await frames(this.page, 3);
  }
}

export async function canvasShot(page, scale = 'css') {
  const { decodePng } = await import('./png.js');
  const png = await page.locator('#canvas').screenshot({ scale, animations: 'allow' });
  return { png, image: decodePng(png) };
}
