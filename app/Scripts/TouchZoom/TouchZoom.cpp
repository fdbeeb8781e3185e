/*
 * Runs the magnifier from touch to picture. Update decides when a touch begins whether it belongs
 * to the editing area, places the box once, and then starts a capture routine on each frame the
 * finger is down. The routine fills the box by a GPU copy, or by reading pixels back when there is
 * no render target or the copy reports failure. Both pictures are made once in Start with the
 * settings of that moment, while captures use the current settings.
 */
#include "Scripts/TouchZoom/TouchZoom.h"

#include "engine/gfx/Graphics.h"
#include "engine/gfx/GraphicsDevice.h"
#include "Scripts/CorvaneUtilityClasses/EditingAreaHit.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/RawImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace studio {

void TouchZoom::Start()
{
    ShowBox(false);
    // With the default settings this is 2 * 100 = 200 pixels.
    const int side = zoomFactor * zoomAreaSize;
    zoomedTexture = std::make_shared<PixelImage>(side, side, PixelFormat::RGBA32, MipChain::None);
    // Without a device the target stays empty, which sends every capture down the CPU path.
    if (GraphicsDevice::Current())
        zoomedTarget = std::make_shared<RenderTarget>(side, side, PixelFormat::RGBA32, DepthBuffer::None);
}

void TouchZoom::ShowBox(bool shown)
{
    if (RawImage* box = zoomBoxRawImage.Get())
        box->Object().SetActive(shown);
}

void TouchZoom::OnDisable() { ShowBox(false); }

void TouchZoom::Update()
{
    if (Input::touchCount() == 0)
        return;
    const TouchSample t = Input::GetTouch(0);
    if (t.stage == TouchStage::Began) {
        const SceneObject* area = touchArea.Get();
        ignoringTouch = area && IsOverOtherUi(*area, t.position);
    }
    // The decision holds until the finger lifts, so a touch that began on a button shows no box
    // even after sliding onto the editing area.
    if (ignoringTouch) {
        ShowBox(false);
        if (t.stage == TouchStage::Ended || t.stage == TouchStage::Canceled)
            ignoringTouch = false;
        return;
    }
    if (t.stage == TouchStage::Began)
        SetZoomBoxPosition(t.position);
    if (t.stage == TouchStage::Began || t.stage == TouchStage::Moved || t.stage == TouchStage::Stationary) {
        ShowBox(true);
        // The point is passed by value because the routine goes on after this method has returned
        // and its touch sample is gone.
        StartRoutine(CaptureAndZoomPixels(t.position));
    } else {
        ShowBox(false);
    }
}

void TouchZoom::SetZoomBoxPosition(Vector2 p)
{
    UiRect* box = zoomBoxTransform.Get();
    if (!box)
        return;
    // On a screen 2000 pixels high, a touch at y = 600 sends the box to the top; one at exactly
    // 1000 counts as the upper half and sends it to the bottom.
    const bool lowerHalf = p.y < static_cast<float>(Screen::height()) * 0.5f;
    const Vector2 corner = lowerHalf ? Vector2(1, 1) : Vector2(1, 0);
    // Anchors and pivot share one corner, so the anchored position is simply the offset from the
    // parent's corner to the same corner of the box.
    box->anchorMin = box->anchorMax = box->pivot = corner;
    float lift = 0; // screen pixels
    const UiRect* parent = box->Parent();
    if (!lowerHalf && parent) {
        const studio::Rect area = ScreenBounds(*parent);
        for (const UiRectRef& ref : keepClearOf) {
            const UiRect* panel = ref.Get();
            if (!panel || !panel->Object().ActiveInHierarchy())
                continue;
            const studio::Rect over = ScreenBounds(*panel);
            // The overlap is tested against the parent's whole width, not just the box's. A panel
            // counts if it starts at or below the parent's lower edge, with half a pixel of
            // tolerance; one lying wholly below gives a negative height, which max discards.
            const bool acrossTheCorner = over.x < area.x + area.width && over.x + over.width > area.x;
            if (acrossTheCorner && over.y <= area.y + 0.5f)
                lift = std::max(lift, over.y + over.height - area.y);
        }
    }
    // The lift is in screen pixels but the position is in the parent's units: 150 pixels at scale
    // 3 make 50 units, so y becomes 60. A zero scale drops the lift instead of dividing by it.
    const float scale = parent ? std::abs(parent->LossyScale().y) : 1.0f;
    box->anchoredPosition = lowerHalf ? Vector2(-10, -10) : Vector2(-10, 10 + (scale > 0 ? lift / scale : 0));
}

