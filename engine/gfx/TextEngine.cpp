/*
 * Keeps named fonts in a list in order of registration and searches it from the front, so the
 * first entry stays the fallback.
 */
#include "engine/gfx/TextEngine.h"

namespace studio {

void TextEngine::RegisterFont(std::string name, FontId font)
{
    if (font == kNoFont)
        return;
    for (Named& n : fonts)
        if (n.name == name) {
            // Replacing in place keeps the entry's position, so reloading the first font leaves it
            // the fallback.
            n.font = font;
            return;
        }
    fonts.push_back({std::move(name), font});
}

FontId TextEngine::FindFont(std::string_view name) const
{
    for (const Named& n : fonts)
        if (n.name == name)
            return n.font;
    return fonts.empty() ? kNoFont : fonts.front().font;
}

FontId TextEngine::LoadFont(std::string name, const std::string& path)
{
    const FontId font = LoadFont(path);
    RegisterFont(std::move(name), font);
    return font;
}

} // namespace studio
