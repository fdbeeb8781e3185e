// How large the app works and exports: at the photo's own resolution ("Best", the default), or
// at the size the composition has on the screen ("Screen"). Two integer settings choose it, one
// for editing and one for export; a missing key or any value but 1 reads as Best.
#pragma once

#include <string>

namespace studio {

namespace PrefsKeys {
inline constexpr const char* kEditResolution = "edit_resolution";
inline constexpr const char* kExportResolution = "export_resolution";
} // namespace PrefsKeys

enum class OutputResolution { Best = 0, Screen = 1 };

// The setting under key, from the settings store.
OutputResolution ReadOutputResolution(const std::string& key);
// Stores and saves it at once, so the choice survives a restart.
void WriteOutputResolution(const std::string& key, OutputResolution value);
// "Best" or "Screen", as the choice is shown.
const char* OutputResolutionName(OutputResolution value);

} // namespace studio