RectInt TouchZoom::CaptureRect(Vector2 p) const
{
    const int a = zoomAreaSize;
    const int w = Screen::width(), h = Screen::height();
    // The square slides inward at an edge and keeps its size: with a side of 100 on a screen 1080
    // wide, x = 30 gives -20, moved to 0, and x = 1060 gives 1010, moved to 980. There the finger
    // is no longer at the centre. The screen must be at least as large as the square.
    int x0 = static_cast<int>(p.x) - a / 2;
    int y0 = static_cast<int>(p.y) - a / 2;
    if (x0 < 0)
        x0 = 0;
    else if (x0 > w - a)
        x0 = w - a;
    if (y0 < 0)
        y0 = 0;
    else if (y0 > h - a)
        y0 = h - a;
    return {x0, y0, a, a};
}

Routine TouchZoom::CaptureAndZoomPixels(Vector2 touchPosition)
{
    // The screen can be copied only once this frame has been drawn.
    co_await WaitForEndOfFrame{};
    if (zoomedTarget && Graphics::CopyScreen(CaptureRect(touchPosition), *zoomedTarget)) {
        // Set on every capture, because the previous one may have shown the other path's picture.
        if (RawImage* box = zoomBoxRawImage.Get())
            box->texture = zoomedTarget;
        co_return;
    }
    // The capture is only read on the CPU, so it is never uploaded.
    const std::unique_ptr<PixelImage> source = Graphics::CaptureScreen(CaptureRect(touchPosition), PixelFormat::RGBA32);
    ScaleTexture(*source);
    if (RawImage* box = zoomBoxRawImage.Get())
        box->texture = zoomedTexture;
}

void TouchZoom::ScaleTexture(const PixelImage& sourceTexture)
{
    if (!zoomedTexture)
        return;
    const int a = zoomAreaSize, f = zoomFactor;
    const int zw = zoomedTexture->Width(), zh = zoomedTexture->Height();
    const int sw = sourceTexture.Width(), sh = sourceTexture.Height();
    const int sourceBpp = BytesPerPixel(sourceTexture.Format());
    uint8_t* out = zoomedTexture->Data();
    // Bounds are checked because the texture keeps its first size if the settings change later.
    for (int y = 0; y < a && y < sh; ++y) {
        const uint8_t* row = sourceTexture.Data() + static_cast<size_t>(y) * sw * sourceBpp;
        for (int k = 0; k < f; ++k) {
            // With a factor of 2, source pixel (3, 5) fills columns 6 and 7 of rows 10 and 11.
            const int dy = y * f + k;
            if (dy >= zh)
                break;
            uint8_t* dst = out + static_cast<size_t>(dy) * zw * 4;
            for (int x = 0; x < a && x < sw; ++x) {
                const uint8_t* c = row + static_cast<size_t>(x) * sourceBpp;
                // The output has four bytes per pixel, so a source without alpha is written as
                // opaque.
                const uint8_t rgba[4] = {c[0], c[1], c[2], sourceBpp == 4 ? c[3] : uint8_t(255)};
                for (int l = 0; l < f; ++l) {
                    const int dx = x * f + l;
                    if (dx < zw)
                        std::memcpy(dst + static_cast<size_t>(dx) * 4, rgba, 4);
                }
            }
        }
    }
    zoomedTexture->Apply();
}

} // namespace studio
