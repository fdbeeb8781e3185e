// A second eraser that leaves the pixel work to a GPU shader: on its first frame the element's
// picture is copied into a render target that the element then shows, drawn through the eraser
// material; each brush stamp redraws that target through the material with the brush position
// and size as shader properties. No undo, cursor or magnifier.
//
// It reads the primary mouse button and the mouse position, not touches: a stamp is made in the
// frame the button goes down and in every frame it is held, at the pointer's current position
// (points outside the element give picture coordinates outside 0..1 and are still stamped);
// the frame the button comes up makes none. If the first frame found no element, picture or
// shader, it logs so and never stamps.
#pragma once

#include "Scripts/CorvaneUtilityClasses/UiRectRef.h"
#include "engine/core/Component.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/RenderTarget.h"

#include <memory>

namespace studio {

class RawImage;

class EraserTool2 : public Component {
public:
    // Set in the scene.
    Ref<RawImage> rawImage;
    std::shared_ptr<Shader> eraserShader;
    // Handed to the shader as "_BrushSize", in its units.
    float brushSize = 0.1f;

    // The picture coordinate of a point in the element's local space (right for a centred pivot).
    Vector2 LocalToUV(Vector2 localPos) const;
    // One brush stamp at picture coordinate uv.
    void EraseAt(Vector2 uv);

    const std::shared_ptr<Material>& EraserMaterial() const { return eraserMaterial; }
    const std::shared_ptr<RenderTarget>& WorkingTarget() const { return renderTexture; }
    bool IsErasing() const { return isErasing; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::shared_ptr<Material> eraserMaterial;
    std::shared_ptr<RenderTarget> renderTexture;
    UiRectRef rawImageRect;
    bool isErasing = false;
};

} // namespace studio
