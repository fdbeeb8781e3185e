// The app's scene, build index 0: the main menu canvas over the editor canvas, the engagement
// singletons and every binding between controls and components.
//
// Per frame the scene relies on this order: the event system's pointer events (a press that
// selects a layer), then the delete area's drop test, then the gesture controller's step; the
// execution orders of EventSystem, DeleteDropDetect and TouchImageController give it.
#pragma once

#include "engine/core/Scene.h"

#include <string>

namespace studio {

// Scene settings that are not component fields of their own.
struct EditorSceneSettings {
    // The main menu's link buttons.
    std::string rateUrl;    // the store page (StorePageUrl)
    std::string websiteUrl; // the app's home page
};
const EditorSceneSettings& EditorSettings();

// The main menu's credits for every bundled asset, shown on the about screen.
const char* AboutCreditsText();

void BuildEditorScene(Scene& scene);

} // namespace studio
