// Draws the UI: every active canvas in draw order, each graphic as quads through the renderer.
//
//   Image     -> one quad of its picture's region over its drawn rectangle, tinted by its colour
//                (no picture: a rectangle of its colour)
//   RawImage  -> one quad of its texture's uvRect, through its material if it has one
//   TextLabel -> one quad per inked glyph from the shared glyph atlas, laid out in its rectangle,
//                after its effects: a rounded background, shadow and outline copies of the glyphs
// A graphic under RectMasks or scroll-view viewports is scissored to their clip; an empty clip
// hides it. Screen-space canvases only: world space is screen pixels.
//
// Install adds the draw to the engine's Render phase: clear the screen, draw, done.
//
// RenderLayers draws chosen objects (each with its children) of a scene into an off-screen
// target, mapping a rectangle of the screen onto the whole target: text is laid out and
// rasterised at the target's scale, not magnified from screen glyphs.
#pragma once

#include "engine/core/Ref.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/TextLayout.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace studio {

class Engine;
class Scene;
class SceneObject;
class Graphic;
class Image;
class RawImage;
class TextLabel;
class PixelImage;

class CanvasRenderer {
public:
    // Draws text from the shared atlas, or from the given one (which must outlive the renderer).
    CanvasRenderer() : atlas(GlyphAtlas::Shared()) {}
    explicit CanvasRenderer(GlyphAtlas& ownAtlas) : atlas(ownAtlas) {}

    // Draws the engine's scene every frame into the screen, cleared first to clearColor. Also
    // installs the label measurer when a text engine is current. Once per engine.
    static void Install(Engine& engine, Color clearColor = Color::Black());

    // While a ScreenHold lives (a long off-screen job: the Best export), the installed renderer
    // draws the screen at most every kHeldScreenSeconds: the job's frames then leave the GPU to
    // the job, and what changes meanwhile (its progress line) still shows. A frame that draws
    // nothing keeps what the screen shows; DrewScreenThisFrame tells a backend whether to present.
    static constexpr double kHeldScreenSeconds = 0.1;
    class ScreenHold {
    public:
        ScreenHold() { ++holds; }
        ~ScreenHold()
        {
            SetGpuBusy(false);
            --holds;
        }
        ScreenHold(const ScreenHold&) = delete;
        ScreenHold& operator=(const ScreenHold&) = delete;
        // While the job has work queued on the GPU, the held screen is not drawn at all: where
        // the compositor reads a shown frame back (a software one does), it waits for all the
        // work queued before it, and whatever the page then asks of the GPU waits with it. The
        // job lets its queue run dry when it wants the screen drawn (SecondsSinceScreenDrawn).
        void SetGpuBusy(bool queued)
        {
            if (queued != busy)
                busyHolds += queued ? 1 : -1;
            busy = queued;
        }

    private:
        bool busy = false;
    };
    // How long ago the installed renderer last drew the screen (0 before it ever did).
    static double SecondsSinceScreenDrawn();
    static bool DrewScreenThisFrame() { return drewScreen; }
    // Whether a long job holds the screen now; other heavy work (a draft's save) may wait for it.
    static bool ScreenHeld() { return holds > 0; }

    // The quads of every active canvas of a scene, in draw order (no GPU needed). With
    // hiddenLeftOut, the graphics under the front-most opaque image that fills the whole screen
    // are left out: they would draw nothing that shows (the editor under the start screen), and
    // laying out their text and uploading their pictures held the first frame up.
    void Collect(const Scene& scene, std::vector<DrawQuad>& out, bool hiddenLeftOut = false);
    // Collects and draws into a target (null = the screen), cleared first when a colour is given.
    void Render(const Scene& scene, RenderTarget* target = nullptr, std::optional<Color> clear = std::nullopt);

    // A rectangle (screen pixels, origin bottom-left) of the frame as it would be drawn with only
    // `content` and what lies behind it (see CollectContentDrawList), drawn off the screen, so
    // what the screen shows is untouched. Without a device the picture is transparent black.
    static std::unique_ptr<PixelImage> CaptureContent(
        const Scene& scene, const SceneObject& content, RectInt rect, PixelFormat format = PixelFormat::RGB24);

