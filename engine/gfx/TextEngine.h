// The seam between text layout and whoever shapes and rasterises glyphs: FreeType + HarfBuzz
// natively, the browser's text engine on the web. Both fill the same glyph atlas.
//
// Units are pixels at the requested size. A glyph id means something only to the engine that
// shaped it (a font's glyph index natively; the web may use code points).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace studio {

using FontId = int;
inline constexpr FontId kNoFont = -1;

struct FontMetrics {
    float ascender = 0;  // above the baseline
    float descender = 0; // below it, negative
    float lineHeight = 0;
};

struct ShapedGlyph {
    uint32_t glyph = 0;
    uint32_t cluster = 0; // byte offset in the shaped text of the character it came from
    float advance = 0;
    float offsetX = 0, offsetY = 0;
};

// Coverage 0..255, rows from the top; left and top place it relative to the pen on the baseline.
struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;
    std::vector<uint8_t> coverage;
};

class TextEngine {
public:
    virtual ~TextEngine() = default;
    static TextEngine* Current() { return current; }
    static void SetCurrent(TextEngine* engine) { current = engine; }

    // kNoFont, with a log line, when the file is missing or not a font.
    virtual FontId LoadFont(const std::string& path) = 0;
    virtual FontMetrics Metrics(FontId font, float pixelSize) = 0;
    // One line of text, left to right or as the script runs; no line breaking.
    virtual std::vector<ShapedGlyph> Shape(FontId font, std::string_view utf8, float pixelSize) = 0;
    // False when the glyph cannot be drawn; a space gives true and an empty bitmap.
    virtual bool Rasterize(FontId font, uint32_t glyph, float pixelSize, GlyphBitmap& out) = 0;

    // Fonts by name, as labels name them. The first one registered is the fallback.
    void RegisterFont(std::string name, FontId font);
    // The font of that name, else the fallback, else kNoFont.
    FontId FindFont(std::string_view name) const;
    // Loads a font file and registers it under a name; kNoFont on failure.
    FontId LoadFont(std::string name, const std::string& path);

private:
    struct Named {
        std::string name;
        FontId font;
    };
    std::vector<Named> fonts;
    static inline TextEngine* current = nullptr;
};

} // namespace studio
