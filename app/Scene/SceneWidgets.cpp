/*
 * Turns a Placement and a few style values into scene objects with their UI components. Box
 * creates the object and copies the placement into its rectangle; Panel and Label add an image or
 * a text to such a box, and IconButton and MakeSlider are assembled from these three. The builders
 * return references, so callers go on to set fields or attach calls. Child names are the given
 * name plus a suffix, and callers may search by them, as the text menu does for
 * "TextPlaceButtonCaption".
 */
#include "Scene/SceneWidgets.h"

#include "Scene/AppFonts.h"
#include "Scene/AppPictures.h"
#include "Scene/TextFit.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace studio {

// Offsets run from the parent's lower left and upper right corners, so an inset is positive in
// offsetMin and negative in offsetMax. Stretch({32, 0}, {-32, 0}) gives position {0, 0} and size
// {-64, 0}, 64 units narrower than the parent. The midpoint serves as position because the pivot
// stays at the centre.
Placement Placement::Stretch(Vector2 offsetMin, Vector2 offsetMax)
{
    Placement p;
    p.anchorMin = {0, 0};
    p.anchorMax = {1, 1};
    p.position = (offsetMin + offsetMax) * 0.5f;
    p.size = offsetMax - offsetMin;
    return p;
}

Placement Placement::At(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivot)
{
    Placement p;
    p.anchorMin = p.anchorMax = anchor;
    p.pivot = pivot;
    p.position = position;
    p.size = size;
    return p;
}

// The pivot takes the anchor's y, so at offset 0 the band lies inside the parent: it hangs from
// the top edge for 1 and stands on the bottom edge for 0. A negative offset moves it down.
Placement Placement::Band(float anchorY, float height, float offsetY)
{
    Placement p;
    p.anchorMin = {0, anchorY};
    p.anchorMax = {1, anchorY};
    p.pivot = {0.5f, anchorY};
    p.position = {0, offsetY};
    p.size = {0, height};
    return p;
}

SceneObject& Box(Scene& scene, SceneObject* parent, const std::string& name, const Placement& at)
{
    SceneObject& object = scene.CreateObject(name, parent);
    UiRect& r = object.Rect();
    r.anchorMin = at.anchorMin;
    r.anchorMax = at.anchorMax;
    r.pivot = at.pivot;
    r.anchoredPosition = at.position;
    r.sizeDelta = at.size;
    return object;
}

// The image keeps its default raycastTarget; callers turn it off for decoration that must not take
// presses.
Image& Panel(Scene& scene, SceneObject* parent, const std::string& name, const Placement& at, Color color,
    std::shared_ptr<Picture> picture)
{
    SceneObject& object = Box(scene, parent, name, at);
    Image& image = object.AddComponent<Image>();
    image.color = color;
    image.picture = std::move(picture);
    return image;
}

TextLabel& Label(Scene& scene, SceneObject* parent, const std::string& name, const Placement& at,
    const std::string& text, const LabelStyle& style)
{
    SceneObject& object = Box(scene, parent, name, at);
    TextLabel& label = object.AddComponent<TextLabel>();
    label.text = text;
    label.fontSize = style.size;
    label.color = style.color;
    label.font = style.font.empty() ? kUiFont : style.font;
    label.alignment = style.alignment;
    label.raycastTarget = false;
    return label;
}

