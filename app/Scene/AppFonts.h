// The fonts the app's scene names, and the icon glyphs it uses.
//
// Every backend registers these names with its text engine before the scene loads; a label
// whose font is missing falls back to the first font registered (UI text), which shows icons as
// empty boxes, so backends load the icon font too.
#pragma once

#include <string>
#include <vector>

namespace studio {

struct AppFont {
    std::string name;
    // The font file as Debian installs it.
    std::string path;
};

inline constexpr const char* kUiFont = "DejaVu Sans";
inline constexpr const char* kUiBoldFont = "DejaVu Sans Bold";
inline constexpr const char* kIconFont = "Material Design Icons";

// UI text first, so it is the fallback.
std::vector<AppFont> AppFonts();
// Loads into the current text engine every app font it does not know by name yet (a backend
// that loaded them all already pays nothing). Needs the UI font registered first when the
// backend registered any font, so a missing name can be told from the fallback.
void EnsureAppFonts();

// Glyphs of the Material Design Icons font (private use area), as UTF-8.
namespace icons {
inline constexpr const char* kArrowLeft = "\uf04d";
inline constexpr const char* kImageMultiple = "\uf2f9";
inline constexpr const char* kExport = "\uf207";
inline constexpr const char* kShareVariant = "\uf497";
inline constexpr const char* kEraser = "\uf1fe";
inline constexpr const char* kUndo = "\uf54c";
inline constexpr const char* kRedo = "\uf44e";
inline constexpr const char* kBackupRestore = "\uf06f";
inline constexpr const char* kHistory = "\uf2da";
inline constexpr const char* kCrop = "\uf19e";
inline constexpr const char* kEraserVariant = "\uf642";
inline constexpr const char* kClose = "\uf156";
inline constexpr const char* kCheck = "\uf12c";
inline constexpr const char* kDelete = "\uf1c0";
inline constexpr const char* kStar = "\uf4ce";
inline constexpr const char* kInformationOutline = "\uf2fd";
inline constexpr const char* kWeb = "\uf59f";
inline constexpr const char* kFace = "\uf643";
inline constexpr const char* kBrush = "\uf0e3";
} // namespace icons

} // namespace studio
