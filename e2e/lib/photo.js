// Writes a test photo: a green face-like oval on a warm backdrop, as an RGB PNG; with topBand,
// its top eighth is red, so which way up it is shows.
import { writeFileSync } from 'node:fs';
import { encodePng } from './png.js';

export function writeTestPhoto(path, width = 600, height = 800, { topBand = false } = {}) {
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    raw[y * (width * 3 + 1)] = 0;
    for (let x = 0; x < width; x++) {
      const dx = (x - width / 2) / (width * 0.35), dy = (y - height * 0.45) / (height * 0.35);
      const inside = dx * dx + dy * dy < 1;
      const band = topBand && y < height / 8;
      const i = y * (width * 3 + 1) + 1 + x * 3;
      raw[i] = band ? 230 : inside ? 40 : 200;
      raw[i + 1] = band ? 40 : inside ? 210 : 150;
      raw[i + 2] = band ? 40 : inside ? 60 : 110;
    }
  }
  writeFileSync(path, encodePng(width, height, raw));
  return path;
}
