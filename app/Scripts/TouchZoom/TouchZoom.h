// The magnifier: while a finger is down, a box at the right edge of the screen shows the screen
// area around touch 0 enlarged, refreshed every frame. The box goes to the top-right corner for
// a touch that begins in the lower half of the screen and to the bottom-right otherwise, chosen
// once per touch. Each frame with a finger down starts one capture of the drawn frame at the end
// of that frame. With a GPU the capture never leaves it: the area is copied into zoomedTarget
// enlarged by zoomFactor with nearest sampling, which is exactly the pixel replication of
// ScaleTexture, and the box shows that target; without one (unit tests) the CPU path reads the
// pixels back and fills zoomedTexture.
//
// The box hides when the finger lifts and when the component is disabled (the eraser closing in
// the frame a finger lifts from its Close button would otherwise leave it frozen on screen), and
// it shows only for touches that begin on the editing area, not on a button or dialog over it.
// Its corners are those of its parent, which the scene keeps clear of the bars' buttons; at the
// bottom it rises above whatever of keepClearOf is shown over its parent's lower edge (the
// eraser's brush bar, which stands on the menu over the editing area).
#pragma once

#include "Scripts/CorvaneUtilityClasses/UiRectRef.h"
#include "engine/core/Component.h"
#include "engine/gfx/PixelImage.h"
#include "engine/gfx/RenderTarget.h"

#include <memory>
#include <vector>

namespace studio {

class RawImage;

class TouchZoom : public Component {
public:
    // Rectangle of the box; its anchors, pivot and position are set by SetZoomBoxPosition.
    UiRectRef zoomBoxTransform;
    // Shows the enlarged picture; its object is shown and hidden with the box.
    Ref<RawImage> zoomBoxRawImage;
    // Each captured screen pixel becomes a zoomFactor x zoomFactor block.
    int zoomFactor = 2;
    // Side of the square screen area captured around the finger, screen pixels.
    int zoomAreaSize = 100;
    // zoomFactor * zoomAreaSize square, made on the first run and overwritten by every capture.
    std::shared_ptr<PixelImage> zoomedTexture;
    // The same picture on the GPU, made on the first run when there is a GPU.
    std::shared_ptr<RenderTarget> zoomedTarget;
    // Optional: the editing area. A touch that begins over other UI shows no box.
    Ref<SceneObject> touchArea;
    // Optional: panels drawn over the parent's lower edge, which the box in a bottom corner keeps above.
    std::vector<UiRectRef> keepClearOf;

    // Puts the box on the side of the screen away from a touch at this screen point.
    void SetZoomBoxPosition(Vector2 touchPosition);
    // Waits for the end of the frame, then captures and enlarges the area around the point.
    Routine CaptureAndZoomPixels(Vector2 touchPosition);
    // Enlarges a zoomAreaSize square picture into zoomedTexture by pixel replication.
    void ScaleTexture(const PixelImage& sourceTexture);

    // The screen rectangle captured for a touch at this point (clamped into the screen).
    RectInt CaptureRect(Vector2 touchPosition) const;

protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    void ShowBox(bool shown);
    // The current touch began over other UI than the editing area.
    bool ignoringTouch = false;
};

} // namespace studio
