// The scene's pictures as PNG files: a backdrop, a costume frame with a hole for the face, a
// sticker, and a 12 MP photo (a green face on a warm backdrop), written once into a folder.
import { writeFileSync, existsSync, mkdirSync } from 'node:fs';
import { encodePng } from '../../e2e/lib/png.js';

// rgba(x, y) -> [r, g, b, a]; rows top first.
function png(width, height, rgba, channels = 4) {
  const stride = width * channels + 1;
  const raw = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const c = rgba(x, y), i = y * stride + 1 + x * channels;
      for (let k = 0; k < channels; k++) raw[i + k] = c[k];
    }
  return encodePng(width, height, raw, channels);
}

export function writeScene(dir) {
  mkdirSync(dir, { recursive: true });
  const files = {
    background: [600, 800, (x, y) => [24 + (y * 58) / 800, 34, 78 + (y * 18) / 800, 255]],
    frame: [600, 800, (x, y) => {
      const dx = (x - 300) / 150, dy = (y - 300) / 190;
      return dx * dx + dy * dy < 1 || y < 300 ? [0, 0, 0, 0] : [28, 30, 44, 255];
    }],
    sticker: [300, 300, (x, y) => (Math.hypot(x - 150, y - 150) < 140 ? [250, 200, 40, 255] : [0, 0, 0, 0])],
  };
  for (const [name, [w, h, f]] of Object.entries(files)) {
    const path = `${dir}/${name}.png`;
    if (!existsSync(path)) writeFileSync(path, png(w, h, f));
  }
  const photo = `${dir}/photo-12mp.png`;
  if (!existsSync(photo))
    writeFileSync(photo, png(4000, 3000, (x, y) => {
      const dx = (x - 2000) / 1400, dy = (y - 1350) / 1050;
      return dx * dx + dy * dy < 1 ? [40, 210, 60] : [200, 150, 110];
    }, 3));
  return { dir, photo };
}
