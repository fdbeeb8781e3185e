/*
 * Turns text into positioned glyphs and glyph numbers into coverage bitmaps. A font id is an index
 * into a list of faces that only grows, and Use brings a face to the wanted size before it is
 * measured, shaped or drawn. Shape marks glyphs taken from a fallback, and Rasterize reads the
 * mark to find the font again, so callers must pass glyph values on unchanged. The faces' current
 * sizes and the single HarfBuzz buffer are shared by these calls, so they must not run at the same
 * time.
 */
#include "backends/native/FontEngine.h"

#include "engine/core/Log.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

namespace studio {

namespace {
// Plain handles that are copied into the list; the engine's destructor releases them.
struct Face {
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    int pixelSize = 0; // the size the face is set to now
};
} // namespace

// A glyph from a fallback font carries the fallback's place (from 1) in its top byte; font glyph
// indices never reach 2^24.
static constexpr uint32_t kFallbackShift = 24;
// Glyph 5 from the second fallback is 0x02000005: the shift gives back 2, and this mask gives 5.
static constexpr uint32_t kGlyphMask = (1u << kFallbackShift) - 1;

// Bytes in the UTF-8 sequence that starts with lead.
static size_t Utf8Length(unsigned char lead)
{
    // A continuation or invalid byte counts as one byte. For example, 0xE2 >> 4 is 0xE, so it
    // starts a three-byte sequence.
    return lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
}

struct FontEngine::Impl {
    FT_Library library = nullptr;
    std::vector<Face> faces;
    std::vector<FontId> fallbacks;
    hb_buffer_t* buffer = nullptr;

    // Returns null for an unknown id or a size FreeType refuses. The pointer goes into faces, so a
    // later LoadFont may invalidate it.
    Face* Use(FontId id, float pixelSize)
    {
        if (id < 0 || static_cast<size_t>(id) >= faces.size())
            return nullptr;
        Face& f = faces[static_cast<size_t>(id)];
        // Sizes are rounded to whole pixels and never fall below 1: 15.5 becomes 16, and 0.3
        // becomes 1.
        const int size = std::max(1, static_cast<int>(std::lround(pixelSize)));
        if (f.pixelSize != size) {
            if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(size)) != 0)
                return nullptr;
            // HarfBuzz keeps its own scale taken from the face; without this call, advances would
            // stay at the previous size.
            hb_ft_font_changed(f.font);
            f.pixelSize = size;
        }
        return &f;
    }
};

FontEngine::FontEngine() : impl(std::make_unique<Impl>())
{
    if (FT_Init_FreeType(&impl->library) != 0) {
        Log::Error("Text: FreeType could not start; text will not be drawn.");
        // With no library, LoadFont refuses every font, so the other calls find no face to use.
        impl->library = nullptr;
    }
    impl->buffer = hb_buffer_create();
}

FontEngine::~FontEngine()
{
    if (TextEngine::Current() == this)
        TextEngine::SetCurrent(nullptr);
    // The HarfBuzz font and this engine each hold a reference to the face. Both are dropped before
    // the library goes, since closing it destroys the faces still open.
    for (Face& f : impl->faces) {
        hb_font_destroy(f.font);
        FT_Done_Face(f.face);
    }
    hb_buffer_destroy(impl->buffer);
    if (impl->library)
        FT_Done_FreeType(impl->library);
}

FontId FontEngine::LoadFont(const std::string& path)
{
    if (!impl->library)
        return kNoFont;
    FT_Face face = nullptr;
    if (FT_New_Face(impl->library, path.c_str(), 0, &face) != 0) {
        Log::Error("Text: \"{}\" is missing or not a font file.", path);
        return kNoFont;
    }
    if (!FT_IS_SCALABLE(face)) {
        Log::Error("Text: \"{}\" has only bitmap sizes; use a TrueType or OpenType font.", path);
        FT_Done_Face(face);
        return kNoFont;
    }
    Face f;
    f.face = face;
    // The HarfBuzz font takes its scale from the face when it is made, so a size is set first.
    FT_Set_Pixel_Sizes(face, 0, 16);
    f.pixelSize = 16;
    f.font = hb_ft_font_create_referenced(face);
    impl->faces.push_back(f);
    return static_cast<FontId>(impl->faces.size() - 1);
}

FontMetrics FontEngine::Metrics(FontId font, float pixelSize)
{
    Face* f = impl->Use(font, pixelSize);
    if (!f)
        return {};
    // FreeType gives these in 1/64 pixel: an ascender of 1216 is 19 pixels.
    const FT_Size_Metrics& m = f->face->size->metrics;
    return {static_cast<float>(m.ascender) / 64.0f, static_cast<float>(m.descender) / 64.0f,
            static_cast<float>(m.height) / 64.0f};
}

