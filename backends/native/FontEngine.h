// The native text engine: HarfBuzz shapes, FreeType rasterises (8-bit anti-aliased coverage,
// light hinting). Fonts come from TrueType or OpenType files.
//
// Implements TextEngine for the desktop and headless backends. A character the font lacks is
// taken from the fallback fonts, in the order they were added (only then does the .notdef box
// show). Limits: no colour glyphs, no vertical text; fallback goes character by character, so
// a fallback character does not join or kern with its neighbours.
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

    // Loads a font to take missing characters from; false (and a log line) if it cannot load.
    bool AddFallbackFont(const std::string& path);

    // Where Debian's fonts-dejavu-core puts DejaVu Sans.
    static constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Where Debian's fonts-symbola puts Symbola: symbols and pictographs (stars among them).
    static constexpr const char* kSymbola = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";

private:
    // Shapes with one font only, appending to out; false without a usable font or text.
    bool ShapeWith(FontId font, std::string_view utf8, float pixelSize, std::vector<ShapedGlyph>& out);
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace studio
