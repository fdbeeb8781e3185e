/*
 * Pairs the scene's font names with their files and loads into the current text engine those it
 * lacks, doing nothing without an engine.
 */
#include "Scene/AppFonts.h"

#include "engine/gfx/TextEngine.h"

namespace studio {

std::vector<AppFont> AppFonts()
{
    return {
        {kUiFont, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {kUiBoldFont, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
        {kIconFont, "/usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf"},
    };
}

void EnsureAppFonts()
{
    TextEngine* text = TextEngine::Current();
    if (!text)
        return;
    for (const AppFont& font : AppFonts()) {
        const FontId found = text->FindFont(font.name);
        // An id equal to the UI font's may be the fallback, so another name with it counts as
        // missing.
        const bool known = found != kNoFont && (font.name == kUiFont || found != text->FindFont(kUiFont));
        if (!known)
            text->LoadFont(font.name, font.path);
    }
}

} // namespace studio
