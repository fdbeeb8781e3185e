// The editor in the browser side by side with the same scene built on Konva and on Fabric.js:
// one Chromium session, each page in turn on a phone viewport, the same photo, pinch, erase and
// the export of the composition at the photo's own pixel density (ours: the Best export into the
// album, then canvas.toBlob of the same pixels; Konva's stage.toBlob with a pixelRatio, Fabric's
// toBlob with a multiplier, from the press on an export button until the PNG blob; every page's
// output is the composition at the photo's density with its long side capped at 4096 px).
// Prints one table of medians. When the web build made it (build/web/bench-floor), a fourth page
// gives the start-up rows a floor: an empty Emscripten page that makes a WebGL2 context and
// clears it once (bench/web/floor), what any app of ours pays before its own code draws.
//
//   node run.mjs --site DIR --serve STUDIO_SERVE [--runs N] [--quick] [--export-only] [--startup-only]
//
// --export-only measures only the pick, the erasing and the export (the export rows' figures).
// --startup-only measures only the first frame, the bytes before it and our app's second part.
// --save-exports DIR writes each page's last exported PNG there, to look at.
// --pages ours,konva measures only the pages named.
// --trace DIR records a Chromium trace of each page's last export there and prints, per thread,
// how long it was busy from the press to the PNG (where the time of an export goes).
// --quick is the smoke CI runs: one run, a small photo, short waits; its figures mean little.
import { spawn, execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { dirname, join, extname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { tmpdir } from 'node:os';
import { chromium } from 'playwright-core';
import { writeScene } from './scene.mjs';
import { locate as whereIs } from '../../e2e/lib/locate.js';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const quick = args.includes('--quick');
const exportOnly = args.includes('--export-only');
const startupOnly = args.includes('--startup-only');
const saveExports = option('--save-exports', '');
const traceDir = option('--trace', '');
const runs = Number(option('--runs', quick ? 1 : 5));
const site = option('--site', join(here, '../../build/web/site'));
const serve = option('--serve', '');
const idleSeconds = quick ? 1 : 3;
// The floor: an empty Emscripten page clearing a WebGL2 canvas, measured with the start-up rows
// only, when the web build made it.
const floorDir = join(site, '../bench-floor');
const hasFloor = existsSync(join(floorDir, 'bench-floor.js'));
if (!existsSync(join(site, 'index.html'))) throw new Error(`no built site in ${site}`);
if (!serve || !existsSync(serve)) throw new Error('--serve must name a built studio-serve');

const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- servers: ours is the product's own; the peers' pages come from a small one here.
async function startStudioServe() {
  const child = spawn(serve, ['--root', site, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (c) => {
      text += c;
      const m = text.match(/http:\/\/[^\s]+\//);
      if (m) resolve(m[0]);
    });
    child.on('exit', (code) => reject(new Error(`studio-serve exited with ${code}`)));
  });
  return { url, stop: () => child.kill('SIGINT') };
}

function startPeerServer(sceneDir) {
  const files = {
    '/lib/konva.min.js': join(here, 'node_modules/konva/konva.min.js'),
    '/lib/fabric.min.js': join(here, 'node_modules/fabric/dist/index.min.js'),
    // The floor page's app, built beside the site (backends/web/web.cmake, bench-floor).
    '/lib/floor.js': join(floorDir, 'bench-floor.js'),
    '/lib/bench-floor.wasm': join(floorDir, 'bench-floor.wasm'),
  };
  // The backdrop and costume our editor starts with, so every page exports the same pictures
  // (the drawn stand-ins where the site has no catalogue).
  for (const [name, file] of [['background', 'studio-grey.png'], ['frame', 'suit-navy.png']]) {
    const path = join(site, 'catalogue', file);
    if (existsSync(path)) files[`/scene/${name}.png`] = path;
  }
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.png': 'image/png', '.wasm': 'application/wasm' };
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://127.0.0.1').pathname;
    const file = files[path] ?? (path.startsWith('/scene/') ? join(sceneDir, path.slice(7)) : join(here, 'pages', path));
    // The browser asks for an icon the pages do not have; its 404 read like a fault in the log.
    if (path === '/favicon.ico') { res.writeHead(204).end(); return; }
    if (!existsSync(file) || path.includes('..')) {
      process.stderr.write(`peer server: no ${path}\n`);
      res.writeHead(404).end();
      return;
    }
    const type = types[extname(file)] ?? 'application/octet-stream';
    let body = readFileSync(file);
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-store' };
    // Compressed as the product's server compresses text.
    if (type !== 'image/png' && type !== 'application/wasm' && /gzip/.test(req.headers['accept-encoding'] ?? '')) {
      body = gzipSync(body);
      headers['Content-Encoding'] = 'gzip';
    }
    res.writeHead(200, headers).end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`, stop: () => server.close(),
  })));
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser']).toString().trim();
}

// ---- what the pages report.
// Before any page script: when a picked file arrives, and when big pixel reads or bitmap
// uploads happen (the decode of the photo), so the frame that first shows it can be told for
// every page alike.
const instrument = () => {
  window.benchChange = -1;
  window.benchDecoded = -1;
  document.addEventListener('change', () => { window.benchChange = performance.now(); }, true);
  // On a trace's timeline (--trace): when the page got the press's release.
  document.addEventListener('touchend', () => performance.mark('bench: touchend'), true);
  const read = CanvasRenderingContext2D.prototype.getImageData;
  CanvasRenderingContext2D.prototype.getImageData = function (x, y, w, h, ...rest) {
    const out = read.call(this, x, y, w, h, ...rest);
    // The photo's canvas, not the small one text is rasterised on.
    if (this.canvas.width * this.canvas.height >= 250000) window.benchDecoded = performance.now();
    return out;
  };
  // Or the decoded bitmap handed to a texture whole (ours, where it skips the canvas).
  const upload = WebGL2RenderingContext.prototype.texImage2D;
  WebGL2RenderingContext.prototype.texImage2D = function (...args) {
    const out = upload.apply(this, args);
    const source = args[args.length - 1];
    // The first such upload since the pick: ours puts a screen-sized bitmap up first, the whole
    // photo after the frame that shows it.
    if (source instanceof ImageBitmap && source.width * source.height >= 250000 && window.benchDecoded < window.benchChange)
      window.benchDecoded = performance.now();
    return out;
  };
};

const targets = {
  ours: {
    frames: (page) => page.evaluate(() => studioPage.frames),
    firstFrame: async (page) => {
      await page.waitForFunction(() => window.studioPage && studioPage.firstFrameMs > 0, null, { timeout: 60000 });
      // Every frame's time, so the first one after the photo's decode can be found.
      await page.evaluate(() => {
        window.benchFrameTimes = [];
        const drawn = studioPage.frameDrawn;
        studioPage.frameDrawn = function () { drawn(); window.benchFrameTimes.push(performance.now()); };
      });
      return page.evaluate(() => studioPage.firstFrameMs);
    },
    // The app's second part, fetched after the first frame: when it was in, and how often code of
    // it was called before that (each call waits for it on the spot).
    rest: async (page) => {
      await page.waitForFunction(() => studioPage.restMs > 0, null, { timeout: 60000 });
      return page.evaluate(() => ({ restMs: studioPage.restMs, restEarly: studioPage.restEarlyCalls }));
    },
    pick: async (page, photo, button = 'GalleryButton') => {
      const chooser = page.waitForEvent('filechooser', { timeout: 15000 });
      await tap(page, await locate(page, button));
      await (await chooser).setFiles(photo);
      await page.waitForFunction(() => window.benchDecoded > window.benchChange && window.benchChange > 0 &&
        benchFrameTimes.some((t) => t > window.benchDecoded), null, { timeout: 60000 });
      return page.evaluate(() => benchFrameTimes.find((t) => t > window.benchDecoded) - window.benchChange);
    },
    photoCentre: async (page) => (await locate(page, 'UserImageContainer')).center,
    startErasing: async (page) => tap(page, await locate(page, 'EraserButton')),
    heapMB: (page) => page.evaluate(() => Math.round(Module.HEAPU8.buffer.byteLength / 2 ** 20)),
    // The top of what the allocator has used: wasm memory above it was never written.
    heapTopMB: (page) => page.evaluate(() => (Module._studio_heap_top ? Math.round(Module._studio_heap_top() / 2 ** 20) : NaN)),
    // The Best export: the press until the PNG is in the album; then canvas.toBlob of the same pixels.
    // The eraser closed before the export is measured: closing it lets its buffers go, which
    // would otherwise hide part of the export's memory.
    stopErasing: async (page) => {
      try { await tap(page, await locate(page, 'CloseEraserButton')); } catch { /* the eraser is closed already */ }
    },
    exportPng: async (page, done) => {
      // From the release of the press, which is when the button acts.
      const button = await locate(page, 'ExportButton');
      await touch(page, 'touchStart', [button.center]);
      await sleep(50);
      const t0 = await page.evaluate(() => performance.now());
      await touch(page, 'touchEnd', []);
      await page.waitForFunction(() => {
        try { return FS.readdir('/MyAppGallery').some((n) => n.endsWith('.png')); } catch (e) { return false; }
      }, null, { timeout: 120000, polling: 20 });
      await done();
      return page.evaluate(async ({ start, save }) => {
        const ms = performance.now() - start;
        const name = FS.readdir('/MyAppGallery').find((n) => n.endsWith('.png'));
        const bytes = FS.readFile('/MyAppGallery/' + name);
        const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
        const canvas = document.createElement('canvas');
        canvas.width = bitmap.width; canvas.height = bitmap.height;
        canvas.getContext('2d').drawImage(bitmap, 0, 0);
        const b0 = performance.now();
        await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
        const encode = (window.studioEncodes || []).filter((e) => e.kind === 'png').at(-1);
        return { ms, pixels: `${bitmap.width} x ${bitmap.height}`, toBlobMs: performance.now() - b0, encodeMs: encode?.ms,
          bands: encode?.bands, firstBandMs: encode?.firstBandAt - start, lastBandMs: encode?.lastBandAt - start,
          encodedMs: encode?.doneAt - start, bytes: bytes.length,
          png: save ? await new Promise((resolve) => {
            const reader = new FileReader();
            reader.onload = () => resolve(reader.result.split(',')[1]);
            reader.readAsDataURL(new Blob([bytes]));
          }) : undefined };
      }, { start: t0, save: !!saveExports });
    },
  },
};
for (const lib of ['konva', 'fabric', 'floor'])
  targets[lib] = {
    page: `${lib}.html`,
    frames: (page) => page.evaluate(() => bench.draws),
    firstFrame: async (page) => {
      await page.waitForFunction(() => window.bench && bench.firstFrame > 0, null, { timeout: 60000 });
      return page.evaluate(() => bench.firstFrame);
    },
    pick: async (page, photo) => {
      const drawsBefore = await page.evaluate(() => bench.draws);
      await page.evaluate(() => { bench.shownAt = -1; const d = bench.drawn; bench.drawn = function () { d(); if (bench.photo && bench.shownAt < 0) bench.shownAt = performance.now(); }; });
      await page.setInputFiles('#picker', photo);
      await page.waitForFunction((n) => bench.shownAt > 0 && bench.draws > n, drawsBefore, { timeout: 60000 });
      return page.evaluate(() => bench.shownAt - window.benchChange);
    },
    photoCentre: (page) => page.evaluate(() => ({ x: bench.comp.x + bench.comp.w / 2, y: bench.comp.y + bench.comp.h * 0.4 })),
    startErasing: (page) => page.evaluate(() => { bench.mode = 'erase'; }),
    // The press on the page's export button until the PNG blob is made.
    exportPng: async (page, done) => {
      const button = await page.evaluate(() => {
        const r = document.getElementById('export').getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
      });
      await touch(page, 'touchStart', [button]);
      await sleep(50);
      await touch(page, 'touchEnd', []);
      await page.waitForFunction(() => bench.exported, null, { timeout: 120000, polling: 20 });
      await done();
      return page.evaluate(async (save) => {
        const blob = bench.exported.blob;
        const bitmap = await createImageBitmap(blob);
        return { ms: bench.exported.ms, pixels: `${bitmap.width} x ${bitmap.height}`, bytes: blob.size,
          png: save ? await new Promise((resolve) => {
            const reader = new FileReader();
            reader.onload = () => resolve(reader.result.split(',')[1]);
            reader.readAsDataURL(blob);
          }) : undefined };
      }, !!saveExports);
    },
  };

async function locate(page, name) {
  const where = await whereIs(page, name);
  if (!where) throw new Error(`the editor shows no ${name}`);
  return where;
}

async function touch(page, type, points) {
  const cdp = page.benchCdp;
  await cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i, radiusX: 4, radiusY: 4, force: 1 })),
  });
}

async function tap(page, where) {
  await touch(page, 'touchStart', [where.center]);
  await sleep(50);
  await touch(page, 'touchEnd', []);
  await sleep(300);
}

// Until nothing is drawn for half a second (or the page draws all the time).
async function settle(page, t) {
  let last = await t.frames(page);
  for (let i = 0; i < 20; i++) {
    await sleep(500);
    const now = await t.frames(page);
    if (now === last) return;
    last = now;
  }
}

async function processes(browserCdp) {
  return (await browserCdp.send('SystemInfo.getProcessInfo')).processInfo;
}

// Renderer and GPU processes' CPU seconds so far.
async function renderCpu(browserCdp) {
  return (await processes(browserCdp)).filter((p) => p.type === 'renderer' || p.type === 'GPU')
    .reduce((sum, p) => sum + p.cpuTime, 0);
}

// Private memory of every process of the browser, MiB; `byType`, when given, gets each kind of
// process's share (renderer, GPU, ...), to tell where a picture's copies sit.
async function privateMemoryMB(browserCdp, byType) {
  let kb = 0;
  for (const p of await processes(browserCdp)) {
    try {
      const text = readFileSync(`/proc/${p.id}/smaps_rollup`, 'utf8');
      let own = 0;
      for (const m of text.matchAll(/^Private_(?:Clean|Dirty):\s+(\d+) kB/gm)) own += Number(m[1]);
      kb += own;
      if (byType) byType[p.type] = (byType[p.type] ?? 0) + Math.round(own / 1024);
    } catch { /* gone, or not ours to read */ }
  }
  return Math.round(kb / 1024);
}

// The idle editor's frames and CPU, the memory after one photo, the heap after a second pick.
async function idleAndMemory(page, t, row) {
  const f0 = await t.frames(page), c0 = await renderCpu(browserCdp);
  await sleep(idleSeconds * 1000);
  row.idleFps = ((await t.frames(page)) - f0) / idleSeconds;
  row.idleCpu = ((await renderCpu(browserCdp)) - c0) / idleSeconds;

  await page.benchCdp.send('HeapProfiler.collectGarbage');
  await sleep(500);
  row.memoryByProcess = {};
  row.memory = await privateMemoryMB(browserCdp, row.memoryByProcess);
  if (t.heapTopMB) row.heapTop = await t.heapTopMB(page);
  if (t.heapMB) {
    const first = await t.heapMB(page);
    await t.pick(page, photo, 'ReplacePhotoButton');
    await settle(page, t);
    row.heap = `${await t.heapMB(page)} MB (from ${first})`;
  }
}

async function measure(browser, browserCdp, name, url, photo, run) {
  const t = targets[name];
  const context = await browser.newContext(phone);
  await context.addInitScript(instrument);
  const page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') process.stderr.write(`${name} page: ${m.text()}\n`); });
  page.benchCdp = await context.newCDPSession(page);
  await page.benchCdp.send('Performance.enable');
  const row = {};
  try {
    await page.goto(url + (t.page ?? ''));
    row.firstFrame = await t.firstFrame(page);
    // The scene's pictures are left out: the peers' pages may or may not have them by their first
    // draw, which made their figure swing tenfold between runs, and ours fetches none before its
    // first frame. What is counted is what each page needs to draw at all: page, code, fonts.
    row.bytes = await page.evaluate((first) => {
      let bytes = performance.getEntriesByType('navigation')[0].encodedBodySize;
      for (const e of performance.getEntriesByType('resource')) {
        if (e.responseEnd > first || new URL(e.name).pathname.startsWith('/scene/')) continue;
        bytes += e.encodedBodySize;
      }
      return bytes;
    }, row.firstFrame);
    if (t.rest) Object.assign(row, await t.rest(page));
    if (startupOnly || name === 'floor') return row;

    // The editor with the photo placed, left alone.
    await sleep(quick ? 500 : 1500);
    if (!exportOnly) {
      row.memoryEmptyByProcess = {};
      row.memoryEmpty = await privateMemoryMB(browserCdp, row.memoryEmptyByProcess);
      if (t.heapTopMB) row.heapTopEmpty = await t.heapTopMB(page);
    }
    row.pickToShown = await t.pick(page, photo);
    await sleep(quick ? 500 : 1500);
    await settle(page, t);
    if (!exportOnly) await idleAndMemory(page, t, row);
    await t.startErasing(page);
    await settle(page, t);
    const c = await t.photoCentre(page);
    const metric = async () => (await page.benchCdp.send('Performance.getMetrics')).metrics
      .find((m) => m.name === 'TaskDuration').value;
    const steps = quick ? 30 : 120;
    // The longest wait between two animation frames over the stroke: a frame that stalls (a
    // large read-back, say) shows there, while the mean per frame hides it.
    await page.evaluate(() => {
      const gap = window.benchGap = { last: performance.now(), longest: 0, on: true };
      const tick = (t) => {
        if (!gap.on) return;
        gap.longest = Math.max(gap.longest, t - gap.last);
        gap.last = t;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    await touch(page, 'touchStart', [c]);
    const e0 = await t.frames(page), m0 = await metric(), s0 = performance.now();
    for (let i = 1; i <= steps; i++) {
      const a = (i / steps) * Math.PI * 6;
      await touch(page, 'touchMove', [{ x: c.x + Math.sin(a) * 120, y: c.y + (i / steps - 0.5) * 200 }]);
      await sleep(16);
    }
    const e1 = await t.frames(page), m1 = await metric(), s1 = performance.now();
    await touch(page, 'touchEnd', []);
    row.eraseLongestMs = await page.evaluate(() => { window.benchGap.on = false; return window.benchGap.longest; });
    row.eraseMainMs = ((m1 - m0) * 1000) / Math.max(1, e1 - e0);
    row.eraseFps = (e1 - e0) / ((s1 - s0) / 1000);

    if (t.stopErasing) await t.stopErasing(page);
    await settle(page, t);
    // Every process's private memory, sampled from the press until the PNG is made.
    await page.benchCdp.send('HeapProfiler.collectGarbage');
    const beforeBy = {};
    const before = await privateMemoryMB(browserCdp, beforeBy);
    const sampler = { peak: before, peakBy: beforeBy, running: true };
    const sampling = (async () => {
      while (sampler.running) {
        const by = {}, now = await privateMemoryMB(browserCdp, by);
        if (now > sampler.peak) Object.assign(sampler, { peak: now, peakBy: by });
        await sleep(50);
      }
    })();
    const tracing = traceDir && run === runs - 1;
    if (tracing) await browser.startTracing(page, { categories: traceCategories });
    const exported = await t.exportPng(page, async () => { sampler.running = false; await sampling; });
    if (tracing) threadBusy(name, await browser.stopTracing());
    row.exportPeakMB = sampler.peak - before;
    // Which processes held it (a page's workers are the renderer's), at the peak.
    row.exportPeakByProcess = Object.fromEntries(Object.keys({ ...beforeBy, ...sampler.peakBy })
      .map((type) => [type, (sampler.peakBy[type] ?? 0) - (beforeBy[type] ?? 0)]));
    if (saveExports && exported.png) writeFileSync(join(saveExports, `${name}.png`), Buffer.from(exported.png, 'base64'));
    row.exportMs = exported.ms;
    row.exportPixels = exported.pixels;
    if (exported.toBlobMs !== undefined) row.toBlobMs = exported.toBlobMs;
    for (const key of ['encodeMs', 'bands', 'firstBandMs', 'lastBandMs', 'encodedMs', 'bytes'])
      if (exported[key] !== undefined) row[key === 'bytes' ? 'pngBytes' : key] = exported[key];
  } finally {
    await context.close();
  }
  return row;
}

// Top-level tasks of every thread, and the page's own marks, enough to tell where time goes.
const traceCategories = (process.env.BENCH_TRACE_CATEGORIES ?? 'toplevel,blink.user_timing,gpu,gpu.angle,disabled-by-default-gpu.service,disabled-by-default-devtools.timeline').split(',');
// Busy time per thread (its top-level tasks' wall time) from the page's mark "export: pressed"
// to its mark "export: saved", written out with the trace; the page's marks listed beside.
function threadBusy(name, buffer) {
  writeFileSync(join(traceDir, `${name}-export.json`), buffer);
  const events = JSON.parse(buffer.toString()).traceEvents ?? [];
  const names = new Map();
  for (const e of events)
    if (e.ph === 'M' && e.name === 'thread_name') names.set(`${e.pid}.${e.tid}`, e.args.name);
  const marks = events.filter((e) => e.cat === 'blink.user_timing').sort((a, b) => a.ts - b.ts);
  const start = marks.find((e) => e.name === 'export: pressed')?.ts;
  const end = marks.findLast((e) => e.name === 'export: saved')?.ts;
  if (start === undefined || end === undefined) {
    process.stderr.write(`${name}: the trace has no export marks\n`);
    return;
  }
  const busy = new Map();
  for (const e of events) {
    if (e.ph !== 'X' || e.cat !== 'toplevel' || !(e.dur > 0) || e.ts + e.dur < start || e.ts > end) continue;
    const key = `${names.get(`${e.pid}.${e.tid}`) ?? 'thread'} (${e.pid})`;
    const b = busy.get(key) ?? { ms: 0, longest: 0, tasks: 0 };
    const ms = (Math.min(e.ts + e.dur, end) - Math.max(e.ts, start)) / 1000;
    b.ms += ms; b.longest = Math.max(b.longest, ms); b.tasks++;
    busy.set(key, b);
  }
  const released = marks.filter((e) => e.name === 'bench: touchend' && e.ts <= start).at(-1)?.ts ?? start;
  process.stderr.write(`\n${name}: ${((end - start) / 1000).toFixed(0)} ms from "export: pressed" to "export: saved", ` +
    `${((start - released) / 1000).toFixed(0)} ms from the release to "export: pressed"\n`);
  for (const [key, b] of [...busy].sort((a, b) => b[1].ms - a[1].ms).slice(0, 12))
    process.stderr.write(`  ${key.padEnd(40)} busy ${b.ms.toFixed(0).padStart(5)} ms, longest task ${b.longest.toFixed(0)} ms, ${b.tasks} tasks\n`);
  for (const m of marks.filter((e) => e.ts >= start && e.ts <= end))
    process.stderr.write(`  mark ${((m.ts - start) / 1000).toFixed(1).padStart(7)} ms ${m.name}\n`);
}

const median = (values) => {
  const v = values.filter((x) => typeof x === 'number' && Number.isFinite(x)).sort((a, b) => a - b);
  return v.length ? v[Math.floor((v.length - 1) / 2)] : NaN;
};

const sceneFiles = writeScene(join(tmpdir(), 'studio-bench-web-scene'));
const photo = quick ? writeSmallPhoto() : sceneFiles.photo;
function writeSmallPhoto() {
  return sceneFiles.photo.replace('photo-12mp', 'background'); // a small picture is enough for a smoke
}

const ours = await startStudioServe();
const peers = await startPeerServer(sceneFiles.dir);
const browser = await chromium.launch({
  executablePath: chromiumPath(), headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--disable-quic',
    '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const browserCdp = await browser.newBrowserCDPSession();
const results = Object.fromEntries(option('--pages', `ours,konva,fabric${hasFloor ? ',floor' : ''}`).split(',')
  .map((name) => [name, []]));
try {
  for (let run = 0; run < runs; run++)
    for (const name of Object.keys(results)) {
      const url = name === 'ours' ? ours.url : peers.url;
      results[name].push(await measure(browser, browserCdp, name, url, photo, run));
      process.stderr.write(`run ${run + 1}/${runs} ${name}: ${JSON.stringify(results[name].at(-1))}\n`);
    }
} finally {
  await browser.close();
  ours.stop();
  peers.stop();
}

const rows = [
  ['navigation to first drawn frame', 'firstFrame', (v) => `${Math.round(v)} ms`],
  ['bytes before the first frame (compressed, scene pictures left out)', 'bytes', (v) => `${Math.round(v / 1024)} KB`],
  ['navigation to the rest of the app in (ours: its second part, after the first frame)', 'restMs', (v) => `${Math.round(v)} ms`],
  ['calls into the rest before it came (each waits for it)', 'restEarly', (v) => `${v}`],
  [`idle editor: frames drawn per second (${idleSeconds} s)`, 'idleFps', (v) => `${+v.toFixed(1)}`],
  ['idle editor: renderer + GPU CPU', 'idleCpu', (v) => `${v.toFixed(3)} cores`],
  [`${quick ? 'small' : '12 MP'} photo: file picked to first frame showing it`, 'pickToShown', (v) => `${Math.round(v)} ms`],
  ['erasing: main-thread time per frame', 'eraseMainMs', (v) => `${v.toFixed(1)} ms`],
  ['erasing: frames per second', 'eraseFps', (v) => `${v.toFixed(1)}`],
  ['erasing: longest wait between two frames', 'eraseLongestMs', (v) => `${Math.round(v)} ms`],
  ['private memory of the empty editor (all processes)', 'memoryEmpty', (v) => `${v} MB`],
  [`private memory after one ${quick ? 'small' : '12 MP'} photo (all processes)`, 'memory', (v) => `${v} MB`],
  ['wasm heap used (its top): empty editor', 'heapTopEmpty', (v) => `${v} MB`],
  [`wasm heap used (its top): after the photo`, 'heapTop', (v) => `${v} MB`],
  ['export at the photo\'s density: press to PNG', 'exportMs', (v) => `${Math.round(v)} ms`],
  ['export: press to its last band read back', 'lastBandMs', (v) => `${Math.round(v)} ms`],
  ['export: encode left once the last band is in (band workers)', 'encodeMs', (v) => `${Math.round(v)} ms`],
  ['exported PNG file', 'pngBytes', (v) => `${(v / 2 ** 20).toFixed(2)} MB`],
  ['export: peak private memory above the editor\'s (all processes)', 'exportPeakMB', (v) => `${Math.round(v)} MB`],
  ['canvas.toBlob(\'image/png\') of the same pixels', 'toBlobMs', (v) => `${Math.round(v)} ms`],
];
console.log(`\n${runs} run(s), medians; Chromium, phone viewport 412 x 915 at DPR 2.625\n`);
const titles = { ours: 'ours', konva: 'Konva', fabric: 'Fabric', floor: 'floor: an empty Emscripten page' };
console.log(`| measure | ${Object.keys(results).map((name) => titles[name]).join(' | ')} |`);
console.log(`|---|${Object.keys(results).map(() => '---|').join('')}`);
for (const [label, key, format] of rows) {
  const cells = Object.keys(results).map((name) => {
    const v = median(results[name].map((r) => r[key]));
    return Number.isFinite(v) ? format(v) : '–';
  });
  console.log(`| ${label} | ${cells.join(' | ')} |`);
}
const peakBy = (name) => {
  const rows = results[name].map((r) => r.exportPeakByProcess).filter(Boolean);
  const types = [...new Set(rows.flatMap((r) => Object.keys(r)))].filter((type) => rows.some((r) => r[type]));
  return types.map((type) => `${type} ${Math.round(median(rows.map((r) => r[type] ?? 0)))}`).join(', ') || '–';
};
const memoryBy = (name, key) => {
  const rows = results[name].map((r) => r[key]).filter(Boolean);
  const types = [...new Set(rows.flatMap((r) => Object.keys(r)))].filter((type) => rows.some((r) => r[type] > 1));
  return types.map((type) => `${type} ${Math.round(median(rows.map((r) => r[type] ?? 0)))}`).join(', ') || '–';
};
console.log(`| empty editor's memory by process (MB, medians) | ${Object.keys(results).map((name) => memoryBy(name, 'memoryEmptyByProcess')).join(' | ')} |`);
console.log(`| memory after the photo by process (MB, medians) | ${Object.keys(results).map((name) => memoryBy(name, 'memoryByProcess')).join(' | ')} |`);
console.log(`| export's peak memory by process (MB, medians) | ${Object.keys(results).map(peakBy).join(' | ')} |`);
console.log(`| exported size | ${Object.keys(results).map((name) => results[name].at(-1)?.exportPixels ?? '–').join(' | ')} |`);
const heaps = results.ours.map((r) => r.heap).filter(Boolean);
console.log(`| wasm heap after a second pick of the photo | ${heaps[Math.floor((heaps.length - 1) / 2)] ?? '–'} |${Object.keys(results).slice(1).map(() => ' – |').join('')}`);
