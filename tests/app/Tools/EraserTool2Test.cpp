// The shader eraser's CPU side: the first frame's checks and set-up, the picture coordinates
// and when stamps are made. What the shader does to texels is checked on the GPU by the
// scenario suite.
#include "Scripts/Eraser/EraserShader.h"
#include "Scripts/Eraser/EraserTool2.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

using test::UiFixture;

// An element with a picture, the eraser and its shader. The constructor runs no frame, so a test
// can still remove a part before the first-frame checks look at it.
struct ShaderEraserWorld {
    explicit ShaderEraserWorld(Vector2 size = {400, 300})
    {
        Scene::BuildScope build(ui.scene());
        SceneObject& object = ui.CreateElement("Erased", size, {0, 0});
        image = &object.AddComponent<RawImage>();
        // The picture's 80 x 60 differs from the element's size on purpose: a working target sized
        // after the picture would be noticed.
        image->texture = std::make_shared<PixelImage>(80, 60);
        eraser = &object.AddComponent<EraserTool2>();
        eraser->rawImage = image;
        eraser->eraserShader = MakeEraserShader();
    }
    // Screen 1000 x 1000, canvas scale 1: the element spans x 300..700, y 350..650.
    UiFixture ui{{1000, 1000}};
    RawImage* image = nullptr;
    EraserTool2* eraser = nullptr;
};

TEST(EraserTool2, FirstFrameMakesATruncatedWorkingTargetShownThroughTheMaterial)
{
    // The fractions tell truncation from rounding, since 400.7 would round to 401 but has to give
    // 400.
    ShaderEraserWorld w({400.7f, 300.2f});
    w.ui.StepFrames(1);
    const auto& target = w.eraser->WorkingTarget();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->Width(), 400);
    EXPECT_EQ(target->Height(), 300);
    EXPECT_EQ(target->Depth(), DepthBuffer::None);
    // The element no longer shows the picture it was given. The working target takes its place and
    // is drawn with the eraser's material.
    EXPECT_EQ(w.image->texture.get(), target.get());
    ASSERT_TRUE(w.eraser->EraserMaterial());
    EXPECT_EQ(w.image->material.get(), w.eraser->EraserMaterial().get());
    EXPECT_EQ(w.eraser->EraserMaterial()->GetShader().get(), w.eraser->eraserShader.get());
}

// A local point is divided by the element's size and shifted by a half, as the origin is in the
// middle: 300 / 400 + 0.5 = 1.25.
TEST(EraserTool2, PictureCoordinatesOfLocalPoints)
{
    ShaderEraserWorld w;
    w.ui.StepFrames(1);
    EXPECT_EQ(w.eraser->LocalToUV({0, 0}), Vector2(0.5f, 0.5f));
    EXPECT_EQ(w.eraser->LocalToUV({-200, -150}), Vector2(0, 0));
    EXPECT_EQ(w.eraser->LocalToUV({200, 150}), Vector2(1, 1));
    EXPECT_EQ(w.eraser->LocalToUV({300, 0}), Vector2(1.25f, 0.5f)) << "outside stays outside 0..1";
}

TEST(EraserTool2, StampsWhileTheButtonIsHeldAtThePointer)
{
    ShaderEraserWorld w;
    w.ui.StepFrames(1);
    // The element's centre on the screen, which is 0.5, 0.5 in picture coordinates.
    Input::FeedMouseMove(500, 500);
    Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Down);
    w.ui.StepFrames(1);
    EXPECT_TRUE(w.eraser->IsErasing());
    EXPECT_EQ(w.eraser->EraserMaterial()->GetVector("_BrushPos"), Vector4(0.5f, 0.5f, 0, 0)) << "stamped at the centre";
    EXPECT_FLOAT_EQ(w.eraser->EraserMaterial()->GetFloat("_BrushSize"), 0.1f);

    // Changed in the middle of a stroke: the next stamp must already use the new size.
    w.eraser->brushSize = 0.25f;
    Input::FeedMouseMove(300, 350);
    w.ui.StepFrames(1);
    EXPECT_EQ(w.eraser->EraserMaterial()->GetVector("_BrushPos"), Vector4(0, 0, 0, 0)) << "the lower-left corner";
    EXPECT_FLOAT_EQ(w.eraser->EraserMaterial()->GetFloat("_BrushSize"), 0.25f);

    // The pointer moves back to the centre in the same frame as the release. A stamp made there
    // would set the position to 0.5, 0.5 instead of leaving the corner's zeros.
    Input::FeedMouseMove(500, 500);
    Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Up);
    w.ui.StepFrames(1);
    EXPECT_FALSE(w.eraser->IsErasing());
    EXPECT_EQ(w.eraser->EraserMaterial()->GetVector("_BrushPos"), Vector4(0, 0, 0, 0)) << "no stamp as it comes up";
    // Moving with the button up must leave the material alone; a stamp here would show 0.75
    // across.
    Input::FeedMouseMove(600, 600);
    w.ui.StepFrames(1);
    EXPECT_EQ(w.eraser->EraserMaterial()->GetVector("_BrushPos"), Vector4(0, 0, 0, 0));
}

// The input shows a press and release reported between two frames in two frames (down, then
// up), so a quick click stamps exactly once, in the frame of the press.
TEST(EraserTool2, AQuickClickStampsOnce)
{
    ShaderEraserWorld w;
    w.ui.StepFrames(1);
    // The element's upper-right corner, so the stamp has to read 1, 1.
    Input::FeedMouseMove(700, 650);
    Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Down);
    Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Up);
    w.ui.StepFrames(1);
    EXPECT_EQ(w.eraser->EraserMaterial()->GetVector("_BrushPos"), Vector4(1, 1, 0, 0));
    // Overwrites the stamped position with a value that no point on the element gives, so a second
    // stamp at the same place would still be visible.
    w.eraser->EraserMaterial()->SetVector("_BrushPos", Vector4(-1));
    w.ui.StepFrames(1);
    EXPECT_FALSE(w.eraser->IsErasing());
    EXPECT_EQ(w.eraser->EraserMaterial()->GetVector("_BrushPos"), Vector4(-1)) << "the release frame stamps nothing";
}

TEST(EraserTool2, MissingPiecesAreReportedAndNothingIsStamped)
{
    struct Case {
        const char* name;
        bool element, picture, shader;
    };
    const Case cases[] = {
        {"no element", false, true, true}, {"no picture", true, false, true}, {"no shader", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row builds its own world, because the checks belong to the first frame and one
        // failed set-up must not affect the next row.
        ShaderEraserWorld w;
        if (!c.element)
            w.eraser->rawImage = nullptr;
        if (!c.picture)
            w.image->texture = nullptr;
        if (!c.shader)
            w.eraser->eraserShader = nullptr;
        // Capturing starts before the first frame, which is when the error is written.
        LogCapture log;
        w.ui.StepFrames(1);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "RawImage, Texture, or Shader not assigned."));
        EXPECT_FALSE(w.eraser->WorkingTarget());
        EXPECT_FALSE(w.eraser->EraserMaterial());
        // The element's own material must stay unset too, so a failed set-up leaves its drawing
        // unchanged.
        EXPECT_FALSE(w.image->material);
        Input::FeedMouseMove(500, 500);
        Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Down);
        // The button is held over the middle of the element, where a complete set-up would begin a
        // stroke.
        w.ui.StepFrames(2);
        EXPECT_FALSE(w.eraser->IsErasing()) << "never takes up a stroke";
    }
}

} // namespace
} // namespace studio
