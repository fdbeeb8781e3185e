/*
 * Erases by redrawing a render target through a shader material. Start swaps the element's picture
 * for a target holding a copy of it; Update turns the held pointer into picture coordinates;
 * EraseAt stamps there. Material and target are created together in Start, and the other methods
 * take their absence as not set up.
 */
#include "Scripts/Eraser/EraserTool2.h"

#include "engine/core/Log.h"
#include "engine/gfx/Graphics.h"
#include "engine/input/Input.h"
#include "engine/ui/RawImage.h"

namespace studio {

void EraserTool2::Start()
{
    RawImage* element = rawImage.Get();
    if (!element || !element->texture || !eraserShader) {
        Log::Error("RawImage, Texture, or Shader not assigned.");
        return;
    }
    const studio::Rect local = element->Rect().LocalRect();
    // The target takes the element's size in local units, cut to whole numbers, not the picture's
    // own resolution: 300.7 by 200.2 gives 300 by 200.
    const int w = static_cast<int>(local.width), h = static_cast<int>(local.height);
    if (w <= 0 || h <= 0) {
        Log::Error("The element to erase is smaller than one unit; there is nothing to erase on.");
        return;
    }
    eraserMaterial = std::make_shared<Material>(eraserShader);
    // Until the first stamp the element is drawn through the material with nothing to erase.
    eraserMaterial->SetFloat("_BrushSize", 0);
    renderTexture = std::make_shared<RenderTarget>(w, h, PixelFormat::RGBA32, DepthBuffer::None);
    // The copy must come before the element's texture is replaced, since that texture is its
    // source.
    Graphics::Blit(*element->texture, renderTexture.get());
    element->texture = renderTexture;
    element->material = eraserMaterial;
    rawImageRect = &element->Rect();
}

void EraserTool2::Update()
{
    if (!eraserMaterial || !renderTexture)
        return;
    if (Input::GetMouseButtonDown(MouseButton::Primary))
        isErasing = true;
    // Tested after the press, so a press and release within one frame leave no stamp.
    if (Input::GetMouseButtonUp(MouseButton::Primary)) {
        isErasing = false;
        return;
    }
    if (!isErasing)
        return;
    UiRect* rect = rawImageRect.Get();
    if (!rect)
        return;
    if (const auto local = rect->ScreenPointToLocalPoint(Input::mousePosition()))
        EraseAt(LocalToUV(*local));
}

void EraserTool2::OnDestroy()
{
    // The element may still show the target; it holds its own reference and frees it with itself.
    renderTexture.reset();
}

Vector2 EraserTool2::LocalToUV(Vector2 localPos) const
{
    const UiRect* rect = rawImageRect.Get();
    if (!rect)
        return {0, 0};
    const studio::Rect r = rect->LocalRect();
    // Moves the origin from the centre to the lower left corner and scales to 0..1: at width 200,
    // x of -100, 0 and 100 give 0, 0.5 and 1.
    return {(localPos.x + r.width * 0.5f) / r.width, (localPos.y + r.height * 0.5f) / r.height};
}

void EraserTool2::EraseAt(Vector2 uv)
{
    if (!eraserMaterial || !renderTexture)
        return;
    eraserMaterial->SetFloat("_BrushSize", brushSize);
    eraserMaterial->SetVector("_BrushPos", Vector4(uv.x, uv.y, 0, 0));
    auto temporary = RenderTarget::GetTemporary(renderTexture->Width(), renderTexture->Height(), PixelFormat::RGBA32,
        DepthBuffer::None);
    // A target cannot be reliably read and drawn to in the same pass, so the picture is first
    // copied aside unchanged, then drawn back through the eraser material.
    Graphics::Blit(*renderTexture, temporary.get());
    Graphics::Blit(*temporary, renderTexture.get(), eraserMaterial.get());
    RenderTarget::ReleaseTemporary(std::move(temporary));
}

} // namespace studio
