/*
 * Looks a glyph up by font, id and pixel size, and on a miss rasterises it, gives it a place on
 * the current shelf and writes its coverage into the CPU picture. Nothing here reaches the GPU
 * before Upload, so that has to run between Get and the draw that uses a new glyph. When no room
 * is left the whole atlas is emptied: pointers handed out earlier dangle, their uvs are stale, and
 * the generation number changes.
 */
#include "engine/gfx/GlyphAtlas.h"

#include "engine/core/Log.h"

namespace studio {

namespace {
constexpr int kPadding = 1; // keeps bilinear filtering from bleeding neighbours in

// Font in bits 48 to 63, size in 32 to 47, glyph id below. The size is masked so that it cannot
// spill into the font's bits.
uint64_t Key(FontId font, uint32_t glyph, int size)
{
    return (static_cast<uint64_t>(static_cast<uint16_t>(font)) << 48) | (static_cast<uint64_t>(size & 0xffff) << 32) |
           glyph;
}
} // namespace

GlyphAtlas::GlyphAtlas(int size) : image(std::make_unique<PixelImage>(size, size)) {}

GlyphAtlas& GlyphAtlas::Shared()
{
    static GlyphAtlas atlas;
    return atlas;
}

void GlyphAtlas::Reset()
{
    glyphs.clear();
    std::fill(image->Data(), image->Data() + image->ByteSize(), uint8_t(0));
    shelfX = shelfY = shelfHeight = 0;
    // The cleared texels must reach the GPU too, so the next upload takes the whole picture.
    wholeDirty = true;
    ++generation;
}

// Sets x and y only on success. With 1024 columns and shelfX at 1000, a glyph 30 wide needs 31, so
// a new shelf starts above the tallest glyph of this one.
bool GlyphAtlas::Pack(int w, int h, int& x, int& y)
{
    const int size = image->Width();
    if (w + kPadding > size || h + kPadding > size)
        return false;
    if (shelfX + w + kPadding > size) {
        shelfY += shelfHeight;
        shelfX = 0;
        shelfHeight = 0;
    }
    if (shelfY + h + kPadding > image->Height())
        return false;
    x = shelfX;
    y = shelfY;
    shelfX += w + kPadding;
    shelfHeight = std::max(shelfHeight, h + kPadding);
    return true;
}

const AtlasGlyph* GlyphAtlas::Get(TextEngine& engine, FontId font, uint32_t glyph, int pixelSize)
{
    const uint64_t key = Key(font, glyph, pixelSize);
    if (auto it = glyphs.find(key); it != glyphs.end())
        return &it->second;
    GlyphBitmap bitmap;
    if (!engine.Rasterize(font, glyph, static_cast<float>(pixelSize), bitmap))
        return nullptr;
    AtlasGlyph g;
    g.width = bitmap.width;
    g.height = bitmap.height;
    g.left = bitmap.left;
    g.top = bitmap.top;
    // A glyph without ink takes no room but is still cached, so it is rasterised once.
    if (bitmap.width > 0 && bitmap.height > 0) {
        int x = 0, y = 0;
        if (!Pack(bitmap.width, bitmap.height, x, y)) {
            // Full: start over; glyphs still needed are packed again as they are drawn.
            Reset();
            if (!Pack(bitmap.width, bitmap.height, x, y)) {
                Log::Warning("Text: a {}x{} glyph does not fit the glyph atlas; it is not drawn.", bitmap.width,
                             bitmap.height);
                return nullptr;
            }
        }
        // The bitmap comes top row first; the picture is bottom row first.
        for (int row = 0; row < bitmap.height; ++row) {
            const int py = y + bitmap.height - 1 - row;
            uint8_t* out = image->Data() + (static_cast<size_t>(py) * image->Width() + x) * 4;
            const uint8_t* in = bitmap.coverage.data() + static_cast<size_t>(row) * bitmap.width;
            for (int col = 0; col < bitmap.width; ++col, out += 4) {
                out[0] = out[1] = out[2] = 255;
                out[3] = in[col];
            }
        }
        // One divisor serves both axes because the constructor makes the picture square.
        const float size = static_cast<float>(image->Width());
        g.uv = {x / size, y / size, bitmap.width / size, bitmap.height / size};
        const RectInt packed{x, y, bitmap.width, bitmap.height};
        if (dirty.IsEmpty()) {
            dirty = packed;
        } else {
            const int x0 = std::min(dirty.x, packed.x), y0 = std::min(dirty.y, packed.y);
            const int x1 = std::max(dirty.x + dirty.width, packed.x + packed.width);
            const int y1 = std::max(dirty.y + dirty.height, packed.y + packed.height);
            dirty = {x0, y0, x1 - x0, y1 - y0};
        }
    }
    // The map keeps its elements in place as it grows, so this pointer holds until Reset.
    return &glyphs.emplace(key, g).first->second;
}

void GlyphAtlas::Upload()
{
    if (wholeDirty) {
        image->Apply();
        wholeDirty = false;
        dirty = {};
        return;
    }
    if (dirty.IsEmpty())
        return;
    image->ApplyRegion(dirty);
    dirty = {};
}

} // namespace studio
