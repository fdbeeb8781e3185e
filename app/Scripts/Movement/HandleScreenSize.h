// Keeps a layer frame's controls (handle, delete and duplicate buttons) and outline the same
// size on the screen however the layer is scaled: each control is its design size times the
// canvas scale, but never under minimumPoints device-independent points (44: a fingertip), and
// the outline stays outlinePixels thick. On a layer too small to hold them apart, the corner
// controls move out from their corners so none covers another, and a control the composition's
// clip would cut slides inwards until it is whole.
//
// Sits on the handle object (stretched over the layer); runs after the gestures of the frame.
#pragma once

#include "Scripts/CorvaneUtilityClasses/UiRectRef.h"
#include "engine/core/Component.h"

#include <vector>

namespace studio {

class HandleScreenSize : public Component {
public:
    struct Control {
        UiRectRef rect; // anchored at one corner of the frame, pivot at its centre
        Vector2 corner;   // that corner: 0 or 1 on each axis
    };
    struct Edge {
        UiRectRef rect; // a band along one side of the frame
        bool horizontal;  // along the top or bottom side
    };

    std::vector<Control> controls;
    std::vector<Edge> edges;
    float minimumPoints = 44;
    // Screen space kept between neighbouring controls, in points.
    float gapPoints = 8;
    float outlinePixels = 3;

    // Lays the controls out now (also done every frame).
    void Apply();

protected:
    void LateUpdate() override { Apply(); }
    void OnEnable() override { Apply(); }
};

} // namespace studio
