/*
 * Keeps each resolution choice as an integer setting under the caller's key; the enum's values are
 * what is stored, so renumbering them would change what saved settings mean.
 */
#include "Scripts/OutputResolution.h"

#include "engine/services/Services.h"

namespace studio {

OutputResolution ReadOutputResolution(const std::string& key)
{
    return Services::Prefs().GetInt(key, 0) == 1 ? OutputResolution::Screen : OutputResolution::Best;
}

void WriteOutputResolution(const std::string& key, OutputResolution value)
{
    PrefsStore& prefs = Services::Prefs();
    prefs.SetInt(key, static_cast<int>(value));
    prefs.Save();
}

const char* OutputResolutionName(OutputResolution value)
{
    return value == OutputResolution::Screen ? "Screen" : "Best";
}

} // namespace studio
