// The browser side of the web backend: text through canvas 2D, deflate through fflate, the
// page's loading state and the log on the console. Linked with --js-library; every function the
// C++ side declares extern "C" with a studio_ prefix lives here.
var LibraryStudio = {
  $StudioText__postset: 'StudioText.init();',
  $StudioText: {
    fonts: [],        // id -> CSS family
    glyphs: [],       // glyph id -> grapheme text
    glyphIds: null,   // grapheme text -> glyph id
    context: null,
    segmenter: null,
    lastRaster: null,
    fontSet: null,    // the font string the context has, so an unchanged one is not parsed again
    // Measurements by font, size and text: a screen lays the same labels and glyphs out again
    // and again, and each measureText costs as much as the layout around it. Emptied when a
    // font arrives, since widths change then; bounded so typing cannot grow it for ever.
    measured: null,
    remember: function (key, value) {
      if (StudioText.measured.size >= 4096) StudioText.measured.clear();
      StudioText.measured.set(key, value);
      return value;
    },
    fontsArrived: function () {
      StudioText.lastRaster = null;
      StudioText.measured.clear();
    },
    init: function () {
      StudioText.glyphIds = new Map();
      StudioText.measured = new Map();
      StudioText.glyphs.push(''); // id 0 is "no glyph"
      // A whole font the browser fetched for a character its cut lacked: draw text again.
      if (typeof document !== 'undefined' && document.fonts && document.fonts.addEventListener)
        document.fonts.addEventListener('loadingdone', function () {
          StudioText.fontsArrived();
          if (typeof _studio_fonts_changed === 'function') _studio_fonts_changed();
        });
    },
    ctx: function () {
      if (!StudioText.context) {
        var canvas = document.createElement('canvas');
        canvas.width = canvas.height = 8;
        StudioText.context = canvas.getContext('2d', { willReadFrequently: true });
      }
      return StudioText.context;
    },
    // A lazy font is fetched the first time text uses it; until it is there the browser draws
    // its fallback, and once it is the app lays its text out again.
    ensureFont: function (font) {
      var family = StudioText.fonts[font];
      var lazy = Module['studioLazyFonts'];
      var url = lazy && lazy[family];
      if (!url) return;
      delete lazy[family];
      if (!window.FontFace) return;
      new FontFace(family, 'url(' + url + ')').load().then(function (loaded) {
        document.fonts.add(loaded);
        StudioText.fontsArrived();
        _studio_fonts_changed();
      }, function (e) { console.warn('Font ' + url + ' did not load: ' + e); });
    },
    setFont: function (font, size) {
      StudioText.ensureFont(font);
      var ctx = StudioText.ctx();
      var family = StudioText.fonts[font];
      var full = (Module['studioFullFonts'] || {})[family];
      var css = size + 'px "' + family + '"' + (full ? ', "' + full + '"' : '') + ', sans-serif';
      if (StudioText.fontSet !== css) {
        ctx.font = css;
        ctx.textBaseline = 'alphabetic';
        ctx.textAlign = 'left';
        StudioText.fontSet = css;
      }
      return ctx;
    },
    // Grapheme clusters, so combining marks and emoji sequences stay one glyph.
    graphemes: function (text) {
      // Text of characters that never join a neighbour (Latin, Greek, Cyrillic letters without
      // combining marks, punctuation, symbols, the icon font's private use) is one grapheme per
      // character: the segmenter is slow to ask, slowest the first time.
      if (/^[\x20-\x7e\xa0-\u02ff\u0370-\u0482\u048a-\u052f\u2010-\u2027\u2030-\u205e\u20a0-\u20bf\u2100-\u23ff\u2500-\u27bf\ue000-\uf8ff]*$/.test(text))
        return text.split('');
      if (typeof Intl !== 'undefined' && Intl.Segmenter) {
        if (!StudioText.segmenter) StudioText.segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
        return Array.from(StudioText.segmenter.segment(text), function (s) { return s.segment; });
      }
      return Array.from(text);
    },
    utf8Length: function (s) {
      var n = 0;
      for (var i = 0; i < s.length; i++) {
        var c = s.charCodeAt(i);
        if (c < 0x80) n += 1;
        else if (c < 0x800) n += 2;
        else if (c >= 0xd800 && c <= 0xdbff) { n += 4; i++; }
        else n += 3;
      }
      return n;
    },
    glyphId: function (g) {
      var id = StudioText.glyphIds.get(g);
      if (id === undefined) {
        id = StudioText.glyphs.length;
        StudioText.glyphs.push(g);
        StudioText.glyphIds.set(g, id);
      }
      return id;
    },
  },

  // The family boot.js loaded for a font file path, or -1 when the page has none for it.
  studio_text_load__deps: ['$StudioText'],
  studio_text_load: function (pathPtr) {
    var path = UTF8ToString(pathPtr);
    var families = (Module['studioFonts'] || {});
    var key = path.replace(/^\/+/, '');
    var family = families[key] || families[path];
    if (!family) return -1;
    StudioText.fonts.push(family);
    return StudioText.fonts.length - 1;
  },

  studio_text_metrics__deps: ['$StudioText'],
  studio_text_metrics: function (font, size, out) {
    var key = 'm' + font + ' ' + size;
    var v = StudioText.measured.get(key);
    if (!v) {
      var m = StudioText.setFont(font, size).measureText('Hg');
      var ascent = m.fontBoundingBoxAscent !== undefined ? m.fontBoundingBoxAscent : size * 0.8;
      var descent = m.fontBoundingBoxDescent !== undefined ? m.fontBoundingBoxDescent : size * 0.2;
      v = StudioText.remember(key, [ascent, descent]);
    }
    HEAPF32[out >> 2] = v[0];
    HEAPF32[(out >> 2) + 1] = -v[1];
    HEAPF32[(out >> 2) + 2] = v[0] + v[1];
  },

  // One glyph per grapheme, placed where the browser's own layout of the whole text puts it: a
  // glyph starts where the prefix that ends with it ends, less its own width, so the kerning
  // between it and the glyph before moves it (a prefix's width alone would start it where the
  // unkerned prefix ends and push the kerning onto the glyph after, into its neighbour). The
  // advance is the distance to the next glyph's start. Writes up to capacity records of
  // (glyph u32, cluster u32, advance f32, offsetX f32, offsetY f32); returns the count.
  studio_text_shape__deps: ['$StudioText'],
  studio_text_shape: function (font, textPtr, length, size, out, capacity) {
    var text = UTF8ToString(textPtr, length);
    var key = 's' + font + ' ' + size + ' ' + text;
    var shaped = StudioText.measured.get(key);
    if (!shaped) {
      var ctx = StudioText.setFont(font, size);
      var parts = StudioText.graphemes(text);
      var count = parts.length;
      var starts = new Array(count + 1);
      var prefix = '';
      for (var i = 0; i < count; i++) {
        prefix += parts[i];
        var end = ctx.measureText(prefix).width;
        if (i > 0) {
          var wkey = 'w' + font + ' ' + size + ' ' + parts[i];
          var width = StudioText.measured.get(wkey);
          if (width === undefined) width = StudioText.remember(wkey, ctx.measureText(parts[i]).width);
          starts[i] = end - width;
        } else {
          starts[i] = 0;
        }
        if (i === count - 1) starts[count] = end;
      }
      shaped = { parts: parts, starts: starts };
      StudioText.remember(key, shaped);
    }
    var n = Math.min(shaped.parts.length, capacity);
    var cluster = 0;
    for (var j = 0; j < n; j++) {
      var base = (out >> 2) + j * 5;
      var part = shaped.parts[j];
      HEAPU32[base] = StudioText.glyphId(part);
      HEAPU32[base + 1] = cluster;
      HEAPF32[base + 2] = shaped.starts[j + 1] - shaped.starts[j];
      HEAPF32[base + 3] = 0;
      HEAPF32[base + 4] = 0;
      cluster += StudioText.utf8Length(part);
    }
    return n;
  },

  // Rasterises a glyph into coverage; returns its byte count, or -1 when it cannot be drawn.
  // info gets (width, height, left, top). With a null coverage pointer only info and the count
  // are written and the pixels wait for the next call.
  studio_text_rasterize__deps: ['$StudioText'],
  studio_text_rasterize: function (font, glyph, size, info, coverage) {
    var g = StudioText.glyphs[glyph];
    if (g === undefined || glyph === 0) return -1;
    var r = StudioText.lastRaster;
    if (!r || r.font !== font || r.glyph !== glyph || r.size !== size) {
      var ctx = StudioText.setFont(font, size);
      var m = ctx.measureText(g);
      var left = Math.ceil(m.actualBoundingBoxLeft || 0) + 1;
      var top = Math.ceil(m.actualBoundingBoxAscent || 0) + 1;
      var w = left + Math.ceil(m.actualBoundingBoxRight || 0) + 1;
      var h = top + Math.ceil(m.actualBoundingBoxDescent || 0) + 1;
      r = { font: font, glyph: glyph, size: size, w: 0, h: 0, left: 0, top: 0, alpha: null };
      if (g.trim().length > 0 && w > 2 && h > 2) {
        var canvas = ctx.canvas;
        if (canvas.width < w || canvas.height < h) {
          canvas.width = Math.max(canvas.width, w);
          canvas.height = Math.max(canvas.height, h);
          StudioText.fontSet = null; // a resized canvas forgets its font
          ctx = StudioText.setFont(font, size);
        }
        ctx.clearRect(0, 0, w, h);
        ctx.fillStyle = '#fff';
        ctx.fillText(g, left, top);
        var pixels = ctx.getImageData(0, 0, w, h).data;
        var alpha = new Uint8Array(w * h);
        for (var i = 0; i < w * h; i++) alpha[i] = pixels[i * 4 + 3];
        r.w = w; r.h = h; r.left = -left; r.top = top; r.alpha = alpha;
      }
      StudioText.lastRaster = r;
    }
    HEAP32[info >> 2] = r.w;
    HEAP32[(info >> 2) + 1] = r.h;
    HEAP32[(info >> 2) + 2] = r.left;
    HEAP32[(info >> 2) + 3] = r.top;
    if (coverage && r.alpha) HEAPU8.set(r.alpha, coverage);
    return r.w * r.h;
  },

  // The page loads fflate after the first frame; answers that may need it wait for it.
  $StudioDeflate: {
    // Settles once the script ran or failed to load, or once the page has waited eight seconds
    // for it: a script that never arrives must not hold a save up for ever.
    ready: function () {
      var page = Module.studioPage;
      if (!page || !page.deflateReady) return Promise.resolve();
      var left = Math.max(0, 8000 - performance.now());
      return Promise.race([page.deflateReady, new Promise(function (resolve) { setTimeout(resolve, left); })]);
    },
    // A zlib stream of stored (uncompressed) deflate blocks: larger, but it needs no fflate, so
    // a save goes on when the script never came or failed.
    stored: function (bytes) {
      var n = bytes.length, blocks = Math.max(1, Math.ceil(n / 65535));
      var out = new Uint8Array(2 + blocks * 5 + n + 4), at = 2, from = 0;
      out[0] = 0x78; out[1] = 0x01;
      do {
        var len = Math.min(65535, n - from);
        out[at++] = from + len === n ? 1 : 0;
        out[at++] = len & 255; out[at++] = len >> 8;
        out[at++] = ~len & 255; out[at++] = (~len >> 8) & 255;
        out.set(bytes.subarray(from, from + len), at);
        at += len; from += len;
      } while (from < n);
      var a = 1, b = 0;
      for (var i = 0; i < n;) {
        for (var e = Math.min(i + 3800, n); i < e; i++) { a += bytes[i]; b += a; }
        a %= 65521; b %= 65521;
      }
      out[at] = b >> 8; out[at + 1] = b & 255; out[at + 2] = a >> 8; out[at + 3] = a & 255;
      return out;
    },
    // fflate's asynchronous zlib (in its own worker), or stored blocks at once without it.
    zlib: function (bytes, level, done) {
      if (typeof fflate === 'undefined' || !fflate.zlib) {
        console.warn('PNG: the page\'s deflate is missing; the picture is written uncompressed.');
        done(null, StudioDeflate.stored(bytes));
        return;
      }
      // The input moves to fflate's worker (no copy), so a failure there cannot fall back.
      try {
        fflate.zlib(bytes, { level: level, consume: true }, done);
      } catch (e) {
        console.warn('PNG: deflate failed (' + e + '); the picture is written uncompressed.');
        done(null, StudioDeflate.stored(bytes));
      }
    },
  },

  // The same stream made in a Web Worker (fflate's asynchronous zlib), so a photo-sized export
  // never holds the page up. The input is copied at once; the answer comes back through
  // studio_zlib_done(job, output or 0, its length or -1), the output malloc'ed for the app to free.
  studio_zlib_compress_async__deps: ['$StudioDeflate'],
  studio_zlib_compress_async: function (input, length, level, job) {
    var finish = function (err, out) {
      var p = 0, n = -1;
      if (err) console.error('PNG: deflate in the worker failed: ' + err);
      if (!err && out) {
        p = _malloc(out.length || 1);
        if (p) { HEAPU8.set(out, p); n = out.length; }
      }
      _studio_zlib_done(job, p, n);
    };
    var bytes = HEAPU8.slice(input, input + length);
    StudioDeflate.ready().then(function () { StudioDeflate.zlib(bytes, level, finish); });
  },

  // The browser's own PNG and JPEG encoders in a Web Worker, on an OffscreenCanvas there, so a
  // photo-sized export never holds the page up and is encoded as fast as the browser encodes.
  // The rows (bottom row first, RGB or RGBA) are copied out at once and moved to the worker;
  // each file comes back through studio_canvas_encoded(job, kind: 0 PNG, 1 JPEG, -1 both,
  // bytes, length), malloc'ed for the app to free, length -1 for one not made.
  $StudioEncoder__deps: ['$StudioDeflate'],
  $StudioEncoder: {
    worker: null,
    unavailable: false,
    started: {},
    // The worker's whole program; it runs from a Blob, so the site needs no extra file.
    program: function () {
      onmessage = function (e) {
        var m = e.data, w = m.width, h = m.height, c = m.channels;
        if (m.filter) {
          // Texels read from a texture (premultiplied RGBA, its rows bottom first unless it
          // holds them top first) become a PNG's filtered rows: straight alpha as the device's
          // read-back makes it, top row first, each row led by the Sub filter. Pixels from the
          // app's memory (straight) are kept as they are.
          try {
            var texels = new Uint8Array(m.bytes), stride = w * 4, rows = new Uint8Array((stride + 1) * h);
            for (var ty = 0; ty < h; ty++) {
              var ts = (m.topFirst ? ty : h - 1 - ty) * stride, td = ty * (stride + 1);
              rows[td++] = 1;
              var pr = 0, pg = 0, pb = 0, pa = 0;
              for (var tx = 0; tx < w; tx++, ts += 4, td += 4) {
                var a = texels[ts + 3], r = texels[ts], g = texels[ts + 1], b = texels[ts + 2];
                if (m.straight) {
                } else if (a === 0) { r = g = b = 0; } else if (a !== 255) {
                  var half = a >> 1;
                  r = Math.min(255, ((r * 255 + half) / a) | 0);
                  g = Math.min(255, ((g * 255 + half) / a) | 0);
                  b = Math.min(255, ((b * 255 + half) / a) | 0);
                }
                rows[td] = (r - pr) & 255; rows[td + 1] = (g - pg) & 255;
                rows[td + 2] = (b - pb) & 255; rows[td + 3] = (a - pa) & 255;
                pr = r; pg = g; pb = b; pa = a;
              }
            }
            texels = null;
            postMessage({ job: m.job, kind: 'filtered', bytes: rows.buffer }, [rows.buffer]);
          } catch (err) {
            postMessage({ job: m.job, kind: 'filtered', error: String(err) });
          }
          return;
        }
        try {
          var src = new Uint8Array(m.bytes), rgba = new Uint8ClampedArray(w * h * 4), row = w * c;
          // Top row first, as a canvas holds it; RGB gets an opaque alpha.
          for (var y = 0; y < h; y++) {
            var s = (h - 1 - y) * row, d = y * w * 4;
            if (c === 4) { rgba.set(src.subarray(s, s + row), d); continue; }
            for (var x = 0; x < w; x++, s += 3, d += 4) {
              rgba[d] = src[s]; rgba[d + 1] = src[s + 1]; rgba[d + 2] = src[s + 2]; rgba[d + 3] = 255;
            }
          }
          src = null;
          var canvas = new OffscreenCanvas(w, h);
          // Opaque pictures stay opaque files (an RGB PNG).
          var ctx = canvas.getContext('2d', { alpha: c === 4 });
          ctx.putImageData(new ImageData(rgba, w, h), 0, 0);
          rgba = null;
          // The PNG goes back as soon as it is made (the save waits for it), then the JPEG.
          var png = m.png ? canvas.convertToBlob({ type: 'image/png' }) : Promise.resolve(null);
          png.then(function (blob) {
            postMessage({ job: m.job, kind: 'png', blob: blob });
            return m.jpeg > 0 ? canvas.convertToBlob({ type: 'image/jpeg', quality: m.jpeg / 100 }) : null;
          }, function (err) {
            postMessage({ job: m.job, kind: 'png', error: String(err) });
            return m.jpeg > 0 ? canvas.convertToBlob({ type: 'image/jpeg', quality: m.jpeg / 100 }) : null;
          }).then(function (blob) {
            canvas.width = canvas.height = 1;
            postMessage({ job: m.job, kind: 'jpeg', blob: blob });
          }, function (err) {
            canvas.width = canvas.height = 1;
            postMessage({ job: m.job, kind: 'jpeg', error: String(err) });
          });
        } catch (err) {
          postMessage({ job: m.job, error: String(err) });
        }
      };
    },
    get: function () {
      if (StudioEncoder.worker || StudioEncoder.unavailable) return StudioEncoder.worker;
      try {
        if (typeof Worker === 'undefined' || typeof OffscreenCanvas === 'undefined' ||
            typeof OffscreenCanvas.prototype.convertToBlob !== 'function') throw new Error('no OffscreenCanvas');
        var url = URL.createObjectURL(new Blob(['(' + StudioEncoder.program.toString() + ')();'], { type: 'text/javascript' }));
        var worker = new Worker(url);
        worker.onmessage = StudioEncoder.answer;
        worker.onerror = function (e) { console.error('The encoding worker failed: ' + (e.message || e)); };
        StudioEncoder.worker = worker;
      } catch (e) {
        StudioEncoder.unavailable = true;
      }
      return StudioEncoder.worker;
    },
    copyIn: function (buffer) {
      if (!buffer) return { ptr: 0, length: -1 };
      var bytes = new Uint8Array(buffer), p = _malloc(bytes.length || 1);
      if (!p) return { ptr: 0, length: -1 };
      HEAPU8.set(bytes, p);
      return { ptr: p, length: bytes.length };
    },
    // One answer for each file; an error without a kind is the whole job's.
    answer: function (e) {
      var m = e.data;
      if (m.kind === 'filtered') {
        // Deflated by fflate in a worker of its own, then assembled by the app (studio_zlib_done).
        var done = function (err, out) {
          var p = 0, n = -1;
          if (err) console.error('PNG: the texture\'s rows could not be deflated: ' + err);
          if (!err && out) {
            p = _malloc(out.length || 1);
            if (p) { HEAPU8.set(out, p); n = out.length; }
          }
          _studio_zlib_done(m.job, p, n);
        };
        if (m.error || !m.bytes) { done(m.error || 'no rows'); return; }
        var rows = new Uint8Array(m.bytes);
        StudioDeflate.ready().then(function () { StudioDeflate.zlib(rows, 1, done); });
        return;
      }
      var kind = m.kind === 'png' ? 0 : m.kind === 'jpeg' ? 1 : -1;
      // How long each file took, from the rows' hand-over to its arrival, for measurements
      // (window.studioEncodes, the latest 20).
      var started = StudioEncoder.started[m.job];
      if (started && (m.blob || m.error)) {
        var log = window.studioEncodes || (window.studioEncodes = []);
        log.push({ kind: m.kind || 'failed', width: started.width, height: started.height, ms: performance.now() - started.at });
        if (log.length > 20) log.shift();
        if (kind !== 0) delete StudioEncoder.started[m.job];
      }
      if (m.error) console.error('The picture could not be encoded: ' + m.error);
      if (m.error || !m.blob) { _studio_canvas_encoded(m.job, kind, 0, -1); return; }
      m.blob.arrayBuffer().then(function (buffer) {
        var file = StudioEncoder.copyIn(buffer);
        _studio_canvas_encoded(m.job, kind, file.ptr, file.length);
      }, function (err) {
        console.error('The encoded picture could not be read: ' + err);
        _studio_canvas_encoded(m.job, kind, 0, -1);
      });
    },
  },

  // A PNG deflated band by band in a few Web Workers while later bands are still being drawn.
  // Each band (rows bottom first, RGB or RGBA) is copied out and moved to the least busy worker,
  // which filters its rows ("up", the band's top row "sub": it needs no row of another band),
  // deflates them into blocks that end on a byte (an empty stored block), and sends them back as
  // one IDAT chunk with its CRC and the rows' Adler-32. Once every row is back the file is joined
  // here: the zlib header, the bands' chunks top first, a last empty block with the combined
  // Adler-32. It comes back through studio_canvas_encoded(job, 0, ...).
  // The workers encode with the site's own small WebAssembly (studioBuild.pngBands, compiled
  // once a page and handed to each worker): fflate's JavaScript took longer being compiled in
  // each new worker than deflating. Without the module they load the page's fflate script.
  $StudioBands: {
    workers: null,
    unavailable: false,
    jobs: {},
    level: 1,
    module: null,
    program: function () {
      var crcTable = new Int32Array(256);
      for (var n = 0; n < 256; n++) {
        var c = n;
        for (var k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c;
      }
      var crc = function (bytes, from, to) {
        var c = -1;
        for (var i = from; i < to; i++) c = crcTable[(c ^ bytes[i]) & 255] ^ (c >>> 8);
        return ~c >>> 0;
      };
      var adler = function (d) {
        var a = 1, b = 0, n = d.length;
        for (var i = 0; i < n;) {
          for (var e = Math.min(i + 3800, n); i < e; i++) { a += d[i]; b += a; }
          a %= 65521; b %= 65521;
        }
        return (b * 65536 + a) >>> 0;
      };
      // fflate's road: the band filtered and deflated here.
      var inScript = function (m) {
        var src = new Uint8Array(m.bytes), row = m.width * m.channels, bpp = m.channels, count = m.rows;
        var filtered = new Uint8Array((row + 1) * count);
        // Top row first, as PNG runs; the band holds its rows bottom first.
        for (var r = 0; r < count; r++) {
          var s = (count - 1 - r) * row, d = r * (row + 1), i;
          if (r === 0) {
            filtered[d] = 1;
            for (i = 0; i < bpp; i++) filtered[d + 1 + i] = src[s + i];
            for (; i < row; i++) filtered[d + 1 + i] = src[s + i] - src[s + i - bpp];
          } else {
            filtered[d] = 2;
            var above = s + row;
            for (i = 0; i < row; i++) filtered[d + 1 + i] = src[s + i] - src[above + i];
          }
        }
        src = null;
        var parts = [], size = 0;
        var deflate = new fflate.Deflate({ level: m.level }, function (chunk) { parts.push(chunk); size += chunk.length; });
        deflate.push(filtered, false);
        deflate.flush();
        // The bits of the last, unfinished byte (fflate keeps them for the next push), then an
        // empty stored block that is not the last: its three header bits, the byte boundary,
        // LEN 0 and NLEN 0xFFFF. Blocks so ended can follow one another from any band.
        var r0 = deflate.s.r | 0, bits = r0 & 7, tail = [];
        if (bits) tail.push((r0 >> 3) & ((1 << bits) - 1));
        if (!bits || bits + 3 > 8) tail.push(0);
        tail.push(0, 0, 255, 255);
        size += tail.length;
        var chunk = new Uint8Array(size + 12), view = new DataView(chunk.buffer), at = 8;
        view.setUint32(0, size);
        chunk[4] = 73; chunk[5] = 68; chunk[6] = 65; chunk[7] = 84; // IDAT
        for (var p = 0; p < parts.length; p++) { chunk.set(parts[p], at); at += parts[p].length; }
        chunk.set(tail, at);
        view.setUint32(size + 8, crc(chunk, 4, size + 8));
        return { chunk: chunk, adler: adler(filtered), length: filtered.length };
      };
      // The module's road: the band copied into its memory, the chunk copied out.
      var inModule = function (ex) {
        return function (m) {
          var src = new Uint8Array(m.bytes);
          // Asked first: making room may grow the memory, which detaches its old buffer.
          var into = ex.png_band_input(src.length) >>> 0;
          new Uint8Array(ex.memory.buffer, into, src.length).set(src);
          src = null;
          m.bytes = null;
          var size = ex.png_band_encode(m.width, m.channels, m.rows) >>> 0;
          if (!size) throw new Error('the band could not be encoded');
          var from = ex.png_band_chunk() >>> 0;
          var chunk = new Uint8Array(ex.memory.buffer, from, size).slice();
          return { chunk: chunk, adler: ex.png_band_adler() >>> 0, length: ex.png_band_filtered_size() >>> 0 };
        };
      };
      var encode = null, encoder = '', waiting = [];
      var run = function (m) {
        try {
          var band = encode(m);
          postMessage({ job: m.job, top: m.top, rows: m.rows, adler: band.adler, length: band.length, chunk: band.chunk.buffer,
            encoder: encoder }, [band.chunk.buffer]);
        } catch (err) {
          postMessage({ job: m.job, error: String(err) });
        }
      };
      var ready = function (how, name) {
        encode = how;
        encoder = name;
        var queued = waiting;
        waiting = [];
        queued.forEach(run);
      };
      onmessage = function (e) {
        var m = e.data;
        if ('module' in m) {
          try {
            if (!m.module) throw new Error('no module');
            // The module asks only for the C library's few system calls, which encoding never makes.
            var imports = {};
            WebAssembly.Module.imports(m.module).forEach(function (i) {
              (imports[i.module] = imports[i.module] || {})[i.name] = function () { return 0; };
            });
            var instance = new WebAssembly.Instance(m.module, imports);
            if (instance.exports._initialize) instance.exports._initialize();
            ready(inModule(instance.exports), 'module');
          } catch (err) {
            if (!m.script) { postMessage({ job: -1, error: 'no encoder: ' + err }); return; }
            importScripts(m.script);
            ready(inScript, 'fflate');
          }
          return;
        }
        if (encode) run(m);
        else waiting.push(m);
      };
    },
    // The band workers' module, compiled once a page; null where the site has none.
    compiled: function () {
      if (StudioBands.module || typeof WebAssembly === 'undefined' || typeof document === 'undefined') return StudioBands.module;
      var name = window.studioBuild && window.studioBuild.pngBands;
      if (!name) return null;
      var url = new URL(name, document.baseURI).href;
      var whole = function () { return fetch(url).then(function (r) { return r.arrayBuffer(); }).then(WebAssembly.compile); };
      StudioBands.module = WebAssembly.compileStreaming ? WebAssembly.compileStreaming(fetch(url)).catch(whole) : whole();
      return StudioBands.module;
    },
    get: function () {
      if (StudioBands.workers || StudioBands.unavailable) return StudioBands.workers;
      try {
        var script = typeof document !== 'undefined' && document.querySelector('script[src*="fflate"]');
        var hasScript = !!script && typeof fflate !== 'undefined' && !!fflate.Deflate;
        var module = StudioBands.compiled();
        if (typeof Worker === 'undefined' || (!module && !hasScript)) throw new Error('no workers');
        var url = URL.createObjectURL(new Blob(['(' + StudioBands.program.toString() + ')();'], { type: 'text/javascript' }));
        // One core is left to the page and the GPU process.
        var count = Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
        var workers = [];
        for (var i = 0; i < count; i++) {
          var worker = new Worker(url);
          worker.busy = 0;
          worker.onmessage = StudioBands.answer;
          worker.onerror = function (e) { console.error('A PNG band worker failed: ' + (e.message || e)); };
          workers.push(worker);
        }
        // Bands may be handed over before the module is in: each worker keeps them until it is.
        var tell = function (compiledModule) {
          workers.forEach(function (w) { w.postMessage({ module: compiledModule, script: hasScript ? script.src : '' }); });
        };
        if (module) {
          module.then(tell, function (e) {
            console.warn('PNG bands: the encoder module did not load (' + e + ')');
            tell(null);
          });
        } else {
          tell(null);
        }
        StudioBands.workers = workers;
      } catch (e) {
        console.warn('PNG bands: no workers (' + e + '); the picture is encoded whole.');
        StudioBands.unavailable = true;
      }
      return StudioBands.workers;
    },
    // The Adler-32 of two runs of bytes joined, from each one's and the second's length.
    adlerJoin: function (a1, a2, length2) {
      var base = 65521, rem = length2 % base;
      var s1 = a1 & 0xFFFF, s2 = (rem * s1) % base;
      s1 += (a2 & 0xFFFF) + base - 1;
      s2 += (a1 >>> 16) + (a2 >>> 16) + base - rem;
      if (s1 >= base) s1 -= base;
      if (s1 >= base) s1 -= base;
      if (s2 >= 2 * base) s2 -= 2 * base;
      if (s2 >= base) s2 -= base;
      return (s2 * 65536 + s1) >>> 0;
    },
    answer: function (e) {
      var m = e.data, job = StudioBands.jobs[m.job];
      if (m.job === -1) {
        // A worker without an encoder: no band job can finish.
        console.error('PNG bands: ' + m.error);
        Object.keys(StudioBands.jobs).forEach(function (id) {
          delete StudioBands.jobs[id];
          _studio_canvas_encoded(Number(id), -1, 0, -1);
        });
        return;
      }
      this.busy = Math.max(0, this.busy - 1);
      if (!job) return;
      if (m.error) {
        delete StudioBands.jobs[m.job];
        console.error('The picture could not be encoded: ' + m.error);
        _studio_canvas_encoded(m.job, -1, 0, -1);
        return;
      }
      job.bands.push(m);
      job.back += m.rows;
      if (job.back >= job.height) StudioBands.finish(m.job, job);
    },
    finish: function (id, job) {
      delete StudioBands.jobs[id];
      // Idle workers are let go with their memory; the next export starts new ones while its
      // first band is drawn.
      if (Object.keys(StudioBands.jobs).length === 0) {
        StudioBands.workers.forEach(function (w) { w.terminate(); });
        StudioBands.workers = null;
      }
      job.bands.sort(function (a, b) { return a.top - b.top; });
      var sum = 1, size = 8 + 25 + 14 + 12 + 12 + 9, i;
      for (i = 0; i < job.bands.length; i++) {
        sum = StudioBands.adlerJoin(sum, job.bands[i].adler, job.bands[i].length);
        size += job.bands[i].chunk.byteLength;
      }
      var head = new Uint8Array(8 + 25 + 14), view = new DataView(head.buffer);
      head.set([137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82]);
      view.setUint32(16, job.width);
      view.setUint32(20, job.height);
      head.set([8, job.channels === 4 ? 6 : 2, 0, 0, 0], 24);
      // The zlib header (deflate, 32 KB window, fastest) as an IDAT chunk of its own.
      head.set([0, 0, 0, 2, 73, 68, 65, 84, 0x78, 0x01], 33);
      var tail = new Uint8Array(21 + 12), tv = new DataView(tail.buffer);
      // The last block (empty, stored) and the Adler-32 of every filtered row, then IEND.
      tail.set([0, 0, 0, 9, 73, 68, 65, 84, 1, 0, 0, 255, 255]);
      tv.setUint32(13, sum);
      tail.set([0, 0, 0, 0, 73, 69, 78, 68, 0xAE, 0x42, 0x60, 0x82], 21);
      var crcOf = function (bytes, from, to) {
        var c = -1;
        for (var k = from; k < to; k++) {
          c ^= bytes[k];
          for (var b = 0; b < 8; b++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
        }
        return ~c >>> 0;
      };
      view.setUint32(29, crcOf(head, 12, 29));
      view.setUint32(43, crcOf(head, 37, 43));
      tv.setUint32(17, crcOf(tail, 4, 17));
      var p = _malloc(size), at = p;
      if (!p) { _studio_canvas_encoded(id, -1, 0, -1); return; }
      HEAPU8.set(head, at); at += head.length;
      for (i = 0; i < job.bands.length; i++) {
        HEAPU8.set(new Uint8Array(job.bands[i].chunk), at);
        at += job.bands[i].chunk.byteLength;
      }
      HEAPU8.set(tail, at);
      var log = window.studioEncodes || (window.studioEncodes = []);
      var now = performance.now();
      log.push({ kind: 'png', banded: true, width: job.width, height: job.height, ms: now - job.lastBand,
        bands: job.bands.length, firstBandAt: job.firstBand, lastBandAt: job.lastBand, doneAt: now,
        encoder: job.bands.every(function (b) { return b.encoder === 'module'; }) ? 'module' : 'fflate' });
      if (log.length > 20) log.shift();
      _studio_canvas_encoded(id, 0, p, size);
    },
  },

  studio_png_bands_begin__deps: ['$StudioBands'],
  studio_png_bands_begin: function (job, width, height, channels) {
    if (!StudioBands.get()) return 0;
    StudioBands.jobs[job] = { width: width, height: height, channels: channels, back: 0, bands: [], firstBand: 0, lastBand: 0 };
    return 1;
  },

  studio_png_bands_rows__deps: ['$StudioBands'],
  studio_png_bands_rows: function (job, rows, y, count) {
    var j = StudioBands.jobs[job];
    if (!j) return;
    var row = j.width * j.channels, workers = StudioBands.workers;
    j.lastBand = performance.now();
    if (!j.firstBand) j.firstBand = j.lastBand;
    // A large band is shared out, so the last one's encode (what the save waits for) runs on
    // every worker at once; pieces of at least 1 MB, where each worker's own start-up is small.
    var pieces = Math.max(1, Math.min(workers.length, Math.floor(row * count / (1 << 20))));
    for (var k = 0, y0 = y; k < pieces; k++) {
      var n = Math.floor(count * (k + 1) / pieces) - Math.floor(count * k / pieces);
      if (n <= 0) continue;
      var bytes = HEAPU8.slice(rows + (y0 - y) * row, rows + (y0 - y + n) * row);
      var pick = workers[0];
      for (var i = 1; i < workers.length; i++) if (workers[i].busy < pick.busy) pick = workers[i];
      pick.busy++;
      pick.postMessage({ job: job, top: j.height - y0 - n, rows: n, width: j.width, channels: j.channels,
        level: StudioBands.level, bytes: bytes.buffer }, [bytes.buffer]);
      y0 += n;
    }
  },

  studio_png_bands_drop__deps: ['$StudioBands'],
  studio_png_bands_drop: function (job) {
    delete StudioBands.jobs[job];
  },

  studio_canvas_encode_async__deps: ['$StudioEncoder'],
  studio_canvas_encode_async: function (rows, width, height, channels, png, jpegQuality, job) {
    var worker = StudioEncoder.get();
    if (!worker) return 0;
    var bytes = HEAPU8.slice(rows, rows + width * height * channels);
    StudioEncoder.started[job] = { width: width, height: height, at: performance.now() };
    worker.postMessage({ job: job, width: width, height: height, channels: channels, png: png, jpeg: jpegQuality,
      bytes: bytes.buffer }, [bytes.buffer]);
    return 1;
  },

  // A PNG of a texture's level 0 made off the page's thread: its texels are read back here in
  // bands straight into a buffer that moves to the encoding worker (un-premultiplied and filtered
  // there, deflated by fflate), so the app's memory holds no copy of the picture. The answer
  // comes through studio_zlib_done(job, ...). 1 when the texels were taken, 0 when this road is
  // closed (no context, worker or fflate, an unknown texture, one larger than the device holds).
  studio_texture_png_async__deps: ['$StudioEncoder', '$StudioServices'],
  studio_texture_png_async: function (texture, width, height, topFirst, job) {
    if (typeof GLctx === 'undefined' || !GLctx || typeof fflate === 'undefined' || !fflate.zlib) return 0;
    // A picked picture's texture may still hold its screen-sized stand-in.
    if (StudioServices.pendingPick) StudioServices.settlePick();
    var gl = GLctx, tex = GL.textures[texture], worker = StudioEncoder.get();
    if (!tex || !worker || width <= 0 || height <= 0) return 0;
    var largest = gl.getParameter(gl.MAX_TEXTURE_SIZE);
    if (width > largest || height > largest) return 0;
    var read = gl.getParameter(gl.READ_FRAMEBUFFER_BINDING), pack = gl.getParameter(gl.PIXEL_PACK_BUFFER_BINDING);
    var align = gl.getParameter(gl.PACK_ALIGNMENT);
    var framebuffer = gl.createFramebuffer(), buffer = null, fence = null;
    var size = width * height * 4, band = Math.max(1, Math.floor((4 << 20) / (width * 4)));
    try {
      gl.bindFramebuffer(gl.READ_FRAMEBUFFER, framebuffer);
      gl.framebufferTexture2D(gl.READ_FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, tex, 0);
      if (gl.checkFramebufferStatus(gl.READ_FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE) {
        // Into a pixel buffer: the reads are queued behind what was drawn before (a later
        // change of the picture comes after them), and the page does not wait for the GPU.
        buffer = gl.createBuffer();
        gl.bindBuffer(gl.PIXEL_PACK_BUFFER, buffer);
        gl.bufferData(gl.PIXEL_PACK_BUFFER, size, gl.STREAM_READ);
        gl.pixelStorei(gl.PACK_ALIGNMENT, 4);
        for (var y = 0; y < height; y += band)
          gl.readPixels(0, y, width, Math.min(band, height - y), gl.RGBA, gl.UNSIGNED_BYTE, y * width * 4);
        fence = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
        gl.flush();
        if (gl.getError() !== gl.NO_ERROR || !fence) { gl.deleteBuffer(buffer); buffer = null; }
      }
    } finally {
      gl.bindFramebuffer(gl.READ_FRAMEBUFFER, read);
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, pack);
      gl.pixelStorei(gl.PACK_ALIGNMENT, align);
      gl.deleteFramebuffer(framebuffer);
    }
    if (!buffer) {
      if (fence) gl.deleteSync(fence);
      return 0;
    }
    // Counted for tests and measurements: pixels of this size read from textures so far.
    window.studioTextureReads = (window.studioTextureReads || 0) + width * height;
    var texels = new Uint8Array(size), at = 0;
    var fail = function (why) {
      console.error('PNG: the texture could not be read: ' + why);
      if (fence) gl.deleteSync(fence);
      gl.deleteBuffer(buffer);
      _studio_zlib_done(job, 0, -1);
    };
    // Once the GPU is done, the texels come over a band a task, so no task holds the page up.
    var step = function () {
      if (gl.isContextLost()) { fail('the context was lost'); return; }
      if (fence) {
        var state = gl.clientWaitSync(fence, 0, 0);
        if (state === gl.TIMEOUT_EXPIRED) { setTimeout(step, 4); return; }
        gl.deleteSync(fence);
        fence = null;
        if (state === gl.WAIT_FAILED) { fail('waiting for the GPU failed'); return; }
      }
      var copy = gl.getParameter(gl.COPY_READ_BUFFER_BINDING), end = Math.min(size, at + band * width * 4);
      gl.bindBuffer(gl.COPY_READ_BUFFER, buffer);
      gl.getBufferSubData(gl.COPY_READ_BUFFER, at, texels.subarray(at, end));
      gl.bindBuffer(gl.COPY_READ_BUFFER, copy);
      at = end;
      if (at < size) { setTimeout(step, 0); return; }
      gl.deleteBuffer(buffer);
      if (gl.getError() !== gl.NO_ERROR) { _studio_zlib_done(job, 0, -1); return; }
      worker.postMessage({ job: job, width: width, height: height, filter: true, topFirst: !!topFirst, bytes: texels.buffer },
        [texels.buffer]);
    };
    setTimeout(step, 0);
    return 1;
  },

  // The same PNG of a picture's pixels in the app's memory (straight RGBA, bottom row first),
  // copied out whole in this call: a snapshot that the next change of the picture in place
  // cannot reach, made without the GPU, whose read-back of a whole photo the page's next frames
  // waited for. The copy moves to the encoding worker; the app's memory holds no other.
  studio_pixels_png_async__deps: ['$StudioEncoder'],
  studio_pixels_png_async: function (pixels, width, height, job) {
    if (typeof fflate === 'undefined' || !fflate.zlib) return 0;
    var worker = StudioEncoder.get();
    if (!worker || width <= 0 || height <= 0) return 0;
    var bytes = HEAPU8.slice(pixels, pixels + width * height * 4);
    // Counted for tests and measurements, with the texture reads: pixels taken for encoding.
    window.studioTextureReads = (window.studioTextureReads || 0) + width * height;
    worker.postMessage({ job: job, width: width, height: height, filter: true, straight: true, topFirst: false,
      bytes: bytes.buffer }, [bytes.buffer]);
    return 1;
  },

  // A zlib stream of the input through fflate; the output is malloc'ed and the caller frees it.
  // Returns its length, or -1 when fflate is missing or fails.
  studio_zlib_compress: function (input, length, level, outPtr) {
    if (typeof fflate === 'undefined' || !fflate.zlibSync) return -1;
    try {
      var z = fflate.zlibSync(HEAPU8.subarray(input, input + length), { level: level });
      var p = _malloc(z.length || 1);
      if (!p) return -1;
      HEAPU8.set(z, p);
      HEAPU32[outPtr >> 2] = p;
      return z.length;
    } catch (e) {
      console.error('PNG: deflate failed: ' + e);
      return -1;
    }
  },

  // 1 when the page's fflate is there to inflate (else the engine inflates on its own).
  studio_inflate_available: function () {
    return typeof fflate !== 'undefined' && !!fflate.Inflate ? 1 : 0;
  },

  // Raw deflate into exactly `size` bytes at `out`: the stream is inflated piece by piece and
  // given up as soon as it would pass the size, so a small file cannot inflate without bound.
  // The number of bytes written, or -1.
  studio_inflate_raw: function (input, length, out, size) {
    if (typeof fflate === 'undefined' || !fflate.Inflate) return -1;
    var written = 0;
    var tooLong = false;
    try {
      var inflater = new fflate.Inflate(function (chunk) {
        if (tooLong) return;
        if (written + chunk.length > size) { tooLong = true; return; }
        HEAPU8.set(chunk, out + written);
        written += chunk.length;
      });
      var data = HEAPU8.slice(input, input + length);
      var step = 65536;
      for (var at = 0; at < data.length && !tooLong; at += step)
        inflater.push(data.subarray(at, Math.min(at + step, data.length)), at + step >= data.length);
      if (data.length === 0) inflater.push(new Uint8Array(0), true);
    } catch (e) {
      return -1;
    }
    return tooLong ? -1 : written;
  },

  // Lines of the engine's log on the browser console, errors as errors.
  studio_console: function (level, textPtr) {
    var text = UTF8ToString(textPtr);
    if (level >= 2) console.error(text);
    else if (level === 1) console.warn(text);
    else console.info(text);
  },

  // Called after every drawn frame; the first one takes the loading indicator away.
  // A moment of a long job on the page's timeline (performance.mark), for profiling.
  studio_mark: function (name) {
    if (performance.mark) performance.mark(UTF8ToString(name));
  },

  studio_frame_drawn: function () {
    var page = Module['studioPage'];
    if (page) page.frameDrawn();
  },

  studio_show_problem: function (textPtr) {
    var page = Module['studioPage'];
    var text = UTF8ToString(textPtr);
    if (page) page.showProblem(text);
    else console.error(text);
  },

  // Shows or hides the phone keyboard by focusing the page's hidden input. What the keyboard
  // types arrives as input events (phone keyboards send no usable key events); physical keys,
  // Enter included, are taken by the key handlers, which stop the browser inserting them here.
  studio_keyboard: function (show) {
    var input = document.getElementById('keyboard');
    if (!input) return;
    // One space, so a Backspace on the phone keyboard still has something to delete.
    var reset = function () { input.value = ' '; input.setSelectionRange(1, 1); };
    if (!input.studioWired) {
      input.studioWired = true;
      input.addEventListener('input', function (e) {
        if (e.inputType === 'deleteContentBackward') {
          _studio_keyboard_key(0);
        } else if (e.inputType === 'insertLineBreak') {
          _studio_keyboard_key(1);
        } else if (e.data) {
          var bytes = new TextEncoder().encode(e.data + '\0');
          var ptr = _malloc(bytes.length);
          HEAPU8.set(bytes, ptr);
          _studio_keyboard_text(ptr);
          _free(ptr);
        }
        reset();
      });
    }
    // While the keyboard is up the canvas keeps to the visible part of the page, so the bottom
    // panels sit above the keyboard on browsers that only shrink the visual viewport.
    var canvas = document.getElementById('canvas');
    var viewport = window.visualViewport;
    var follow = input.studioFollow || (input.studioFollow = function () {
      if (!viewport || !canvas) return;
      var covered = window.innerHeight - viewport.height;
      var height = covered > 1 ? viewport.height + 'px' : '';
      var top = covered > 1 ? viewport.offsetTop + 'px' : '';
      if (canvas.style.height === height && canvas.style.top === top) return;
      canvas.style.height = height;
      canvas.style.top = top;
      _studio_wake();
    });
    if (show) {
      reset();
      input.focus({ preventScroll: true });
      if (viewport) {
        viewport.addEventListener('resize', follow);
        viewport.addEventListener('scroll', follow);
      }
      follow();
    } else {
      input.blur();
      if (viewport) {
        viewport.removeEventListener('resize', follow);
        viewport.removeEventListener('scroll', follow);
      }
      if (canvas && canvas.style.height) {
        canvas.style.height = '';
        canvas.style.top = '';
        _studio_wake();
      }
    }
  },

  studio_device_pixel_ratio: function () {
    return window.devicePixelRatio || 1;
  },

  // --- Services ------------------------------------------------------------------------------
  $StudioServices__deps: ['$GL'],
  $StudioServices: {
    pickSerial: 0,
    albums: null, // album -> Set of names saved (in IndexedDB and this session)
    // RGBA rows top first of a decoded picture, EXIF orientation applied.
    // An answer's body, refused as soon as it passes maxBytes (declared or as it streams in).
    readAtMost: function (response, maxBytes) {
      var tooLarge = function () { return new Error('The answer is larger than ' + maxBytes + ' bytes'); };
      if (Number(response.headers.get('Content-Length')) > maxBytes) return Promise.reject(tooLarge());
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (buffer) {
          if (buffer.byteLength > maxBytes) throw tooLarge();
          return new Uint8Array(buffer);
        });
      }
      var reader = response.body.getReader(), chunks = [], total = 0;
      var pump = function () {
        return reader.read().then(function (part) {
          if (part.done) {
            var bytes = new Uint8Array(total), at = 0;
            chunks.forEach(function (c) { bytes.set(c, at); at += c.length; });
            return bytes;
          }
          total += part.value.length;
          if (total > maxBytes) { reader.cancel(); throw tooLarge(); }
          chunks.push(part.value);
          return pump();
        });
      };
      return pump();
    },
    decode: function (blob) {
      var bitmap = window.createImageBitmap
        ? createImageBitmap(blob, { imageOrientation: 'from-image', premultiplyAlpha: 'none' })
        : new Promise(function (resolve, reject) {
            var img = new Image();
            img.onload = function () { resolve(img); };
            img.onerror = function () { reject(new Error('the browser cannot decode this picture')); };
            img.src = URL.createObjectURL(blob);
          });
      return bitmap.then(function (b) {
        var w = b.width, h = b.height;
        var canvas = document.createElement('canvas');
        canvas.width = w; canvas.height = h;
        var ctx = canvas.getContext('2d', { willReadFrequently: true });
        ctx.drawImage(b, 0, 0);
        if (b.close) b.close();
        return { width: w, height: h, data: ctx.getImageData(0, 0, w, h).data };
      });
    },
    // Decodes a picked picture for the app. Where the app can take it on the GPU, the decoded
    // bitmap goes straight into the texture it prepared, premultiplied and top row first as the
    // decoder gives it (the app turns the rows over where it samples them; a flipping decode
    // takes as long again as the decode): nothing passes through the heap.
    // Otherwise into the app's buffer, as decodeIntoBuffer does. Resolves to false when the app
    // has no room for it.
    // A picture much larger than the screen first goes up at the screen's size, which shows at
    // once; the whole picture follows after that frame (uploading 12 MP takes the main thread
    // tens of milliseconds), or sooner if the app needs its texels (see TexelsPending).
    decodeInto: function (blob) {
      if (typeof GLctx === 'undefined' || !GLctx || !window.createImageBitmap)
        return StudioServices.decodeIntoBuffer(blob);
      StudioServices.settlePick();
      return createImageBitmap(blob, { imageOrientation: 'from-image', premultiplyAlpha: 'premultiply' }).then(function (b) {
        var name = _studio_pick_texture(b.width, b.height);
        if (!name) {
          b.close();
          return StudioServices.decodeIntoBuffer(blob);
        }
        var gl = GLctx;
        var fit = Math.min(1, gl.drawingBufferWidth / b.width, gl.drawingBufferHeight / b.height);
        if (!(fit > 0) || fit * fit > 0.25) {
          StudioServices.uploadPick(name, b);
          _studio_pick_texture_filled(0);
          return true;
        }
        var w = Math.max(1, Math.round(b.width * fit)), h = Math.max(1, Math.round(b.height * fit));
        return createImageBitmap(b, { resizeWidth: w, resizeHeight: h, resizeQuality: 'medium' }).then(function (small) {
          StudioServices.uploadPick(name, small);
          StudioServices.pendingPick = { name: name, bitmap: b };
          _studio_pick_texture_filled(1);
          // After the frame that shows the stand-in.
          requestAnimationFrame(function () { setTimeout(StudioServices.settlePick, 0); });
          return true;
        }, function () {
          StudioServices.uploadPick(name, b);
          _studio_pick_texture_filled(0);
          return true;
        });
      });
    },
    // The name a picked or dropped file goes by in the app: safe characters, and the extension
    // its type says when it has none, so a HEIC photo the browser cannot decode is told as one.
    pickedName: function (file, fallback) {
      var name = (file.name || fallback).replace(/[^A-Za-z0-9._-]+/g, '_').slice(-80) || fallback;
      if (/^image\/hei[cf]/i.test(file.type || '') && !/\.(heic|heif|hif)$/i.test(name)) name += '.heic';
      return name;
    },
    // A fetched picture decoded straight into the texture the app prepares for it (premultiplied,
    // top row first, as decodeInto puts a picked one): nothing passes through the heap, and the
    // app keeps no CPU copy. Resolves to null once it is in the texture, or to the decoded
    // pixels (as decode gives them) where the app cannot take it that way.
    decodeToTexture: function (request, blob) {
      if (typeof GLctx === 'undefined' || !GLctx || !window.createImageBitmap)
        return StudioServices.decode(blob);
      return createImageBitmap(blob, { imageOrientation: 'from-image', premultiplyAlpha: 'premultiply' }).then(function (b) {
        var name = _studio_fetched_texture(request, b.width, b.height);
        if (!name) {
          b.close();
          return StudioServices.decode(blob);
        }
        StudioServices.uploadPick(name, b);
        return null;
      });
    },
    pendingPick: null, // { name, bitmap }: the whole picture, while its texture holds a stand-in
    // Level 0 of texture `name` from a bitmap, which is closed.
    uploadPick: function (name, bitmap) {
      var gl = GLctx;
      var bound = gl.getParameter(gl.TEXTURE_BINDING_2D);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, GL.textures[name]);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
      bitmap.close();
      gl.bindTexture(gl.TEXTURE_2D, bound);
    },
    // The app's device puts the whole picture in (by studio_pick_finish) if the picture is still
    // there; a picture let go meanwhile lets its bitmap go too.
    settlePick: function () {
      if (!StudioServices.pendingPick) return;
      _studio_pick_settle();
      var left = StudioServices.pendingPick;
      StudioServices.pendingPick = null;
      if (left) left.bitmap.close();
      // A frame, so the picture's mip chain is made now rather than at the next gesture.
      else _studio_wake();
    },
    // Decodes straight into the app's buffer, bottom row first (the canvas draws it upside
    // down), so the picture is copied once on its way to the GPU. A picture larger than the
    // device takes is drawn at once at the size the app keeps it at: a canvas of a 48 MP photo
    // is more than a phone's browser gives one (it stays blank), and the heap would have to
    // hold the whole picture before it was shrunk.
    decodeIntoBuffer: function (blob) {
      return createImageBitmap(blob, { imageOrientation: 'from-image', premultiplyAlpha: 'none' }).then(function (b) {
        var fitted = _malloc(8);
        _studio_pick_fit(b.width, b.height, fitted);
        var w = HEAP32[fitted >> 2], h = HEAP32[(fitted >> 2) + 1];
        _free(fitted);
        var canvas = document.createElement('canvas');
        canvas.width = w; canvas.height = h;
        var ctx = canvas.getContext('2d', { willReadFrequently: true });
        ctx.imageSmoothingQuality = 'high';
        ctx.setTransform(1, 0, 0, -1, 0, h);
        ctx.drawImage(b, 0, 0, w, h);
        b.close();
        var ptr = _studio_pick_buffer(w, h);
        if (ptr) {
          // Row bands, so the page never holds a second whole copy of the picture.
          var band = Math.max(1, Math.floor((4 << 20) / (w * 4)));
          for (var y = 0; y < h; y += band) {
            var rows = Math.min(band, h - y);
            // Canvas rows run top-down; the flipped drawing puts the picture's bottom row first.
            HEAPU8.set(ctx.getImageData(0, y, w, rows).data, ptr + y * w * 4);
          }
        }
        canvas.width = canvas.height = 0; // its backing store goes now, not at the next collection
        return !!ptr;
      });
    },
    heapString: function (s) {
      var n = lengthBytesUTF8(s) + 1, p = _malloc(n);
      stringToUTF8(s, p, n);
      return p;
    },
    withPixels: function (pixels, f) {
      var p = _malloc(pixels.data.length || 1);
      HEAPU8.set(pixels.data, p);
      try { f(p); } finally { _free(p); }
    },
    download: function (blob, name) {
      var a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(a.href); }, 30000);
    },
    // Shown by the app, as its own toasts are, clear of the buttons under it.
    toast: function (text) {
      var p = StudioServices.heapString(text);
      try { _studio_toast(p, 1); } finally { _free(p); }
      _studio_wake();
    },
    db: function () {
      if (!StudioServices.dbPromise) {
        StudioServices.dbPromise = new Promise(function (resolve, reject) {
          var open = indexedDB.open('MontageStudio', 1);
          open.onupgradeneeded = function () { open.result.createObjectStore('pictures'); };
          open.onsuccess = function () { resolve(open.result); };
          open.onerror = function () { reject(open.error); };
        });
      }
      return StudioServices.dbPromise;
    },
    store: function (album, name, blob) {
      if (navigator.storage && navigator.storage.persist) navigator.storage.persist();
      return StudioServices.db().then(function (db) {
        return new Promise(function (resolve, reject) {
          var tx = db.transaction('pictures', 'readwrite');
          tx.objectStore('pictures').put({ album: album, name: name, blob: blob, saved: Date.now() }, album + '/' + name);
          tx.oncomplete = resolve;
          tx.onerror = function () { reject(tx.error); };
        });
      });
    },
    names: function (album) {
      var albums = StudioServices.albums || (StudioServices.albums = {});
      if (!albums[album]) {
        albums[album] = new Set();
        var known = (Module['studioAlbumKeys'] || []);
        for (var i = 0; i < known.length; i++)
          if (known[i].indexOf(album + '/') === 0) albums[album].add(known[i].slice(album.length + 1));
      }
      return albums[album];
    },
    keep: function (album, name, blob) {
      // The picture stays in the browser's album and comes down as a file of the same name.
      StudioServices.store(album, name, blob).catch(function (e) {
        console.error('The picture ' + name + ' could not be kept in the browser: ' + e);
      });
      StudioServices.download(blob, name);
    },
  },

  // The draft: one IndexedDB record replaced in one transaction (see WebDraftStore.h).
  $StudioDrafts__deps: ['$StudioServices'],
  $StudioDrafts: {
    db: function () {
      if (!StudioDrafts.dbPromise) {
        StudioDrafts.dbPromise = new Promise(function (resolve, reject) {
          var open = indexedDB.open('MontageStudioDrafts', 1);
          open.onupgradeneeded = function () { open.result.createObjectStore('drafts'); };
          open.onsuccess = function () { resolve(open.result); };
          open.onerror = function () { reject(open.error); };
        });
      }
      return StudioDrafts.dbPromise;
    },
    // This tab's stamp for the records it stores, and the stamp of the record it last read or
    // stored (undefined: it has looked at none yet; null: there was none). A put over a record
    // of another stamp is refused unless the user chose to take the draft over.
    tab: '', // made as the page first stores one (a value here would be the build's, every tab's)
    stored: 0,
    known: undefined,
    takeOver: false,
    stampOf: function (record) { return record ? String(record.stamp || '') : null; },
    // Runs f(store) in one transaction; resolves when it is committed.
    transact: function (mode, f) {
      return StudioDrafts.db().then(function (db) {
        return new Promise(function (resolve, reject) {
          var tx = db.transaction('drafts', mode);
          var result;
          tx.oncomplete = function () { resolve(result); };
          tx.onabort = tx.onerror = function () { reject(tx.error); };
          result = f(tx.objectStore('drafts'));
        });
      });
    },
  },

  studio_run_when_idle: function () {
    var run = function () { _studio_idle(); };
    if (typeof requestIdleCallback === 'function') requestIdleCallback(run, { timeout: 1000 });
    else setTimeout(run, 0);
  },

  studio_draft_put__deps: ['$StudioDrafts'],
  studio_draft_put: function (request, bytes, length) {
    var data = HEAPU8.slice(bytes, bytes + length);
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist();
    if (!StudioDrafts.tab) StudioDrafts.tab = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 10);
    var stamp = StudioDrafts.tab + '-' + (++StudioDrafts.stored), movedOn = false, refused = null;
    StudioDrafts.transact('readwrite', function (store) {
      var get = store.get('current');
      get.onsuccess = function () {
        var now = StudioDrafts.stampOf(get.result);
        if (StudioDrafts.known !== undefined && now !== StudioDrafts.known && !StudioDrafts.takeOver) {
          movedOn = true;
          return;
        }
        // A put refused at once (a full origin may refuse it so) fails the save as one refused
        // at the commit does.
        try {
          store.put({ bytes: data, saved: Date.now(), stamp: stamp }, 'current');
        } catch (e) {
          refused = e;
        }
      };
    }).then(function () {
      if (refused) throw refused;
    }).then(function () {
      if (movedOn) { _studio_draft_saved(request, 3); return; }
      StudioDrafts.known = stamp;
      StudioDrafts.takeOver = false;
      _studio_draft_saved(request, 0);
    }, function (e) {
      console.warn('The draft could not be stored: ' + e);
      _studio_draft_saved(request, e && e.name === 'QuotaExceededError' ? 1 : 2);
    });
  },

  studio_draft_get__deps: ['$StudioDrafts', '$StudioDeflate'],
  studio_draft_get: function (request) {
    var found = null;
    StudioDrafts.transact('readonly', function (store) {
      var get = store.get('current');
      get.onsuccess = function () { found = get.result || null; };
    }).then(function () {
      StudioDrafts.known = StudioDrafts.stampOf(found);
      // A draft's pictures are PNGs, inflated as it is read.
      return StudioDeflate.ready();
    }).then(function () {
      var bytes = found && found.bytes instanceof Uint8Array ? found.bytes : null;
      if (found && !bytes) bytes = new Uint8Array(0); // a record that is not a draft: put aside
      if (!bytes) { _studio_draft_loaded(request, 0, 0, 0); return; }
      var p = _malloc(bytes.length || 1);
      HEAPU8.set(bytes, p);
      _studio_draft_loaded(request, p, bytes.length, 1);
      _free(p);
    }, function (e) {
      console.warn('The draft could not be read: ' + e);
      _studio_draft_loaded(request, 0, 0, 0);
    });
  },

  studio_draft_put_aside__deps: ['$StudioDrafts'],
  studio_draft_put_aside: function () {
    StudioDrafts.transact('readwrite', function (store) {
      var get = store.get('current');
      get.onsuccess = function () {
        if (get.result) store.put(get.result, 'unreadable-' + Date.now());
        store.delete('current');
      };
    }).then(function () { StudioDrafts.known = null; }).catch(function (e) { console.warn('The unreadable draft could not be put aside: ' + e); });
  },

  studio_draft_delete__deps: ['$StudioDrafts'],
  studio_draft_delete: function () {
    StudioDrafts.transact('readwrite', function (store) { store.delete('current'); })
      .then(function () { StudioDrafts.known = null; })
      .catch(function (e) { console.warn('The draft could not be deleted: ' + e); });
  },

  studio_draft_take_over__deps: ['$StudioDrafts'],
  studio_draft_take_over: function () { StudioDrafts.takeOver = true; },

  studio_project_download__deps: ['$StudioServices'],
  studio_project_download: function (name, bytes, length) {
    var data = HEAPU8.slice(bytes, bytes + length);
    StudioServices.download(new Blob([data], { type: 'application/zip' }), UTF8ToString(name));
  },

  studio_project_open__deps: ['$StudioServices', '$StudioDeflate'],
  studio_project_open: function (request) {
    var old = document.getElementById('project-picker');
    if (old) old.remove();
    var input = document.createElement('input');
    input.type = 'file';
    input.id = 'project-picker';
    input.accept = '.montage,application/zip';
    input.style.display = 'none';
    document.body.appendChild(input);
    var answered = false;
    function answer(bytes, name) {
      if (answered) return;
      answered = true;
      input.remove();
      if (!bytes) { _studio_project_opened(request, 0, -1, 0); return; }
      var p = _malloc(bytes.length || 1);
      HEAPU8.set(bytes, p);
      var n = StudioServices.heapString(name);
      _studio_project_opened(request, p, bytes.length, n);
      _free(n);
      _free(p);
    }
    input.addEventListener('change', function () {
      var file = input.files && input.files[0];
      if (!file) { answer(null, ''); return; }
      if (file.size > 600 * 1024 * 1024) {
        StudioServices.toast('This project is too large to open.');
        answer(null, '');
        return;
      }
      // A project's pictures are PNGs, inflated as it is opened.
      Promise.all([file.arrayBuffer(), StudioDeflate.ready()])
        .then(function (r) { answer(new Uint8Array(r[0]), file.name); }, function () { answer(null, ''); });
    });
    input.addEventListener('cancel', function () { answer(null, ''); });
    input.click();
  },

  studio_pick_finish__deps: ['$StudioServices'],
  studio_pick_finish: function (texture) {
    var pending = StudioServices.pendingPick;
    if (!pending || pending.name !== texture) return;
    StudioServices.pendingPick = null;
    StudioServices.uploadPick(texture, pending.bitmap);
  },

  studio_pick_image__deps: ['$StudioServices'],
  studio_pick_image: function (request) {
    var input = document.getElementById('picker');
    var fresh = input.cloneNode(true);
    input.replaceWith(fresh);
    // Emptied, so picking the same file again is a change and not a cancel.
    fresh.value = '';
    var answered = false;
    // No path: nothing was chosen. A path the browser wrote no picture for: the file could not be
    // decoded (or held), and loading it fails as a broken file does.
    function answer(path) {
      if (answered) return;
      answered = true;
      if (!path) { _studio_picked(request, 0); return; }
      var p = StudioServices.heapString(path);
      _studio_picked(request, p);
      _free(p);
    }
    fresh.addEventListener('change', function () {
      var file = fresh.files && fresh.files[0];
      fresh.value = ''; // the input lets go of the file
      if (!file) { answer(null); return; }
      var name = StudioServices.pickedName(file, 'picture');
      var path = '/picked/' + (++StudioServices.pickSerial) + '-' + name;
      StudioServices.decodeInto(file).then(function (fits) {
        if (!fits) console.warn('The picked picture ' + file.name + ' is too large to hold.');
        answer(path);
      }, function (e) {
        console.warn('The browser could not decode ' + file.name + ': ' + e);
        _studio_pick_buffer(0, 0); // lets go of any earlier picture, so none is taken for this one
        answer(path);
      });
    });
    fresh.addEventListener('cancel', function () { answer(null); });
    fresh.click();
  },

  // Pictures dropped anywhere on the page or pasted (Ctrl+V, Cmd+V) arrive as picture files,
  // decoded as picked ones are; a file the browser cannot decode still arrives, without pixels,
  // so the app says it failed.
  studio_listen_for_pictures__deps: ['$StudioServices'],
  studio_listen_for_pictures: function () {
    function deliver(file) {
      var name = StudioServices.pickedName(file, 'pasted');
      var path = '/arrived/' + (++StudioServices.pickSerial) + '-' + name;
      function arrived(decoded) {
        var p = StudioServices.heapString(path);
        _studio_picture_arrived(p, decoded ? 1 : 0);
        _free(p);
      }
      StudioServices.decodeInto(file).then(arrived, function (e) {
        console.warn('The picture ' + name + ' could not be decoded: ' + e);
        arrived(false);
      });
    }
    function firstFile(list) {
      if (!list) return null;
      for (var i = 0; i < list.length; i++)
        if (/^image\//.test(list[i].type)) return list[i];
      return list.length ? list[0] : null;
    }
    function carriesFiles(e) {
      var types = e.dataTransfer ? e.dataTransfer.types : null;
      return !!types && Array.prototype.indexOf.call(types, 'Files') >= 0;
    }
    // Without these a dropped file would replace the page.
    window.addEventListener('dragover', function (e) {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
    });
    window.addEventListener('drop', function (e) {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      var file = firstFile(e.dataTransfer.files);
      if (file) deliver(file);
    });
    document.addEventListener('paste', function (e) {
      var file = firstFile(e.clipboardData ? e.clipboardData.files : null);
      if (!file) return;
      e.preventDefault();
      deliver(file);
    });
  },

  studio_album_has__deps: ['$StudioServices'],
  studio_album_has: function (album, name) {
    return StudioServices.names(UTF8ToString(album)).has(UTF8ToString(name)) ? 1 : 0;
  },

  studio_album_save__deps: ['$StudioServices'],
  studio_album_save: function (album, name, bytes, length, mime) {
    var a = UTF8ToString(album), n = UTF8ToString(name);
    var data = HEAPU8.slice(bytes, bytes + length);
    StudioServices.names(a).add(n);
    try { FS.mkdir('/' + a); } catch (e) { /* there already */ }
    FS.writeFile('/' + a + '/' + n, data);
    StudioServices.keep(a, n, new Blob([data], { type: UTF8ToString(mime) }));
  },

  studio_album_save_jpeg__deps: ['$StudioServices'],
  studio_album_save_jpeg: function (album, name, rgba, width, height) {
    var a = UTF8ToString(album), n = UTF8ToString(name);
    StudioServices.names(a).add(n);
    var canvas = document.createElement('canvas');
    canvas.width = width; canvas.height = height;
    canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.slice(rgba, rgba + width * height * 4)), width, height), 0, 0);
    canvas.toBlob(function (blob) {
      if (!blob) { console.error('The picture ' + n + ' could not be encoded as JPEG.'); return; }
      blob.arrayBuffer().then(function (buffer) {
        try { FS.mkdir('/' + a); } catch (e) { /* there already */ }
        FS.writeFile('/' + a + '/' + n, new Uint8Array(buffer));
      });
      StudioServices.keep(a, n, blob);
    }, 'image/jpeg', 0.92);
  },

  // Shares while the tap's user activation is still valid (the frame right after it). A page
  // cannot aim a share at one app: every share opens the system sheet. Where the browser cannot
  // share the picture (no Web Share, no file sharing, or it refuses), it is downloaded instead.
  studio_share__deps: ['$StudioServices'],
  studio_share: function (request, pathPtr, textPtr, subjectPtr) {
    var path = UTF8ToString(pathPtr), text = UTF8ToString(textPtr), subject = UTF8ToString(subjectPtr);
    var SHARED = 1, NOT_SHARED = 2, UNKNOWN = 0;
    function done(result) { _studio_shared(request, result); }
    var data = {};
    if (text) data.text = text;
    if (subject) data.title = subject;
    var file = null;
    if (path) {
      try {
        var bytes = FS.readFile(path);
        var name = path.split('/').pop();
        file = new File([bytes], name, { type: /\.jpe?g$/i.test(name) ? 'image/jpeg' : 'image/png' });
        data.files = [file];
      } catch (e) {
        console.error('The file to share, ' + path + ', cannot be read: ' + e);
        done(NOT_SHARED);
        return;
      }
    }
    function instead() {
      if (file) {
        StudioServices.download(file, file.name);
        StudioServices.toast('This browser cannot share pictures: it was downloaded as "' + file.name + '" instead.');
      } else if (navigator.clipboard && text) {
        navigator.clipboard.writeText(text).then(function () {
          StudioServices.toast('The link was copied; paste it wherever you like.');
        }, function () {});
      }
      done(UNKNOWN);
    }
    var canShare = false;
    try { canShare = !!navigator.share && (!navigator.canShare || navigator.canShare(data)); } catch (e) { canShare = false; }
    if (!canShare) { instead(); return; }
    navigator.share(data).then(function () { done(SHARED); }, function (e) {
      // The user closing the sheet is an answer; any other refusal falls back to the download.
      if (e && e.name === 'AbortError') { done(NOT_SHARED); return; }
      console.warn('Sharing failed: ' + e);
      instead();
    });
  },

  // Every service call the app makes, for the page's own log and for tests: kept in order in
  // window.studioJournal (the latest 2000), analytics events also on the console.
  studio_record: function (kindPtr, jsonPtr) {
    var kind = UTF8ToString(kindPtr), fields;
    try { fields = JSON.parse(UTF8ToString(jsonPtr)); } catch (e) { return; }
    var journal = window.studioJournal || (window.studioJournal = []);
    journal.push({ kind: kind, fields: fields });
    if (journal.length > 2000) journal.splice(0, journal.length - 2000);
    if (kind === 'analytics' && fields.event) console.info('Analytics: ' + JSON.stringify(fields));
  },

  // CSS pixels per inch, as well as a page can tell: a CSS pixel is about 1/96 inch on a desktop
  // and about 1/160 inch on phones and tablets (their browsers size CSS pixels like Android's dp).
  // Touch screens whose primary pointer is a finger are taken for phones and tablets, unless the
  // screen is wider than any of those is in CSS pixels (a touch monitor).
  studio_css_pixels_per_inch: function () {
    var media = function (q) { return !!(window.matchMedia && window.matchMedia(q).matches); };
    var finger = media('(pointer: coarse)') || (navigator.maxTouchPoints > 0 && media('(hover: none)'));
    var longSide = Math.max(screen.width || 0, screen.height || 0, window.innerWidth || 0, window.innerHeight || 0);
    return finger && longSide < 1500 ? 160 : 96;
  },

  // Addresses whose answers are kept for offline use (a content pack's): a good answer is stored
  // in the page's cache, and given back when the network fails.
  studio_keep_offline__deps: ['$StudioServices'],
  studio_keep_offline: function (prefixPtr) {
    (StudioServices.offline = StudioServices.offline || []).push(UTF8ToString(prefixPtr));
  },

  studio_fetch__deps: ['$StudioServices'],
  studio_fetch: function (request, urlPtr, asImage) {
    var url = UTF8ToString(urlPtr);
    var kept = typeof caches !== 'undefined' && (StudioServices.offline || []).some(function (p) { return url.indexOf(p) === 0; });
    var fromCache = function (fallback) {
      return caches.open('studio-packs').then(function (c) { return c.match(url); }).then(function (hit) {
        if (hit) return hit;
        if (fallback instanceof Response) return fallback;
        throw fallback;
      });
    };
    function fail(status, error) {
      var e = StudioServices.heapString(error);
      if (asImage) _studio_fetched_image(request, status, 0, 0, 0, e);
      else _studio_fetched_text(request, status, 0, 0, e);
      _free(e);
    }
    // The same bounds as the native requests: a whole answer within 30 s, at most 4 MB of text
    // or 32 MB of picture, so a slow or endless server cannot hold a request or fill the heap.
    var maxBytes = asImage ? 32 << 20 : 4 << 20;
    var controller = typeof AbortController === 'function' ? new AbortController() : null;
    var timer = controller ? setTimeout(function () { controller.abort(); }, 30000) : 0;
    var answer = fetch(url, { credentials: 'same-origin', signal: controller ? controller.signal : undefined });
    if (kept) {
      answer = answer.then(function (response) {
        if (!response.ok) return fromCache(response);
        var copy = response.clone();
        caches.open('studio-packs').then(function (c) { return c.put(url, copy); }).catch(function () {});
        return response;
      }, fromCache);
    }
    // An answer that comes before the rest of the app waits for it: handling it runs code the
    // first screen's part does not have.
    var page = Module.studioPage;
    if (page && page.restReady) answer = answer.then(function (response) { return page.restReady.then(function () { return response; }); });
    answer.then(function (response) {
      if (!response.ok) { fail(response.status, ''); return; }
      if (!asImage) {
        return StudioServices.readAtMost(response, maxBytes).then(function (bytes) {
          var p = _malloc(bytes.length || 1);
          HEAPU8.set(bytes, p);
          _studio_fetched_text(request, response.status, p, bytes.length, 0);
          _free(p);
        });
      }
      return StudioServices.readAtMost(response, maxBytes).then(function (bytes) {
        return StudioServices.decodeToTexture(request, new Blob([bytes]));
      }).then(function (pixels) {
        if (!pixels) { _studio_fetched_texture_filled(request, response.status); return; }
        StudioServices.withPixels(pixels, function (ptr) {
          _studio_fetched_image(request, response.status, ptr, pixels.width, pixels.height, 0);
        });
      }, function (e) { fail(response.status === 200 ? 0 : response.status, 'The answer is not a picture: ' + e); });
    }).catch(function (e) {
      fail(0, e && e.name === 'AbortError' ? 'No answer within 30 s' : String(e && e.message || e));
    }).finally(function () { clearTimeout(timer); });
  },

  studio_prefs_get: function (keyPtr, out) {
    var v;
    try { v = localStorage.getItem('studio.prefs.' + UTF8ToString(keyPtr)); } catch (e) { return 0; }
    if (v === null || !/^-?\d+$/.test(v)) return 0;
    HEAP32[out >> 2] = parseInt(v, 10) | 0;
    return 1;
  },

  studio_prefs_set: function (keyPtr, value) {
    try { localStorage.setItem('studio.prefs.' + UTF8ToString(keyPtr), String(value)); } catch (e) {
      console.warn('A setting could not be saved: ' + e);
    }
  },

  // Text settings: their own prefix, so an integer key never reads one. The answer is malloc'd
  // (the caller frees it), or 0 when unset.
  studio_prefs_get_text__deps: ['$StudioServices'],
  studio_prefs_get_text: function (keyPtr) {
    var v;
    try { v = localStorage.getItem('studio.prefs.text.' + UTF8ToString(keyPtr)); } catch (e) { return 0; }
    return v === null ? 0 : StudioServices.heapString(v);
  },

  studio_prefs_set_text: function (keyPtr, valuePtr) {
    try { localStorage.setItem('studio.prefs.text.' + UTF8ToString(keyPtr), UTF8ToString(valuePtr)); } catch (e) {
      console.warn('A setting could not be saved: ' + e);
    }
  },

  // The C++ side checked the scheme (http and https only).
  studio_open_url: function (urlPtr) {
    window.open(UTF8ToString(urlPtr), '_blank', 'noopener,noreferrer');
  },

  studio_vibrate: function (ms) {
    if (navigator.vibrate) navigator.vibrate(ms);
  },
};

autoAddDeps(LibraryStudio, '$StudioText');
autoAddDeps(LibraryStudio, '$StudioServices');
mergeInto(LibraryManager.library, LibraryStudio);
