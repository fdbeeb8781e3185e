// The scene on Fabric.js: background, photo, costume frame and sticker on one canvas.
(function () {
  'use strict';
  var el = document.createElement('canvas');
  document.getElementById('stage').appendChild(el);
  var canvas = new fabric.Canvas(el, { width: window.innerWidth, height: window.innerHeight, selection: false,
    renderOnAddRemove: false, enableRetinaScaling: true, allowTouchScrolling: false });
  canvas.on('after:render', function () { window.bench.drawn(); });
  var photo = null;
  // Placed by their top-left corner, as on the Konva page (Fabric 7 places by the centre unless
  // told otherwise).
  function picture(img, opts) {
    return new fabric.FabricImage(img, Object.assign({ selectable: false, evented: false, originX: 'left', originY: 'top' }, opts));
  }
  window.peer = {
    build: function (c, background, frame, sticker) {
      canvas.add(picture(background, { left: c.x, top: c.y, scaleX: c.w / background.width, scaleY: c.h / background.height }));
      this.frame = picture(frame, { left: c.x, top: c.y, scaleX: c.w / frame.width, scaleY: c.h / frame.height });
      this.sticker = picture(sticker, { left: c.x + c.w * 0.7, top: c.y + c.h * 0.1, scaleX: c.w * 0.2 / sticker.width,
        scaleY: c.w * 0.2 / sticker.width });
      canvas.add(this.frame, this.sticker);
      canvas.renderAll();
    },
    setPhoto: function (el2, c) {
      var k = c.w * 0.6 / el2.width;
      photo = picture(el2, { left: c.x + c.w / 2, top: c.y + c.h * 0.4, originX: 'center', originY: 'center', scaleX: k, scaleY: k,
        objectCaching: false });
      canvas.insertAt(1, photo);
      canvas.requestRenderAll();
    },
    transform: function () { return { x: photo.left, y: photo.top, scale: photo.scaleX, rotation: photo.angle }; },
    setTransform: function (t) {
      photo.set({ left: t.x, top: t.y, scaleX: t.scale, scaleY: t.scale, angle: t.rotation });
      canvas.requestRenderAll();
    },
    toPhoto: function (x, y) {
      var inv = fabric.util.invertTransform(photo.calcTransformMatrix());
      var p = fabric.util.transformPoint(new fabric.Point(x, y), inv);
      var el2 = photo.getElement();
      return { x: p.x + el2.width / 2, y: p.y + el2.height / 2, scale: 1 / photo.scaleX };
    },
    photoChanged: function () { photo.dirty = true; canvas.requestRenderAll(); },
    // The composition at the photo's own pixel density as a PNG, as Fabric exports it.
    exportPng: function () {
      var c = window.bench.comp, k = window.bench.exportScale(1 / photo.scaleX);
      return canvas.toBlob({ format: 'png', left: c.x, top: c.y, width: c.w, height: c.h, multiplier: k });
    },
  };
})();
