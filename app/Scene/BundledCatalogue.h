// The catalogue the app ships with: costume frames with a hole for the face, backgrounds and
// stickers, a few groups of each, the last group of each kind premium. Every picture is painted
// by this code (no picture files), so the web build needs nothing fetched to show it.
//
// Painting happens once per process, and not before the first frame: the calls hand out pictures
// of the right size at once (empty until painted) and PaintPendingCataloguePictures paints them,
// which CataloguePainting does in the frame after the first, so start-up shows its first screen
// without waiting for the catalogue. Each call hands out fresh pictures made from the painted
// pixels, so every scene load owns its own textures.
#pragma once

#include "Scripts/ImageSelectMenu/ImagesContainerSO.h"
#include "engine/core/Component.h"

#include <memory>

namespace studio {

// Costume frames, 3:4 like the composition; transparent above the collar.
std::shared_ptr<ImagesContainerSO> BundledForegrounds();
// Where the face goes on every bundled costume frame, as fractions of the frame (x right, y up):
// the face box's centre and size. The frames share one neck line, so they share the opening.
struct FrameFaceOpening {
    float centreX, centreY, width, height;
};
FrameFaceOpening BundledFaceOpening();
// Backdrops, 3:4, opaque.
std::shared_ptr<ImagesContainerSO> BundledBackgrounds();
// Stickers, square, each filling its own texture.
std::shared_ptr<ImagesContainerSO> BundledStickers();
// The costume frame and the background the editor starts with: the first picture of each
// catalogue above, handed out and painted the same way (the editor is not the first screen).
std::shared_ptr<Picture> BundledStartingForeground();
std::shared_ptr<Picture> BundledStartingBackground();

// Paints every picture handed out but not yet painted; returns how many it filled.
int PaintPendingCataloguePictures();

// Paints the catalogue's pictures in the frame after the first one (see above).
class CataloguePainting : public Component {
protected:
    void Start() override;

private:
    Routine PaintAfterTheFirstFrame();
};

// The groups that a premium wall covers: the last group of each bundled catalogue.
inline constexpr const char* kPremiumSuitsGroup = "Premium Suits";
inline constexpr const char* kPremiumBackgroundsGroup = "Premium Backgrounds";
inline constexpr const char* kPremiumStickersGroup = "Premium Stickers";

} // namespace studio
