// Reads the entries of a zip archive through its central directory (stored or deflated entries,
// no zip64), checking each entry's CRC-32: enough to look inside the app's montage files.
import { crc32, inflateRawSync } from 'node:zlib';

export function readZip(buffer) {
  let end = buffer.length - 22;
  while (end >= 0 && buffer.readUInt32LE(end) !== 0x06054b50) end--;
  if (end < 0) throw new Error('no end of central directory');
  const count = buffer.readUInt16LE(end + 10);
  let at = buffer.readUInt32LE(end + 16);
  const entries = new Map();
  for (let i = 0; i < count; i++) {
    if (buffer.readUInt32LE(at) !== 0x02014b50) throw new Error(`central entry ${i} is broken`);
    const method = buffer.readUInt16LE(at + 10), crc = buffer.readUInt32LE(at + 16);
    const packed = buffer.readUInt32LE(at + 20), size = buffer.readUInt32LE(at + 24);
    const nameLength = buffer.readUInt16LE(at + 28), extra = buffer.readUInt16LE(at + 30), comment = buffer.readUInt16LE(at + 32);
    const local = buffer.readUInt32LE(at + 42);
    const name = buffer.toString('utf8', at + 46, at + 46 + nameLength);
    const dataAt = local + 30 + buffer.readUInt16LE(local + 26) + buffer.readUInt16LE(local + 28);
    const raw = buffer.subarray(dataAt, dataAt + packed);
    const data = method === 0 ? raw : inflateRawSync(raw);
    if (data.length !== size || (crc32(data) >>> 0) !== crc) throw new Error(`entry ${name} does not match its CRC or size`);
    entries.set(name, data);
    at += 46 + nameLength + extra + comment;
  }
  return entries;
}
