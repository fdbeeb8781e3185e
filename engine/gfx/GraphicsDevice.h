// The GPU side of pictures, render targets and shaders, on OpenGL ES 3.0 (the WebGL2 subset).
// The backend creates the device once it has a context and makes it current; without one,
// pictures keep their CPU pixels and GPU calls do nothing.
#pragma once

#include "engine/gfx/Texture.h"

namespace studio {

class PixelImage;
class RenderTarget;
class Shader;

class GraphicsDevice {
public:
    virtual ~GraphicsDevice() = default;
    static GraphicsDevice* Current() { return current; }
    static void SetCurrent(GraphicsDevice* device) { current = device; }

    virtual void Upload(PixelImage& image) = 0;
    virtual void UploadRegion(PixelImage& image, RectInt region) = 0;
    // From the active read source into the picture's CPU pixels at (destX, destY).
    virtual void ReadPixels(RectInt source, PixelImage& into, int destX, int destY) = 0;
    virtual void Release(PixelImage& image) = 0;

private:
    static inline GraphicsDevice* current = nullptr;
};

} // namespace studio
