// The native text engine: HarfBuzz shapes, FreeType rasterises (8-bit anti-aliased coverage,
// light hinting). Fonts come from TrueType or OpenType files.
//
// Implements TextEngine for the desktop and headless backends. Limits: no font fallback for
// missing characters (they show the font's .notdef box), no colour glyphs, no vertical text.
#pragma once

#include "engine/gfx/TextEngine.h"

#include <memory>

namespace studio {

class FontEngine final : public TextEngine {
public:
    FontEngine();
    ~FontEngine() override;
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    using TextEngine::LoadFont;
    FontId LoadFont(const std::string& path) override;
    FontMetrics Metrics(FontId font, float pixelSize) override;
    std::vector<ShapedGlyph> Shape(FontId font, std::string_view utf8, float pixelSize) override;
    bool Rasterize(FontId font, uint32_t glyph, float pixelSize, GlyphBitmap& out) override;

    // Where Debian's fonts-dejavu-core puts DejaVu Sans.
    static constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace studio
