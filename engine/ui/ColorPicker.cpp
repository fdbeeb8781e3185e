/*
 * Keeps a colour as hue, saturation, value and alpha and lets the pointer edit the first three. A
 * press chooses which area is being dragged, Pick turns screen points into new values, and the
 * setters clamp and store them. They then go through Changed, which redraws first and raises the
 * event second. UpdateVisuals paints the textures the picker owns and moves the handles by their
 * anchors.
 */
#include "engine/ui/ColorPicker.h"

#include "engine/core/SceneObject.h"
#include "engine/gfx/PixelImage.h"
#include "engine/ui/RawImage.h"

#include <algorithm>
#include <vector>

namespace studio {

namespace {

constexpr int kStripLength = 128;
constexpr int kSquareSize = 64;

bool IsVertical(const UiRect& r) { return r.Size().y >= r.Size().x; }

// Adding 0.5 before the cast rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1 gives
// 255.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

Color32 ToColor32(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

// The normalised point (0..1 both ways) of a screen point in an element's rectangle, clamped.
std::optional<Vector2> Normalised(const UiRect& r, Vector2 screen)
{
    const auto local = r.ScreenPointToLocalPoint(screen);
    const studio::Rect box = r.LocalRect();
    if (!local || box.width == 0 || box.height == 0)
        return std::nullopt;
    // Clamping lets a drag that leaves the area keep working at its edge.
    return glm::clamp((*local - box.Min()) / box.Size(), Vector2(0), Vector2(1));
}

void Anchor(SceneObject* handle, Vector2 min, Vector2 max)
{
    if (!handle)
        return;
    handle->Rect().anchorMin = min;
    handle->Rect().anchorMax = max;
}

} // namespace

void ColorPicker::Awake() { UpdateVisuals(true); }

void ColorPicker::SetHsv(float h, float s, float v)
{
    const Color before = CurrentColor();
    // Must be worked out before hue is overwritten; it decides whether the square is repainted.
    const bool hueChanged = std::clamp(h, 0.0f, 1.0f) != hue;
    hue = std::clamp(h, 0.0f, 1.0f);
    saturation = std::clamp(s, 0.0f, 1.0f);
    value = std::clamp(v, 0.0f, 1.0f);
    Changed(before, hueChanged);
}

void ColorPicker::SetAlpha(float a)
{
    const Color before = CurrentColor();
    alpha = std::clamp(a, 0.0f, 1.0f);
    Changed(before, false);
}

void ColorPicker::SetColor(Color c)
{
    float h, s, v;
    c.ToHsv(h, s, v);
    alpha = std::clamp(c.a, 0.0f, 1.0f);
    SetHsv(s > 0 ? h : hue, s, v);
}

// Handles move even when the colour stays equal. At value 0 each hue is black, so a hue drag there
// moves the handle but raises no event.
void ColorPicker::Changed(Color before, bool hueChanged)
{
    UpdateVisuals(hueChanged);
    if (CurrentColor() != before)
        onColorChanged.Invoke(CurrentColor());
}

void ColorPicker::Pick(Vector2 screen)
{
    if (dragging == Part::Hue) {
        if (SceneObject* bar = hueBar.Get())
            if (const auto n = Normalised(bar->Rect(), screen))
                SetHsv(IsVertical(bar->Rect()) ? n->y : n->x, saturation, value);
    } else if (dragging == Part::SaturationValue) {
        if (SceneObject* area = svArea.Get())
            if (const auto n = Normalised(area->Rect(), screen))
                SetHsv(hue, n->x, n->y);
    }
}

void ColorPicker::OnPointerDown(const PointerEventData& data)
{
    // Cleared before the interactable check, so a refused press cannot leave an earlier area
    // active for later drags.
    dragging = Part::None;
    if (!IsInteractable())
        return;
    // The hue bar is tested first and wins where the two areas overlap.
    if (SceneObject* bar = hueBar.Get(); bar && bar->Rect().ContainsScreenPoint(data.position))
        dragging = Part::Hue;
    else if (SceneObject* area = svArea.Get(); area && area->Rect().ContainsScreenPoint(data.position))
        dragging = Part::SaturationValue;
    Pick(data.position);
}

void ColorPicker::OnDrag(const PointerEventData& data)
{
    if (IsInteractable())
        Pick(data.position);
}

void ColorPicker::OnPointerUp(const PointerEventData&) { dragging = Part::None; }

void ColorPicker::UpdateVisuals(bool hueChanged)
{
    SceneObject* bar = hueBar.Get();
    if (bar) {
        const bool vertical = IsVertical(bar->Rect());
        // Paints just an empty RawImage or one already showing the picker's own strip; a texture
        // set by someone else is left alone.
        if (auto* raw = bar->GetComponent<RawImage>(); raw && (!raw->texture || raw->texture == hueStrip)) {
            const int w = vertical ? 1 : kStripLength, h = vertical ? kStripLength : 1;
            // A vertical strip is 1 pixel wide and a horizontal one 128, so a width mismatch means
            // the bar has changed orientation.
            if (!hueStrip || hueStrip->Width() != w) {
                hueStrip = std::make_shared<PixelImage>(w, h);
                std::vector<Color32> px(static_cast<size_t>(kStripLength));
                // Hue runs from 0 to 0.999, just short of 1, where the hue circle returns to red.
                for (int i = 0; i < kStripLength; ++i)
                    px[static_cast<size_t>(i)] = ToColor32(Color::FromHsv(static_cast<float>(i) / (kStripLength - 1) * 0.999f, 1, 1));
                hueStrip->SetPixels(px);
            }
            raw->texture = hueStrip;
        }
        if (vertical)
            Anchor(hueHandle.Get(), {0, hue}, {1, hue});
        else
            Anchor(hueHandle.Get(), {hue, 0}, {hue, 1});
    }
    if (SceneObject* area = svArea.Get()) {
        if (auto* raw = area->GetComponent<RawImage>(); raw && (!raw->texture || raw->texture == square)) {
            // Saturation and value changes only move the handle; the 4096 pixels are recomputed
            // when the hue changes.
            if (!square || hueChanged) {
                if (!square)
                    square = std::make_shared<PixelImage>(kSquareSize, kSquareSize);
                std::vector<Color32> px(static_cast<size_t>(kSquareSize * kSquareSize));
                // Saturation grows with x and value with y: index 63 (x 63, y 0) has saturation 1
                // and value 0, and index 4095 has both at 1.
                for (int y = 0; y < kSquareSize; ++y)
                    for (int x = 0; x < kSquareSize; ++x)
                        px[static_cast<size_t>(x + y * kSquareSize)] = ToColor32(
                            Color::FromHsv(hue, static_cast<float>(x) / (kSquareSize - 1), static_cast<float>(y) / (kSquareSize - 1)));
                square->SetPixels(px);
            }
            raw->texture = square;
        }
        Anchor(svHandle.Get(), {saturation, value}, {saturation, value});
    }
}

} // namespace studio
