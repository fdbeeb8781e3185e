// The headless backend: the app's engine driven frame by frame with a fixed step of 1/60 s,
// every frame drawn for real into the headless context's screen, and the text engine on
// FreeType + HarfBuzz with DejaVu Sans as the default font.
//
// Implements: screen size and density (Screen), the UI layout and input hooks, the canvas
// renderer, frame stepping, reading the drawn screen back. Limits: no window and no real input
// (tests and the scenario runner feed Input themselves); no audio; one backend per process.
#pragma once

#include "backends/headless/HeadlessContext.h"
#include "backends/native/FontEngine.h"

#include <memory>
#include <string>

namespace studio {

class Engine;

class HeadlessBackend {
public:
    static constexpr float kFrameSeconds = 1.0f / 60.0f;

    // Null, with the reason in *whyNot, when no graphics context can be made.
    static std::unique_ptr<HeadlessBackend> Create(int screenWidth, int screenHeight, float dpi = 420,
                                                   std::string* whyNot = nullptr);
    ~HeadlessBackend();

    // Installs the UI, input and canvas renderer on the engine; every frame then draws it.
    void Attach(Engine& engine, Color clearColor = Color::Black());
    // One frame of 1/60 s on the attached engine.
    void StepFrame();
    void StepFrames(int count);
    // Runs frames until at least `seconds` have passed.
    void AdvanceSeconds(float seconds);
    uint64_t FramesRun() const { return frames; }

    // The whole drawn screen, RGBA32, bottom row first.
    std::unique_ptr<PixelImage> ReadScreen() { return context->ReadScreen(); }
    HeadlessContext& Context() { return *context; }
    FontEngine& Fonts() { return *fonts; }

private:
    HeadlessBackend() = default;
    std::unique_ptr<HeadlessContext> context;
    std::unique_ptr<FontEngine> fonts;
    Engine* engine = nullptr;
    uint64_t frames = 0;
};

} // namespace studio
