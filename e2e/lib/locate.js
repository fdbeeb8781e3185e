// Where the app draws its named object, in CSS pixels from the canvas's top-left, or null. It
// imports nothing, so the browser benchmark's driver asks the same way.
export async function locate(page, name) {
  const text = await page.evaluate((objectName) => {
    const bytes = new TextEncoder().encode(objectName + '\0');
    const inPtr = Module._malloc(bytes.length), outPtr = Module._malloc(128);
    Module.HEAPU8.set(bytes, inPtr);
    const found = Module._studio_locate(inPtr, outPtr, 128);
    const out = Module.HEAPU8.subarray(outPtr, outPtr + 128);
    const result = found ? new TextDecoder().decode(out.subarray(0, out.indexOf(0))) : '';
    Module._free(inPtr);
    Module._free(outPtr);
    return result;
  }, name);
  if (!text) return null;
  const [x, y, width, height] = text.split(' ').map(Number);
  return { x, y, width, height, center: { x: x + width / 2, y: y + height / 2 } };
}
