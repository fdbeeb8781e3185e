// Writes a test photo: a green face-like oval on a warm backdrop, as an RGB PNG; with topBand,
// its top eighth is red, so which way up it is shows.
import { deflateSync, crc32 } from 'node:zlib';
import { writeFileSync } from 'node:fs';

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type, 'latin1'), data])) >>> 0, 0);
  return Buffer.concat([head, data, crc]);
}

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
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; ihdr[9] = 2;
  const png = Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
  writeFileSync(path, png);
  return path;
}
