// Text on the web: the browser shapes and rasterises with its canvas 2D text, into the same glyph
// atlas the native engine fills.
//
// Implements TextEngine. Glyph ids are grapheme clusters interned on the JS side (a glyph is
// "this cluster in this font at this size"); each starts where the browser's layout of the whole
// text puts it (from the widths of growing prefixes), so kerning between neighbours is kept. Fonts are the files the page loaded as FontFaces before
// the app started (boot.js), named by their site path. Limits: scripts whose letters change shape
// with their neighbours (Arabic joining, Indic conjuncts) show each cluster in its isolated form;
// colour emoji come out as their silhouette, tinted like any text.
#pragma once

#include "engine/gfx/TextEngine.h"

namespace studio {

class WebTextEngine final : public TextEngine {
public:
    ~WebTextEngine() override;

    using TextEngine::LoadFont;
    FontId LoadFont(const std::string& path) override;
    FontMetrics Metrics(FontId font, float pixelSize) override;
    std::vector<ShapedGlyph> Shape(FontId font, std::string_view utf8, float pixelSize) override;
    bool Rasterize(FontId font, uint32_t glyph, float pixelSize, GlyphBitmap& out) override;

private:
    int fontCount = 0;
};

} // namespace studio
