// Starts the editor (the build writes it into index.html): checks for WebGL2, loads the fonts
// the first screen draws with (the text tool's wait until text uses them), hands the engine its
// page (loading indicator, problems), compiles the first screen's part of the
// WebAssembly app while it makes the app's graphics context, and starts the app; the rest of the
// app, the deflate script and the service worker come after the first frame. The build fills
// window.studioBuild with the content-hashed names of what it loads.
(function () {
  'use strict';
  var build = window.studioBuild;
  var status = document.getElementById('status');
  var message = document.getElementById('message');
  var canvas = document.getElementById('canvas');
  var started = performance.now();

  var page = {
    frames: 0,
    firstFrameMs: -1,
    frameDrawn: function () {
      page.frames++;
      if (page.frames === 1) {
        page.firstFrameMs = performance.now();
        status.style.display = 'none';
        document.body.dataset.ready = '1';
        if (performance.mark) performance.mark('studio-first-frame');
        loadRest();
        loadDeflate();
        // Once the rest is in, so its download of the whole site does not fetch the rest twice.
        page.restReady.then(registerServiceWorker);
      }
    },
    showProblem: function (text) {
      status.style.display = 'flex';
      status.className = 'problem';
      message.textContent = text;
      document.body.dataset.problem = text;
      console.error(text);
    },
  };
  window.studioPage = page;

  // The one real probe is the app's own context: a browser without the API at all is told here,
  // before the app is downloaded; one that has it but cannot make a context is told by the app.
  if (!window.WebGL2RenderingContext) {
    page.showProblem('This browser cannot draw with WebGL2, which the editor needs. Try an up-to-date ' +
                     'Chrome, Firefox, Safari or Edge, or turn on hardware acceleration.');
    return;
  }

  // The right button drags a pinch in the editor; the page menu would get in its way.
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  var fonts = {};
  var lazyFonts = {}; // family -> url, fetched by the app when text first uses it
  var fullFonts = {}; // family -> the family of its whole font, behind the cut one
  var fontLoads = (build.fonts || []).map(function (f) {
    fonts[f.path] = f.family;
    if (f.native) fonts[f.native] = f.family;
    if (f.lazy) {
      lazyFonts[f.family] = f.url;
      return Promise.resolve();
    }
    if (!window.FontFace) return Promise.resolve();
    if (f.full) {
      // Listed, not loaded: the browser fetches it when text needs a character the cut lacks.
      fullFonts[f.family] = f.family + ' full';
      // Outside what the cut holds, so text in it (or probing 'Hg' in the icon font) never asks.
      document.fonts.add(new FontFace(f.family + ' full', 'url(' + f.full + ')', {
        unicodeRange: 'U+0100-1FFF, U+2070-20AB, U+20AD-2121, U+2123-2211, U+2213-2714, U+2716-2B4F, U+2B51-10FFFF',
      }));
    }
    var face = new FontFace(f.family, 'url(' + f.url + ')');
    return face.load().then(function (loaded) { document.fonts.add(loaded); }, function (e) {
      console.warn('Font ' + f.url + ' did not load: ' + e);
    });
  });

  // The app's code compiles off the main thread from the moment it arrives, while the page
  // makes the graphics context below; the app instantiates the compiled module.
  var compiled = WebAssembly.compileStreaming
    ? WebAssembly.compileStreaming(fetch(build.wasm, { credentials: 'same-origin' }))
    : Promise.reject(new Error('no streaming compilation'));
  compiled = compiled.catch(function () {
    return fetch(build.wasm, { credentials: 'same-origin' }).then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.arrayBuffer();
    }).then(function (bytes) { return WebAssembly.compile(bytes); });
  });

  var params = new URLSearchParams(location.search);
  var scene = params.get('scene');
  window.Module = {
    instantiateWasm: function (imports, receive) {
      compiled.then(function (module) {
        return WebAssembly.instantiate(module, imports).then(function (instance) { receive(instance, module); });
      }).catch(function (e) {
        page.showProblem('The editor could not be downloaded (' + e + '). Check the connection and reload.');
      });
      return {};
    },
    canvas: canvas,
    studioPage: page,
    studioFonts: fonts,
    studioLazyFonts: lazyFonts,
    studioFullFonts: fullFonts,
    arguments: scene ? [scene] : [],
    locateFile: function (path) { return path.endsWith('.wasm') ? build.wasm : path; },
    print: function (text) { console.info(text); },
    printErr: function (text) { console.warn(text); },
    preRun: [function () {
      Module.addRunDependency('studio-fonts');
      Promise.all(fontLoads).then(function () { Module.removeRunDependency('studio-fonts'); });
    }],
    onAbort: function (what) { page.showProblem('The editor stopped: ' + what + '. Reload the page to start again.'); },
  };
  window.addEventListener('error', function (e) {
    if (e.filename && e.filename.indexOf(build.js) >= 0) page.showProblem('The editor could not start: ' + e.message);
  });

  var script = document.createElement('script');
  script.src = build.js;
  script.onerror = function () { page.showProblem('The editor could not be downloaded. Check the connection and reload.'); };
  document.body.appendChild(script);

  // The app's WebGL2 context, made while its code downloads and compiles: starting the graphics
  // process is the longest single step of start-up. Same attributes and size as the app asks for
  // (WebApp.cpp); the app takes this context over. Without one the app tries itself and says why.
  // No depth or stencil buffer: the renderer draws in order and tests neither, and a screen-sized
  // one would only hold GPU memory.
  var ratio = window.devicePixelRatio || 1;
  var box = canvas.getBoundingClientRect();
  canvas.width = Math.max(1, Math.round(box.width * ratio));
  canvas.height = Math.max(1, Math.round(box.height * ratio));
  var gl = canvas.getContext('webgl2', {
    alpha: false, depth: false, stencil: false, antialias: false, premultipliedAlpha: true,
    preserveDrawingBuffer: false, powerPreference: 'default', failIfMajorPerformanceCaveat: false,
  });
  if (gl) window.Module.preinitializedWebGLContext = gl;

  // The rest of the app: the functions the first screen does not run, in a second module that
  // fills in the first one's placeholders once it is instantiated. It is fetched and compiled
  // after the first frame; page.restReady settles when it is in (or failed to come), and
  // page.restMs says when. Should a placeholder run before then (a tap in the first moment),
  // Emscripten's loader asks loadSplitModule, which fetches and compiles it there and then.
  var rest = { module: null, instance: null };
  var restArrived;
  page.restReady = new Promise(function (resolve) { restArrived = resolve; });
  page.restMs = -1;
  page.restEarlyCalls = 0;
  function takeRest(module) {
    if (!rest.instance) {
      rest.instance = new WebAssembly.Instance(module, { primary: window.Module.asm });
      page.restMs = performance.now();
      if (performance.mark) performance.mark('studio-rest-in');
      restArrived();
    }
    return [rest.instance, module];
  }
  function loadRest() {
    if (!build.rest) { restArrived(); return; }
    var streamed = WebAssembly.compileStreaming
      ? WebAssembly.compileStreaming(fetch(build.rest, { credentials: 'same-origin' }))
      : Promise.reject(new Error('no streaming compilation'));
    streamed.catch(function () {
      return fetch(build.rest, { credentials: 'same-origin' }).then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.arrayBuffer();
      }).then(function (bytes) { return WebAssembly.compile(bytes); });
    }).then(function (module) {
      rest.module = rest.module || module;
      takeRest(rest.module);
    }, function (e) {
      console.warn('The rest of the editor did not arrive (' + e + '); it is fetched again when first needed.');
      restArrived();
    });
  }
  window.Module.loadSplitModule = function () {
    page.restEarlyCalls++;
    if (!rest.module) {
      // Synchronous, as the call waiting for it is: a document's synchronous request cannot ask
      // for bytes, so they come as a binary string.
      var request = new XMLHttpRequest();
      request.open('GET', build.rest, false);
      request.overrideMimeType('text/plain; charset=x-user-defined');
      try { request.send(); } catch (e) { /* told below */ }
      if (request.status !== 200) {
        page.showProblem('The editor could not be downloaded. Check the connection and reload.');
        throw new Error('the rest of the app did not arrive (HTTP ' + request.status + ')');
      }
      var text = request.responseText;
      var bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xff;
      rest.module = new WebAssembly.Module(bytes);
    }
    return takeRest(rest.module);
  };

  // The page's deflate (fflate): PNG writing and reading, which the first screen never needs, so
  // it is fetched after the first frame. Whatever inflates or deflates asynchronously waits for
  // page.deflateReady; it settles once the script ran or failed to load.
  var deflateLoaded;
  page.deflateReady = new Promise(function (resolve) { deflateLoaded = resolve; });
  function loadDeflate() {
    if (!build.fflate) { deflateLoaded(); return; }
    var s = document.createElement('script');
    s.src = build.fflate;
    s.onload = function () { deflateLoaded(); };
    s.onerror = function () { console.warn('The page\'s deflate did not load: PNGs are written uncompressed.'); deflateLoaded(); };
    document.body.appendChild(s);
  }

  // After the first frame, so its download of the whole site does not hold the first screen up.
  function registerServiceWorker() {
    if ('serviceWorker' in navigator && location.protocol !== 'file:' && !params.has('nosw')) {
      navigator.serviceWorker.register('sw.js').catch(function (e) { console.warn('Offline start unavailable: ' + e); });
    }
  }
  page.bootMs = performance.now() - started;
})();