    // The atlas text is drawn from.
    GlyphAtlas& Atlas() { return atlas; }

    // Which objects an off-screen pass leaves out, with their children.
    using SkipPredicate = std::function<bool(const SceneObject&)>;
    // Draws the graphics under each layer (the layer and its children, in draw order), layer after
    // layer, into target, with the screen rectangle area (pixels, origin bottom-left) filling the
    // whole target; cleared first to clear. Graphics on objects outside the layers, or under an
    // object skip accepts, are not drawn. Each graphic is drawn before the next is collected, so
    // text too large to share the atlas still draws.
    void RenderLayers(const Scene& scene, std::span<const SceneObject* const> layers, Rect area, RenderTarget& target,
                      Color clear, const SkipPredicate& skip = {});

    // The same pass collected once, to be drawn in horizontal bands over several frames (so a
    // large target never keeps the GPU from the screen for long) with the scene free to change
    // meanwhile: the quads are in target pixels and the pass keeps what they draw alive. Text
    // glyphs stay in this renderer's atlas, so the renderer must outlive the drawing. complete
    // is false when the atlas could not hold every glyph at once: draw with RenderLayers then.
    struct OffscreenPass {
        std::vector<DrawQuad> quads;
        std::vector<std::shared_ptr<const void>> keepAlive;
        bool complete = true;
    };
    OffscreenPass CollectLayers(const Scene& scene, std::span<const SceneObject* const> layers, Rect area,
                                int targetWidth, int targetHeight, const SkipPredicate& skip = {});
    // Draws the pass's rows band (pixels of the whole pass, origin bottom-left) into target with
    // the band's corner at target's (0, 0): a target of the band's size holds one band at a time,
    // pixel for pixel as the whole picture's target would.
    static void DrawBand(const OffscreenPass& pass, RenderTarget& target, RectInt band);
    // Draws the whole pass scaled by (sx, sy) into target: the same picture at another size (a
    // preview of it), without drawing the large one again.
    static void DrawScaled(const OffscreenPass& pass, RenderTarget& target, float sx, float sy);

private:
    static inline int holds = 0;
    static inline int busyHolds = 0;
    static inline bool drewScreen = true;
    static inline double lastScreenDraw = -1;

    void CollectOnce(const Scene& scene, std::vector<DrawQuad>& out, const SceneObject* content = nullptr,
                     bool hiddenLeftOut = false);
    void AddImage(const Image& image, const std::optional<RectInt>& scissor, std::vector<DrawQuad>& out);
    void AddRawImage(const RawImage& image, const std::optional<RectInt>& scissor, std::vector<DrawQuad>& out);
    void AddText(const TextLabel& label, const std::optional<RectInt>& scissor, std::vector<DrawQuad>& out);
    void AddGraphic(const Graphic& graphic, const std::optional<RectInt>& scissor, std::vector<DrawQuad>& out);
    // Visits the graphics under each layer, layer after layer in draw order, leaving out what skip
    // accepts, with each one's clip as a scissor in the pixels of a target sx, sy times area.
    void ForEachLayerGraphic(const Scene& scene, std::span<const SceneObject* const> layers, Rect area, float sx,
                             float sy, const SkipPredicate& skip,
                             const std::function<void(const Graphic&, const std::optional<RectInt>&)>& visit);

    const PixelImage& CornerDisc();

    struct CachedText {
        std::string text;
        TextStyle style;
        Rect box;
        TextLayout layout;
        uint64_t frame = 0;
    };
    GlyphAtlas& atlas;
    // Target pixels per screen pixel in an off-screen pass; text rasterises that much larger.
    float rasterBoost = 1;
    std::unordered_map<uint64_t, CachedText> textCache;
    uint64_t frame = 0;
    Renderer renderer;
    std::vector<DrawQuad> quads;
    std::unique_ptr<PixelImage> cornerDisc;
};

} // namespace studio
