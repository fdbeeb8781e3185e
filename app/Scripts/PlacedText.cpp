#include "Scripts/PlacedText.h"

#include "Scripts/EraserTool.h"
#include "Scripts/Movement/ScaleRotateWithGrabAndDrag.h"
#include "Scripts/TextTool.h"
#include "Scripts/ToolsPanel.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace studio {

namespace {

const char* const kLookNames[] = {"plain", "outline", "shadow", "pill"};

// Effects in proportion to the font size, so a look reads the same at every size.
constexpr float kOutlineWidth = 0.07f;
constexpr float kShadowOffset = 0.06f;
constexpr float kShadowBlur = 0.05f;
constexpr float kPillPadding = 0.28f;
// Room around the text inside the label's rectangle, for the outline and the pill.
constexpr float kFrameRoom = 0.32f;

// Each word's width on one line, the widest: a wrap must never have to break inside one.
float WidestWord(TextLabel& label)
{
    const std::string text = label.text;
    float widest = 0;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    for (size_t at = 0; at < text.size();) {
        if (space(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !space(text[end]))
            ++end;
        label.text = text.substr(at, end - at);
        widest = std::max(widest, label.PreferredSize(0).x);
        at = end;
    }
    label.text = text;
    return widest;
}

// The handle a label's template gives it as its first child.
ScaleRotateWithGrabAndDrag* HandleOf(const SceneObject& object)
{
    SceneObject* first = object.Child(0);
    return first ? first->GetComponent<ScaleRotateWithGrabAndDrag>() : nullptr;
}

bool IsShownHandle(const ScaleRotateWithGrabAndDrag* handle)
{
    return handle && ScaleRotateWithGrabAndDrag::Active.Get() == handle && handle->Object().ActiveSelf();
}

} // namespace

const char* TextLookName(TextLook look) { return kLookNames[static_cast<int>(look)]; }

std::optional<TextLook> TextLookFromName(const std::string& name)
{
    for (int i = 0; i < 4; ++i)
        if (name == kLookNames[i])
            return static_cast<TextLook>(i);
    return std::nullopt;
}

Color ContrastColor(Color c)
{
    // Perceived brightness of the straight colour.
    const float luma = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    return luma > 0.55f ? Color(0.07f, 0.07f, 0.09f, 1) : Color(1, 1, 1, 1);
}

void ApplyTextLook(TextLabel& label, TextLook look)
{
    const float size = label.fontSize;
    const Color contrast = ContrastColor(label.color);
    TextEffects fx;
    switch (look) {
    case TextLook::Plain:
        break;
    case TextLook::Outline:
        fx.outlineColor = contrast;
        fx.outlineWidth = kOutlineWidth * size;
        break;
    case TextLook::Shadow:
        fx.shadowColor = Color(contrast.r, contrast.g, contrast.b, 0.8f);
        fx.shadowOffset = Vector2(kShadowOffset, -kShadowOffset) * size;
        fx.shadowBlur = kShadowBlur * size;
        break;
    case TextLook::Pill:
        fx.backgroundColor = contrast;
        fx.backgroundPadding = kPillPadding * size;
        fx.backgroundRadius = size;
        break;
    }
    label.effects = fx;
}

void FitTextLabel(TextLabel& label, float width, float height)
{
    width = std::max(width, 1.0f);
    height = std::max(height, 1.0f);
    label.horizontalOverflow = HorizontalWrap::Wrap;
    label.verticalOverflow = VerticalOverflow::Overflow;
    // Sizes in proportion to the width: a short text is big, a longer one shrinks to one line,
    // and below kMinOneLine it wraps at words instead, up to three lines before shrinking on.
    const float largest = 0.14f * width;
    const float kMinOneLine = 0.075f * width;
    constexpr float kStep = 0.94f;
    auto fitsOneLine = [&](float size) {
        label.fontSize = size;
        const Vector2 need = label.PreferredSize(0);
        return need.x <= width && need.y <= height;
    };
    auto fitsWrapped = [&](float size, int maxLines) {
        label.fontSize = size;
        if (WidestWord(label) > width)
            return false;
        const Vector2 need = label.PreferredSize(width);
        const float oneLine = label.PreferredSize(0).y;
        return need.y <= height && (maxLines <= 0 || need.y <= oneLine * (maxLines + 0.5f));
    };
    float chosen = 0;
    for (float size = largest; size >= kMinOneLine && chosen == 0; size *= kStep)
        if (fitsOneLine(size))
            chosen = size;
    for (float size = largest; size >= kMinOneLine && chosen == 0; size *= kStep)
        if (fitsWrapped(size, 3))
            chosen = size;
    // Very long words or text: as large as still fits whole.
    for (float size = kMinOneLine; size >= 1.0f && chosen == 0; size *= kStep)
        if (fitsWrapped(size, 0))
            chosen = size;
    if (chosen == 0)
        chosen = 1.0f;
    label.fontSize = chosen;
    const Vector2 need = label.PreferredSize(width);
    const float room = kFrameRoom * chosen;
    UiRect& rect = label.Rect();
    rect.SetSizeWithCurrentAnchors(Axis::Horizontal, need.x + 2 * room);
    rect.SetSizeWithCurrentAnchors(Axis::Vertical, need.y + 2 * room);
}

TextLabel* PlacedText::Label() const { return Object().GetComponent<TextLabel>(); }

void PlacedText::Refresh()
{
    if (TextLabel* label = Label())
        ApplyTextLook(*label, look);
}

void PlacedText::OnPointerDown(const PointerEventData&) { selectedAtPress = IsShownHandle(HandleOf(Object())); }

void PlacedText::OnPointerClick(const PointerEventData& data)
{
    const bool wasSelected = selectedAtPress;
    selectedAtPress = false;
    if (!wasSelected)
        return;
    const EventSystem* events = EventSystem::Current();
    const float slop = events ? events->dragThreshold : 10.0f;
    if (glm::length(data.position - data.pressPosition) > slop)
        return; // a drag of the label, not a tap
    if (ToolsPanel* panel = ToolsPanel::Instance.Get())
        if (EraserTool* eraser = panel->eraserTool.Get(); eraser && eraser->IsActive())
            return;
    if (auto* tool = GetScene().FindObjectOfType<TextTool>(IncludeInactive::Yes))
        tool->EditText(*this);
}

} // namespace studio
