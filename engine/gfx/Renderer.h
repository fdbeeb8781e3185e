// Draws lists of textured quads into the screen or a render target, through the current device.
//
// A quad is a local rectangle carried to target pixels (origin bottom-left) by a 4x4 transform,
// showing a uv rectangle of its texture (none = white), tinted by a straight-alpha colour, through
// an optional material, clipped by an optional scissor rectangle in target pixels. Quads are drawn
// in list order with premultiplied "over" blending, which is what a browser composites. One
// renderer serves every target; a backend supplies only the context and the screen's framebuffer.
#pragma once

#include "engine/gfx/Texture.h"
#include "engine/math/Math.h"

#include <optional>
#include <span>
#include <vector>

namespace studio {

class Material;
class RenderTarget;

struct DrawQuad {
    const Texture* texture = nullptr;
    Matrix4 transform{1.0f};
    Rect rect{0, 0, 1, 1};
    Rect uv{0, 0, 1, 1};
    Color color = Color::White();
    const Material* material = nullptr;
    std::optional<RectInt> scissor;
};

// Collects the quads of one pass and hands them to the device. Without a device, Flush only
// forgets them, so CPU-side code (CanvasRenderer tests) can inspect Quads() before that.
class Renderer {
public:
    // Starts a pass into a target (null = the screen), cleared first when a colour is given.
    void Begin(RenderTarget* target = nullptr, std::optional<Color> clear = std::nullopt);
    void Add(const DrawQuad& quad) { quads.push_back(quad); }
    const std::vector<DrawQuad>& Quads() const { return quads; }
    // Draws what was added and empties the list.
    void Flush();

    // Draws a list in one go.
    static void Draw(std::span<const DrawQuad> quads, RenderTarget* target = nullptr);

private:
    RenderTarget* target = nullptr;
    std::vector<DrawQuad> quads;
};

} // namespace studio
