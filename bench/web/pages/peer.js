// What the two peer pages share: the scene's pictures, the photo picker, the touch gestures
// (one finger drags or erases, two pinch and twist) and the figures the driver reads. Each page
// supplies its library's half through window.peer (see konva.js and fabric.js).
(function () {
  'use strict';
  var bench = (window.bench = { draws: 0, firstFrame: -1, mode: 'move', photo: null });
  var W = window.innerWidth, H = window.innerHeight;
  // The composition: 3:4, as wide as the screen, under a top bar.
  var comp = { x: 0, y: 60, w: W, h: W * 4 / 3 };
  bench.comp = comp;

  function load(url) {
    return new Promise(function (resolve, reject) {
      var img = new Image();
      img.onload = function () { resolve(img); };
      img.onerror = reject;
      img.src = url;
    });
  }

  // Counts drawn frames: the page calls this from its library's after-draw notification.
  bench.drawn = function () {
    bench.draws++;
    if (bench.firstFrame < 0) bench.firstFrame = performance.now();
  };

  Promise.all(['scene/background.png', 'scene/frame.png', 'scene/sticker.png'].map(load)).then(function (imgs) {
    window.peer.build(comp, imgs[0], imgs[1], imgs[2]);
  });

  // The photo: decoded by the browser into a canvas the eraser draws on.
  document.getElementById('picker').addEventListener('change', function (e) {
    var file = e.target.files[0];
    if (!file) return;
    createImageBitmap(file, { imageOrientation: 'from-image' }).then(function (bitmap) {
      var canvas = document.createElement('canvas');
      canvas.width = bitmap.width; canvas.height = bitmap.height;
      canvas.getContext('2d').drawImage(bitmap, 0, 0);
      bitmap.close();
      bench.photo = canvas;
      window.peer.setPhoto(canvas, comp);
    });
  });

  // Erasing: transparent discs along the finger's path on the photo's own pixels.
  var last = null;
  function eraseTo(p) {
    var local = window.peer.toPhoto(p.x, p.y);
    if (!local || !bench.photo) return;
    var ctx = bench.photo.getContext('2d');
    var r = 25 * local.scale;
    ctx.save();
    ctx.globalCompositeOperation = 'destination-out';
    ctx.lineCap = 'round';
    ctx.lineWidth = 2 * r;
    ctx.beginPath();
    if (last) ctx.moveTo(last.x, last.y); else ctx.moveTo(local.x, local.y);
    ctx.lineTo(local.x, local.y);
    ctx.stroke();
    ctx.restore();
    last = local;
    window.peer.photoChanged();
  }

  var start = null;
  function touches(e) {
    return Array.prototype.map.call(e.touches, function (t) { return { x: t.clientX, y: t.clientY }; });
  }
  // The export button, as a web developer would offer it: the press's release starts the
  // export, and the driver reads how long it took until the PNG blob was made.
  bench.exported = null;
  // The output's scale for a photo shown at `density` photo pixels per screen pixel: the photo's
  // own density, the composition's long side capped at 4096 px, as our editor's export.
  bench.exportScale = function (density) {
    return Math.min(Math.max(density, 1), 4096 / Math.max(comp.w, comp.h));
  };
  var button = document.getElementById('export');
  button.addEventListener('touchstart', function (e) { e.preventDefault(); e.stopPropagation(); }, { passive: false });
  button.addEventListener('touchend', function (e) {
    e.preventDefault();
    e.stopPropagation();
    var t0 = performance.now();
    performance.mark('export: pressed');
    bench.exported = null;
    window.peer.exportPng().then(function (blob) {
      performance.mark('export: saved');
      bench.exported = { ms: performance.now() - t0, blob: blob };
    });
  }, { passive: false });

  var stage = document.getElementById('stage');
  stage.addEventListener('touchstart', function (e) {
    e.preventDefault();
    var t = touches(e);
    start = { touches: t, transform: window.peer.transform() };
    last = null;
    if (bench.mode === 'erase' && t.length === 1) eraseTo(t[0]);
  }, { passive: false });
  stage.addEventListener('touchmove', function (e) {
    e.preventDefault();
    var t = touches(e);
    if (!start) return;
    if (bench.mode === 'erase' && t.length === 1) { eraseTo(t[0]); return; }
    var s = start.transform, a = start.touches;
    if (t.length >= 2 && a.length >= 2) {
      var d0 = Math.hypot(a[1].x - a[0].x, a[1].y - a[0].y), d1 = Math.hypot(t[1].x - t[0].x, t[1].y - t[0].y);
      var r0 = Math.atan2(a[1].y - a[0].y, a[1].x - a[0].x), r1 = Math.atan2(t[1].y - t[0].y, t[1].x - t[0].x);
      var c0 = { x: (a[0].x + a[1].x) / 2, y: (a[0].y + a[1].y) / 2 }, c1 = { x: (t[0].x + t[1].x) / 2, y: (t[0].y + t[1].y) / 2 };
      window.peer.setTransform({ x: s.x + c1.x - c0.x, y: s.y + c1.y - c0.y, scale: s.scale * d1 / d0,
        rotation: s.rotation + (r1 - r0) * 180 / Math.PI });
    } else if (t.length === 1) {
      window.peer.setTransform({ x: s.x + t[0].x - a[0].x, y: s.y + t[0].y - a[0].y, scale: s.scale, rotation: s.rotation });
    }
  }, { passive: false });
  stage.addEventListener('touchend', function (e) {
    e.preventDefault();
    var t = touches(e);
    start = t.length ? { touches: t, transform: window.peer.transform() } : null;
    last = null;
  }, { passive: false });
})();
