// Small builders for the authored scene: placed boxes, panels, labels, icon buttons, a slider,
// and the scene's palette. They only create objects and set fields; behaviour stays in Scripts.
#pragma once

#include "engine/core/Scene.h"
#include "engine/gfx/Picture.h"
#include "engine/math/Math.h"
#include "engine/ui/TextLabel.h"

#include <memory>
#include <string>

namespace studio {

class Button;
class Image;
class Slider;

namespace palette {
inline const Color kEditorBackdrop{0.075f, 0.078f, 0.094f, 1};
inline const Color kBar{0.118f, 0.122f, 0.149f, 1};
inline const Color kBarLine{1, 1, 1, 0.06f};
inline const Color kText{0.95f, 0.95f, 0.97f, 1};
inline const Color kMutedText{0.70f, 0.71f, 0.76f, 1};
inline const Color kAccent{0.49f, 0.36f, 0.98f, 1};
inline const Color kAccentSoft{0.49f, 0.36f, 0.98f, 0.22f};
inline const Color kChip{1, 1, 1, 0.08f};
inline const Color kDanger{0.90f, 0.22f, 0.30f, 1};
inline const Color kScrim{0.05f, 0.05f, 0.07f, 1};
} // namespace palette

// Where a box sits in its parent: anchors, pivot, position and size delta in the parent's units.
struct Placement {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 position{0, 0};
    Vector2 size{100, 100};

    static Placement Stretch(Vector2 offsetMin = {0, 0}, Vector2 offsetMax = {0, 0});
    static Placement At(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivot = {0.5f, 0.5f});
    // Across the whole width of the parent at one edge (anchor y 0 or 1), `height` tall.
    static Placement Band(float anchorY, float height, float offsetY = 0);
};

SceneObject& Box(Scene& scene, SceneObject* parent, const std::string& name, const Placement& at);
// A box with a coloured image (optionally a picture, tinted by the colour).
Image& Panel(Scene& scene, SceneObject* parent, const std::string& name, const Placement& at, Color color,
    std::shared_ptr<Picture> picture = nullptr);

struct LabelStyle {
    float size = 40;
    Color color = palette::kText;
    std::string font; // empty: the UI font
    TextAnchor alignment = TextAnchor::MiddleCenter;
};
// A label that is never a hit target, so presses reach the control under it.
TextLabel& Label(Scene& scene, SceneObject* parent, const std::string& name, const Placement& at,
    const std::string& text, const LabelStyle& style);

// A round-cornered button with an icon and an optional caption under or beside it.
struct ButtonLook {
    Vector2 size{160, 160};
    Color background = palette::kChip;
    float cornerRadius = 32;
    float iconSize = 64;
    Color iconColor = palette::kText;
    float captionSize = 30;
    Color captionColor = palette::kMutedText;
    // Beside: icon at the left, caption at its right (wide buttons); else the caption is under.
    bool captionBeside = false;
    // Beside only: the width kept for the icon at the left; 0 keeps a square of the height.
    float iconBox = 0;
};
SceneObject& IconButton(Scene& scene, SceneObject* parent, const std::string& name, const Placement& at,
    const char* icon, const std::string& caption, const ButtonLook& look);
// The editor's tool bar buttons: one size for every tool, which the wide dock's grid keeps.
ButtonLook ToolBarButtonLook();

// A left-to-right slider: track, fill and a round handle, `height` units tall.
Slider& MakeSlider(Scene& scene, SceneObject* parent, const std::string& name, const Placement& at, float minValue,
    float maxValue);

} // namespace studio
