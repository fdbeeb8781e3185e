// The scene on Konva: one layer of background, photo, costume frame and sticker.
(function () {
  'use strict';
  var stage = new Konva.Stage({ container: 'stage', width: window.innerWidth, height: window.innerHeight });
  var layer = new Konva.Layer();
  stage.add(layer);
  layer.on('draw', function () { window.bench.drawn(); });
  var photo = null, comp = null;
  window.peer = {
    build: function (c, background, frame, sticker) {
      comp = c;
      layer.add(new Konva.Image({ image: background, x: c.x, y: c.y, width: c.w, height: c.h }));
      photo = new Konva.Image({ x: c.x + c.w / 2, y: c.y + c.h * 0.4, width: 1, height: 1, visible: false });
      layer.add(photo);
      layer.add(new Konva.Image({ image: frame, x: c.x, y: c.y, width: c.w, height: c.h, listening: false }));
      layer.add(new Konva.Image({ image: sticker, x: c.x + c.w * 0.7, y: c.y + c.h * 0.1, width: c.w * 0.2, height: c.w * 0.2 }));
      layer.draw();
    },
    setPhoto: function (canvas, c) {
      var w = c.w * 0.6, h = w * canvas.height / canvas.width;
      photo.setAttrs({ image: canvas, width: w, height: h, offsetX: w / 2, offsetY: h / 2, visible: true });
      layer.batchDraw();
    },
    transform: function () { return { x: photo.x(), y: photo.y(), scale: photo.scaleX(), rotation: photo.rotation() }; },
    setTransform: function (t) {
      photo.setAttrs({ x: t.x, y: t.y, scaleX: t.scale, scaleY: t.scale, rotation: t.rotation });
      layer.batchDraw();
    },
    // Screen point to the photo's pixels, and photo pixels per screen pixel.
    toPhoto: function (x, y) {
      var inv = photo.getAbsoluteTransform().copy().invert();
      var p = inv.point({ x: x, y: y });
      var k = photo.image().width / photo.width();
      return { x: p.x * k, y: p.y * k, scale: k / photo.scaleX() };
    },
    photoChanged: function () { layer.batchDraw(); },
    // The composition at the photo's own pixel density as a PNG, as Konva exports it.
    exportPng: function () {
      var k = window.bench.exportScale(photo.image().width / (photo.width() * photo.scaleX()));
      return new Promise(function (resolve) {
        stage.toBlob({ x: comp.x, y: comp.y, width: comp.w, height: comp.h, pixelRatio: k, mimeType: 'image/png',
          callback: resolve });
      });
    },
  };
})();