SceneObject& IconButton(Scene& scene, SceneObject* parent, const std::string& name, const Placement& at,
    const char* icon, const std::string& caption, const ButtonLook& look)
{
    Placement sized = at;
    // The look decides the size; the one in the caller's placement is ignored.
    sized.size = look.size;
    // The rounded shape is painted at half the button's size: enough for a soft edge on any
    // screen the canvas scaler allows, and the same aspect so the corners stay round.
    const int pw = std::max(8, static_cast<int>(look.size.x * 0.5f)), ph = std::max(8, static_cast<int>(look.size.y * 0.5f));
    // Halved with the picture, then capped at half its shorter side: a 300 x 130 button with
    // radius 65 gets a 150 x 65 picture with radius 32.5, a full pill.
    const float radius = std::min(look.cornerRadius * 0.5f, std::min(pw, ph) * 0.5f);
    Image& background =
        Panel(scene, parent, name, sized, look.background, look.background.a > 0 ? PaintRoundedRect(pw, ph, radius) : nullptr);
    SceneObject& object = background.Object();
    object.AddComponent<Button>();

    LabelStyle iconStyle{look.iconSize, look.iconColor, kIconFont, TextAnchor::MiddleCenter};
    LabelStyle captionStyle{look.captionSize, look.captionColor, kUiFont, TextAnchor::MiddleCenter};
    if (caption.empty()) {
        Label(scene, &object, name + "Icon", Placement::Stretch(), icon, iconStyle);
    } else if (look.captionBeside) {
        // At height 130 with no iconBox, the icon's box is 130 wide and centred at 78, so it spans
        // 13 to 143; the caption starts at 143 and ends 16 before the right edge.
        const float iconBox = look.iconBox > 0 ? look.iconBox : look.size.y;
        Label(scene, &object, name + "Icon", Placement::At({0, 0.5f}, {iconBox * 0.6f, 0}, {iconBox, iconBox}), icon,
            iconStyle);
        captionStyle.alignment = TextAnchor::MiddleLeft;
        // TextFit takes the caption size set here as the authored size on its first update, and
        // shrinks the text from there.
        Label(scene, &object, name + "Caption", Placement::Stretch({iconBox * 1.1f, 0}, {-16, 0}), caption,
            captionStyle)
            .Object()
            .AddComponent<TextFit>();
    } else {
        const float captionHeight = look.captionSize * 1.5f;
        Label(scene, &object, name + "Icon", Placement::Stretch({0, captionHeight}, {0, -4}), icon, iconStyle);
        // Inset from the sides, so a caption fitted to its width keeps clear of the rounded corners.
        Placement band = Placement::Band(0, captionHeight, 8);
        band.size.x = -16;
        Label(scene, &object, name + "Caption", band, caption, captionStyle)
            .Object()
            .AddComponent<TextFit>();
    }
    return object;
}

// Fields not set here keep ButtonLook's defaults, so the caption goes under the icon.
ButtonLook ToolBarButtonLook()
{
    ButtonLook tool;
    tool.size = {190, 190};
    tool.cornerRadius = 40;
    tool.iconSize = 76;
    tool.captionSize = 32;
    return tool;
}

Slider& MakeSlider(Scene& scene, SceneObject* parent, const std::string& name, const Placement& at, float minValue,
    float maxValue)
{
    SceneObject& object = Box(scene, parent, name, at);
    // The parts are sized from this value, so the placement needs a real height; with a vertical
    // stretch it would be only a difference from the parent's.
    const float height = at.size.y;
    const float trackHeight = std::max(8.0f, std::round(height * 0.16f));
    // The whole box takes presses; the visible track is a thin bar through its middle.
    Image& hitArea = object.AddComponent<Image>();
    hitArea.color = Color(0, 0, 0, 0);
    Slider& slider = object.AddComponent<Slider>();
    slider.minValue = minValue;
    slider.maxValue = maxValue;

    const auto bar = PaintRoundedRect(64, 8, 4);
    // Stretch supplies the side insets; moving both y anchors to the middle then turns the
    // vertical offsets into a plain height. A slider 100 tall gets a track 16 tall, starting 50 in
    // from each side.
    Placement track = Placement::Stretch({height * 0.5f, -trackHeight * 0.5f}, {-height * 0.5f, trackHeight * 0.5f});
    track.anchorMin = {0, 0.5f};
    track.anchorMax = {1, 0.5f};
    Panel(scene, &object, name + "Track", track, Color(1, 1, 1, 0.16f), bar).raycastTarget = false;
    SceneObject& fillArea = Box(scene, &object, name + "FillArea", track);
    Image& fill = Panel(scene, &fillArea, name + "Fill", Placement::Stretch(), palette::kAccent, bar);
    fill.raycastTarget = false;

    // Inset like the track, so handle and fill share one range. The handle's half width, 0.36 of
    // the height, is less than the inset of 0.5, so centred on either end it stays inside the box.
    SceneObject& slideArea = Box(scene, &object, name + "HandleSlideArea", Placement::Stretch({height * 0.5f, 0}, {-height * 0.5f, 0}));
    Image& handle = Panel(scene, &slideArea, name + "Handle", Placement::At({0, 0.5f}, {0, 0}, {height * 0.72f, -height * 0.28f}),
        Color(1, 1, 1, 1), PaintDisc(64));
    handle.raycastTarget = false;
    slider.fillRect = &fill.Object();
    slider.handleRect = &handle.Object();
    return slider;
}

} // namespace studio