std::vector<ShapedGlyph> FontEngine::Shape(FontId font, std::string_view utf8, float pixelSize)
{
    std::vector<ShapedGlyph> out;
    if (!ShapeWith(font, utf8, pixelSize, out))
        return out;
    if (impl->fallbacks.empty())
        return out;
    // Characters the font lacks (glyph 0) are shaped again, one by one, with the fallbacks.
    std::vector<ShapedGlyph> merged;
    merged.reserve(out.size());
    for (const ShapedGlyph& g : out) {
        // The cluster is the byte offset in utf8 where the glyph's character starts; the range
        // check guards the lookup below.
        if (g.glyph != 0 || g.cluster >= utf8.size()) {
            merged.push_back(g);
            continue;
        }
        const std::string_view character =
            utf8.substr(g.cluster, Utf8Length(static_cast<unsigned char>(utf8[g.cluster])));
        bool replaced = false;
        for (size_t i = 0; i < impl->fallbacks.size() && !replaced; ++i) {
            std::vector<ShapedGlyph> alternative;
            if (!ShapeWith(impl->fallbacks[i], character, pixelSize, alternative) || alternative.empty())
                continue;
            // A fallback is taken only if it has every glyph of the character; otherwise the next
            // one is tried.
            const bool complete = std::all_of(
                alternative.begin(), alternative.end(), [](const ShapedGlyph& a) { return a.glyph != 0; });
            if (!complete)
                continue;
            for (ShapedGlyph a : alternative) {
                a.glyph |= static_cast<uint32_t>(i + 1) << kFallbackShift;
                // The character was shaped alone, so its clusters count from 0; adding the offset
                // places them in the whole text again.
                a.cluster += g.cluster;
                merged.push_back(a);
            }
            replaced = true;
        }
        if (!replaced)
            merged.push_back(g);
    }
    return merged;
}

bool FontEngine::ShapeWith(FontId font, std::string_view utf8, float pixelSize, std::vector<ShapedGlyph>& out)
{
    Face* f = impl->Use(font, pixelSize);
    if (!f || utf8.empty())
        return false;
    hb_buffer_t* buffer = impl->buffer;
    // The buffer is reused, so the text and properties of the previous call must be cleared first.
    hb_buffer_reset(buffer);
    hb_buffer_add_utf8(buffer, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
    // Sets script, direction and language from the text itself, which hb_shape needs.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(f->font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    out.reserve(out.size() + count);
    // After shaping, codepoint holds a glyph index, not a Unicode value. The arrays belong to the
    // buffer, so they are copied out before its next use.
    for (unsigned i = 0; i < count; ++i)
        out.push_back({info[i].codepoint, info[i].cluster, static_cast<float>(pos[i].x_advance) / 64.0f,
                       static_cast<float>(pos[i].x_offset) / 64.0f, static_cast<float>(pos[i].y_offset) / 64.0f});
    return true;
}

bool FontEngine::AddFallbackFont(const std::string& path)
{
    const FontId id = LoadFont(path);
    if (id == kNoFont)
        return false;
    // A glyph's mark is the place in this list, so reordering or removing entries would send
    // glyphs already shaped to the wrong font.
    impl->fallbacks.push_back(id);
    return true;
}

bool FontEngine::Rasterize(FontId font, uint32_t glyph, float pixelSize, GlyphBitmap& out)
{
    if (const uint32_t fallback = glyph >> kFallbackShift; fallback != 0) {
        // Places count from 1, so a place equal to the list's size is the last valid one.
        if (fallback > impl->fallbacks.size())
            return false;
        font = impl->fallbacks[fallback - 1];
        glyph &= kGlyphMask;
    }
    Face* f = impl->Use(font, pixelSize);
    if (!f)
        return false;
    if (FT_Load_Glyph(f->face, glyph, FT_LOAD_TARGET_LIGHT) != 0 ||
        FT_Render_Glyph(f->face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    const FT_GlyphSlot slot = f->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);
    // A glyph without pixels, such as a space, succeeds with empty coverage; pixels in a format
    // other than 8-bit grey are refused.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return out.width == 0 || out.height == 0;
    for (int row = 0; row < out.height; ++row) {
        // Rows in FreeType's bitmap are pitch bytes apart, which may differ from the width, so
        // each is copied separately into tightly packed coverage.
        const unsigned char* in = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        std::copy(in, in + out.width, out.coverage.begin() + static_cast<ptrdiff_t>(row) * out.width);
    }
    return true;
}

} // namespace studio
