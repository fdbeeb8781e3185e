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
    init: function () {
      StudioText.glyphIds = new Map();
      StudioText.glyphs.push(''); // id 0 is "no glyph"
    },
    ctx: function () {
      if (!StudioText.context) {
        var canvas = document.createElement('canvas');
        canvas.width = canvas.height = 8;
        StudioText.context = canvas.getContext('2d', { willReadFrequently: true });
      }
      return StudioText.context;
    },
    setFont: function (font, size) {
      var ctx = StudioText.ctx();
      ctx.font = size + 'px "' + StudioText.fonts[font] + '", sans-serif';
      ctx.textBaseline = 'alphabetic';
      ctx.textAlign = 'left';
      return ctx;
    },
    // Grapheme clusters, so combining marks and emoji sequences stay one glyph.
    graphemes: function (text) {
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
    var ctx = StudioText.setFont(font, size);
    var m = ctx.measureText('Hg');
    var ascent = m.fontBoundingBoxAscent !== undefined ? m.fontBoundingBoxAscent : size * 0.8;
    var descent = m.fontBoundingBoxDescent !== undefined ? m.fontBoundingBoxDescent : size * 0.2;
    HEAPF32[out >> 2] = ascent;
    HEAPF32[(out >> 2) + 1] = -descent;
    HEAPF32[(out >> 2) + 2] = ascent + descent;
  },

  // One glyph per grapheme; advances from the widths of growing prefixes, so kerning and
  // contextual forms the browser applies between neighbours are kept. Writes up to capacity
  // records of (glyph u32, cluster u32, advance f32, offsetX f32, offsetY f32); returns the count.
  studio_text_shape__deps: ['$StudioText'],
  studio_text_shape: function (font, textPtr, length, size, out, capacity) {
    var text = UTF8ToString(textPtr, length);
    var ctx = StudioText.setFont(font, size);
    var parts = StudioText.graphemes(text);
    var n = Math.min(parts.length, capacity);
    var prefix = '', before = 0, cluster = 0;
    for (var i = 0; i < n; i++) {
      prefix += parts[i];
      var width = ctx.measureText(prefix).width;
      var base = (out >> 2) + i * 5;
      HEAPU32[base] = StudioText.glyphId(parts[i]);
      HEAPU32[base + 1] = cluster;
      HEAPF32[base + 2] = width - before;
      HEAPF32[base + 3] = 0;
      HEAPF32[base + 4] = 0;
      before = width;
      cluster += StudioText.utf8Length(parts[i]);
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

  // Lines of the engine's log on the browser console, errors as errors.
  studio_console: function (level, textPtr) {
    var text = UTF8ToString(textPtr);
    if (level >= 2) console.error(text);
    else if (level === 1) console.warn(text);
    else console.info(text);
  },

  // Called after every drawn frame; the first one takes the loading indicator away.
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

  studio_device_pixel_ratio: function () {
    return window.devicePixelRatio || 1;
  },
};

autoAddDeps(LibraryStudio, '$StudioText');
mergeInto(LibraryManager.library, LibraryStudio);
