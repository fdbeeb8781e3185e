// The promotion in the scene: a card at the top of the main menu and one at the foot of its
// about screen, each with the promoted picture and text, both hidden until a promotion has
// been fetched. Each card is a button and holds an "open" button: four buttons, one address.
#pragma once

#include "engine/core/Scene.h"

#include <string>

namespace studio {

// The address of the promotion text file, a scene setting; the scene may replace it before the
// scene loads. In a browser it is relative to the page's origin (the site serves the sample
// there); elsewhere it names the local site that `./studio serve` runs.
#if defined(__EMSCRIPTEN__)
inline std::string PromotionTextFileUrl = "/promotion/promotion.txt";
#else
inline std::string PromotionTextFileUrl = "http://127.0.0.1:8080/promotion/promotion.txt";
#endif

// Adds the two promotion cards to the main menu canvas (the second inside its "AboutPanel")
// and the PromotionBox that fills them. Call after the main menu is built.
void BuildPromotionUi(Scene& scene, SceneObject& mainMenuCanvas);

} // namespace studio
