/*
 * Drives an engine without a window, in fixed steps of 1/60 s. Create makes the graphics context
 * and then the text engine, Attach connects an engine that the caller owns, and only then do the
 * stepping methods run frames. The attached engine is held as a plain pointer, so it must outlive
 * the stepping.
 */
#include "backends/headless/HeadlessBackend.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Screen.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/UiSystem.h"

#include <cmath>

namespace studio {

std::unique_ptr<HeadlessBackend> HeadlessBackend::Create(int screenWidth, int screenHeight, float dpi,
                                                         std::string* whyNot)
{
    std::unique_ptr<HeadlessBackend> self(new HeadlessBackend());
    self->context = HeadlessContext::Create(screenWidth, screenHeight, whyNot);
    if (!self->context)
        return nullptr;
    Screen::Set(self->context->ScreenWidth(), self->context->ScreenHeight(), dpi);
    self->fonts = std::make_unique<FontEngine>();
    // A missing font is only a warning: frames still run, which is enough for tests that do not
    // look at text.
    if (self->fonts->LoadFont("DejaVu Sans", FontEngine::kDejaVuSans) == kNoFont)
        Log::Warning("Headless: the default font is missing; install fonts-dejavu-core to see text.");
    TextEngine::SetCurrent(self->fonts.get());
    return self;
}

HeadlessBackend::~HeadlessBackend()
{
    // The current text engine is cleared only if it is still this one, so a replacement set later
    // is left alone.
    if (TextEngine::Current() == fonts.get())
        TextEngine::SetCurrent(nullptr);
}

void HeadlessBackend::Attach(Engine& e, Color clearColor)
{
    engine = &e;
    UiSystem::Install(e);
    CanvasRenderer::Install(e, clearColor);
}

void HeadlessBackend::StepFrame()
{
    if (!engine) {
        Log::Error("Headless: StepFrame before Attach; attach the engine first.");
        return;
    }
    engine->Frame(kFrameSeconds);
    ++frames;
}

void HeadlessBackend::StepFrames(int count)
{
    for (int i = 0; i < count; ++i)
        StepFrame();
}

void HeadlessBackend::AdvanceSeconds(float seconds)
{
    // Whole frames, at least one: waits measured in frames never fall short.
    const int count = std::max(1, static_cast<int>(std::ceil(seconds / kFrameSeconds - 1e-4f)));
    StepFrames(count);
}

} // namespace studio
