// Rasterised glyphs packed into one RGBA picture (white, alpha = coverage), shelf by shelf.
// Glyphs are keyed by font, glyph id and whole pixel size. When the picture is full it is
// cleared and refilled on demand; Generation() tells cached layouts that their uvs went stale.
#pragma once

#include "engine/gfx/PixelImage.h"
#include "engine/gfx/TextEngine.h"
#include "engine/math/Math.h"

#include <memory>
#include <unordered_map>

namespace studio {

struct AtlasGlyph {
    Rect uv;        // in the atlas, 0..1
    int width = 0;  // pixels; 0 for a glyph without ink
    int height = 0;
    int left = 0, top = 0; // from the pen on the baseline to the bitmap's top-left corner
};

class GlyphAtlas {
public:
    explicit GlyphAtlas(int size = 1024);

    // The glyph, rasterised and packed on first use; null when it cannot be drawn.
    const AtlasGlyph* Get(TextEngine& engine, FontId font, uint32_t glyph, int pixelSize);
    PixelImage& Image() { return *image; }
    const PixelImage& Image() const { return *image; }
    // Uploads what was packed since the last call (only that rectangle).
    void Upload();
    uint32_t Generation() const { return generation; }
    // Forgets every glyph, so labels are laid out and rasterised again (a font's outlines changed:
    // a web font finished loading after text was drawn in its fallback).
    void Clear() { Reset(); }

    // The atlas labels draw from.
    static GlyphAtlas& Shared();

private:
    bool Pack(int w, int h, int& x, int& y);
    void Reset();

    std::unique_ptr<PixelImage> image;
    std::unordered_map<uint64_t, AtlasGlyph> glyphs;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    RectInt dirty;
    bool wholeDirty = true;
    uint32_t generation = 1;
};

} // namespace studio
