/*
 * Turns the scene's UI graphics into a flat list of quads in drawing order and draws it to the
 * screen or to an off-screen target. Graphics come from the draw list, pass through AddGraphic,
 * and have their glyphs uploaded with the atlas before the quads are drawn. Text layouts are
 * cached by label and stamped with a frame counter, so a pass can drop those it did not use. They
 * point into the atlas, so a change of its generation makes them stale.
 */
#include "engine/ui/CanvasRenderer.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/gfx/PixelImage.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/RenderTarget.h"
#include "engine/gfx/TextEngine.h"
#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiDrawList.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace studio {

namespace {

// Screen pixels of area to pixels of an off-screen target sx, sy times as large.
Matrix4 ToTarget(Rect area, float sx, float sy)
{
    // The translation is the right-hand factor and so applies first: with area.x 100 and sx 2,
    // screen x 150 lands on target x 100.
    return glm::scale(Matrix4(1.0f), Vector3(sx, sy, 1.0f)) * glm::translate(Matrix4(1.0f), Vector3(-area.x, -area.y, 0.0f));
}

std::optional<RectInt> ScissorOf(const std::optional<Rect>& clip)
{
    if (!clip)
        return std::nullopt;
    // Pixels whose centres lie inside the clip.
    const int x0 = static_cast<int>(std::lround(clip->x)), y0 = static_cast<int>(std::lround(clip->y));
    // The far edge is rounded, not the width, so clips that share an edge meet without gap or
    // overlap: x 10.4 with width 5.2 runs from 10 to 16.
    const int x1 = static_cast<int>(std::lround(clip->x + clip->width));
    const int y1 = static_cast<int>(std::lround(clip->y + clip->height));
    return RectInt{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

TextStyle StyleOf(const TextLabel& label, TextEngine& engine)
{
    TextStyle style;
    style.font = engine.FindFont(label.font);
    style.size = label.fontSize;
    const Vector2 anchor = TextAnchorPoint(label.alignment);
    style.horizontal = anchor.x < 0.25f ? HorizontalAlignment::Left
                       : anchor.x > 0.75f ? HorizontalAlignment::Right
                                          : HorizontalAlignment::Center;
    style.vertical = anchor.y > 0.75f ? VerticalAlignment::Top
                     : anchor.y < 0.25f ? VerticalAlignment::Bottom
                                        : VerticalAlignment::Middle;
    style.wrap = label.horizontalOverflow == HorizontalWrap::Wrap ? TextWrap::Wrap : TextWrap::Overflow;
    style.verticalClip =
        label.verticalOverflow == VerticalOverflow::Truncate ? VerticalClip::Truncate : VerticalClip::Overflow;
    style.lineSpacing = label.lineSpacing;
    return style;
}

bool SameStyle(const TextStyle& a, const TextStyle& b)
{
    return a.font == b.font && a.size == b.size && a.horizontal == b.horizontal && a.vertical == b.vertical &&
           a.wrap == b.wrap && a.verticalClip == b.verticalClip && a.lineSpacing == b.lineSpacing &&
           a.rasterScale == b.rasterScale;
}

// A rounded rectangle as nine quads: three solid bands and four disc quarters.
void AddRoundedRect(const Matrix4& world, Rect r, float radius, Color color, const Texture* disc,
                    const std::optional<RectInt>& scissor, std::vector<DrawQuad>& out)
{
    // Capping the radius at half the shorter side keeps the bands from getting negative sizes. A
    // 100 by 20 box asked for radius 30 gets 10, and its side bands, now 0 high, are dropped by
    // the helper below.
    radius = std::clamp(radius, 0.0f, std::min(r.width, r.height) * 0.5f);
    auto quad = [&](Rect rect, const Texture* texture, Rect uv) {
        if (rect.width <= 0 || rect.height <= 0)
            return;
        DrawQuad q;
        q.transform = world;
        q.rect = rect;
        q.texture = texture;
        q.uv = uv;
        q.color = color;
        q.scissor = scissor;
        out.push_back(q);
    };
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    quad({x0 + radius, y0, r.width - 2 * radius, r.height}, nullptr, {0, 0, 1, 1});
    quad({x0, y0 + radius, radius, r.height - 2 * radius}, nullptr, {0, 0, 1, 1});
    quad({x1 - radius, y0 + radius, radius, r.height - 2 * radius}, nullptr, {0, 0, 1, 1});
    quad({x0, y0, radius, radius}, disc, {0, 0, 0.5f, 0.5f});
    quad({x1 - radius, y0, radius, radius}, disc, {0.5f, 0, 0.5f, 0.5f});
    quad({x0, y1 - radius, radius, radius}, disc, {0, 0.5f, 0.5f, 0.5f});
    quad({x1 - radius, y1 - radius, radius, radius}, disc, {0.5f, 0.5f, 0.5f, 0.5f});
}

// An image that hides everything drawn before it: opaque, untinted by any transparency, and
// filling the screen (axis-aligned, unclipped or clipped to no less than the screen).
bool HidesScreen(const Graphic& graphic, const std::optional<Rect>& clip, Vector2 screen)
{
    // Doubtful cases answer false, which costs only extra drawing; a wrong true would drop
    // graphics that should show. An Image without a picture still counts, as it is drawn in its
    // plain colour.
    const auto* image = dynamic_cast<const Image*>(&graphic);
    if (!image || image->color.a < 1 || (image->picture && !(image->picture->opaque && image->picture->image)))
        return false;
    const auto covers = [&](float x0, float y0, float x1, float y1) {
        return x0 <= 0 && y0 <= 0 && x1 >= screen.x && y1 >= screen.y;
    };
    if (clip && !covers(clip->x, clip->y, clip->x + clip->width, clip->y + clip->height))
        return false;
    const Matrix4 m = image->Rect().WorldMatrix();
    // Matrices are indexed by column, so these two terms are rotation and shear, and m[3] is the
    // translation. Turned or mirrored images are refused because the corner sums below need
    // positive, axis-aligned scales.
    if (m[0][1] != 0 || m[1][0] != 0 || m[0][0] <= 0 || m[1][1] <= 0)
        return false;
    const Rect r = image->DrawnRect();
    return covers(m[0][0] * r.x + m[3][0], m[1][1] * r.y + m[3][1], m[0][0] * (r.x + r.width) + m[3][0],
        m[1][1] * (r.y + r.height) + m[3][1]);
}

// The render hook owns the token and installedOn only watches it: while the hook lives, a second
// Install does nothing, and once the hook is destroyed the pointer expires and installing works
// again.
struct InstallToken {};
std::weak_ptr<InstallToken> installedOn;

} // namespace

void CanvasRenderer::Install(Engine& engine, Color clearColor)
{
    if (!installedOn.expired())
        return;
    auto token = std::make_shared<InstallToken>();
    installedOn = token;
    auto canvasRenderer = std::make_shared<CanvasRenderer>();
    Scene* scene = &engine.GetScene();
    engine.AddHook(FramePhase::Render, [token, canvasRenderer, scene, clearColor] {
        const double now = Time::time();
        // Without holds the screen is drawn every frame. With holds it is still redrawn when
        // kHeldScreenSeconds have passed, unless there are busy holds as well. A negative
        // lastScreenDraw means nothing is drawn yet, and a clock that went back also counts as
        // due. The 1e-6 absorbs rounding, so a frame that falls right on the interval is not put
        // off.
        drewScreen = holds <= 0
            || (busyHolds <= 0
                && (lastScreenDraw < 0 || now < lastScreenDraw || now - lastScreenDraw >= kHeldScreenSeconds - 1e-6));
        if (!drewScreen)
            return;
        lastScreenDraw = now;
        canvasRenderer->Render(*scene, nullptr, clearColor);
    });
    if (TextEngine::Current()) {
        TextLabel::SetMeasurer([](const TextLabel& label, float maxWidth) -> Vector2 {
            TextEngine* text = TextEngine::Current();
            if (!text)
                return {0, 0};
            return MeasureText(label.text, StyleOf(label, *text), maxWidth, *text);
        });
    }
}

double CanvasRenderer::SecondsSinceScreenDrawn()
{
    return lastScreenDraw < 0 ? 0 : std::max(0.0, Time::time() - lastScreenDraw);
}

const PixelImage& CanvasRenderer::CornerDisc()
{
    if (!cornerDisc) {
        // A white disc filling its square, alpha-antialiased: its quarters round a background's corners.
        constexpr int n = 64;
        cornerDisc = std::make_unique<PixelImage>(n, n);
        const float c = n * 0.5f;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Distances run from pixel centres, and the half pixel added below makes coverage
                // fall from 1 to 0 across the rim: with c 32, d 31.5 gives 1, d 32 gives 0.5 and d
                // 32.5 gives 0.
                const float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
                const float a = std::clamp(c - d + 0.5f, 0.0f, 1.0f);
                cornerDisc->SetPixel(x, y, {255, 255, 255, static_cast<uint8_t>(std::lround(a * 255))});
            }
    }
    return *cornerDisc;
}

void CanvasRenderer::Collect(const Scene& scene, std::vector<DrawQuad>& out, bool hiddenLeftOut)
{
    ++frame;
    // The caller's list may already hold quads, so a second collection cuts back to this length
    // and not to empty.
    const size_t first = out.size();
    const uint32_t generation = atlas.Generation();
    CollectOnce(scene, out, nullptr, hiddenLeftOut);
    if (atlas.Generation() != generation) {
        // The atlas filled up and started over part-way: earlier labels point at cleared space.
        out.resize(first);
        CollectOnce(scene, out, nullptr, hiddenLeftOut);
    }
    // Labels not drawn this frame give their layouts up.
    std::erase_if(textCache, [this](const auto& entry) { return entry.second.frame != frame; });
}

// Walks the draw list once, of the whole scene or of content alone. The frame counter and the
// atlas generation are the caller's business: Collect and CaptureContent raise the one and compare
// the other around this call.
void CanvasRenderer::CollectOnce(const Scene& scene, std::vector<DrawQuad>& out, const SceneObject* content,
                                 bool hiddenLeftOut)
{
    const std::vector<CanvasDraw> canvases = content ? CollectContentDrawList(scene, *content) : CollectDrawList(scene);
    // Where drawing starts: at the front-most graphic that hides all before it, if asked.
    size_t startCanvas = 0, startGraphic = 0;
    if (hiddenLeftOut) {
        const Vector2 screen = Screen::Size();
        bool found = false;
        // Testing before lowering lets an unsigned index count down to 0. The search runs from the
        // front, so the first hit leaves out the most; break ends only the inner loop, and found
        // ends the outer one.
        for (size_t c = canvases.size(); c-- > 0 && !found;)
            for (size_t g = canvases[c].graphics.size(); g-- > 0;)
                if (HidesScreen(*canvases[c].graphics[g].graphic, canvases[c].graphics[g].clip, screen)) {
                    startCanvas = c;
                    startGraphic = g;
                    found = true;
                    break;
                }
    }
    for (size_t c = startCanvas; c < canvases.size(); ++c) {
        const CanvasDraw& canvas = canvases[c];
        for (size_t g = c == startCanvas ? startGraphic : 0; g < canvas.graphics.size(); ++g) {
            const GraphicDraw& draw = canvas.graphics[g];
            const std::optional<RectInt> scissor = ScissorOf(draw.clip);
            if (scissor && scissor->IsEmpty())
                continue;
            AddGraphic(*draw.graphic, scissor, out);
        }
    }
}

void CanvasRenderer::AddGraphic(const Graphic& graphic, const std::optional<RectInt>& scissor, std::vector<DrawQuad>& out)
{
    if (auto* image = dynamic_cast<const Image*>(&graphic))
        AddImage(*image, scissor, out);
    else if (auto* raw = dynamic_cast<const RawImage*>(&graphic))
        AddRawImage(*raw, scissor, out);
    else if (auto* label = dynamic_cast<const TextLabel*>(&graphic))
        AddText(*label, scissor, out);
}

// Visits graphics layer by layer, in the order of the span, and in drawing order within a layer;
// those under no layer are passed over. The scissor handed to visit is already in target pixels,
// while quads made from the graphic are still in screen pixels and need the caller's transform.
void CanvasRenderer::ForEachLayerGraphic(const Scene& scene, std::span<const SceneObject* const> layers, Rect area,
                                         float sx, float sy, const SkipPredicate& skip,
                                         const std::function<void(const Graphic&, const std::optional<RectInt>&)>& visit)
{
    // Walks from the graphic towards the root, so the nearest listed ancestor wins when layers are
    // nested. skip is asked before the layers at each step, so it can leave out a layer itself,
    // but objects above the matched layer are not asked.
    const auto layerOf = [&](const SceneObject* object) -> int {
        for (const SceneObject* o = object; o; o = o->Parent()) {
            if (skip && skip(*o))
                return -1;
            for (size_t i = 0; i < layers.size(); ++i)
                if (layers[i] == o)
                    return static_cast<int>(i);
        }
        return -1;
    };
    std::vector<std::vector<const GraphicDraw*>> byLayer(layers.size());
    const std::vector<CanvasDraw> canvases = CollectDrawList(scene);
    for (const CanvasDraw& canvas : canvases)
        for (const GraphicDraw& draw : canvas.graphics)
            if (const int layer = layerOf(&draw.graphic->Object()); layer >= 0)
                byLayer[static_cast<size_t>(layer)].push_back(&draw);
    for (const auto& graphics : byLayer) {
        for (const GraphicDraw* draw : graphics) {
            // The clip is moved and scaled before ScissorOf rounds it: with area.x 100 and sx 2, a
            // left edge at 110.4 becomes 20.8 and then 21, where rounding first would give 20.
            std::optional<Rect> clip;
            if (draw->clip)
                clip = Rect{(draw->clip->x - area.x) * sx, (draw->clip->y - area.y) * sy, draw->clip->width * sx,
                            draw->clip->height * sy};
            const std::optional<RectInt> scissor = ScissorOf(clip);
            if (scissor && scissor->IsEmpty())
                continue;
            visit(*draw->graphic, scissor);
        }
    }
}

// A null target means the screen. Only there are graphics behind a full-screen opaque image left
// out, because HidesScreen compares with the screen's size.
void CanvasRenderer::Render(const Scene& scene, RenderTarget* target, std::optional<Color> clear)
{
    renderer.Begin(target, clear);
    quads.clear();
    Collect(scene, quads, target == nullptr);
    // Glyphs packed while collecting go up before anything samples them.
    atlas.Upload();
    for (const DrawQuad& q : quads)
        renderer.Add(q);
    renderer.Flush();
}

void CanvasRenderer::RenderLayers(const Scene& scene, std::span<const SceneObject* const> layers, Rect area,
                                  RenderTarget& target, Color clear, const SkipPredicate& skip)
{
    // The negated comparisons refuse a NaN size too, before it reaches the divisions.
    if (!(area.width > 0) || !(area.height > 0))
        return;
    const float sx = static_cast<float>(target.Width()) / area.width;
    const float sy = static_cast<float>(target.Height()) / area.height;
    const Matrix4 toTarget = ToTarget(area, sx, sy);

    ++frame;
    // AddText multiplies the label's scale by this, so text is rasterised for its size in the
    // target: sx 2 and sy 3 give 3. It goes back to 1 afterwards, as Collect expects.
    rasterBoost = std::max(sx, sy);
    renderer.Begin(&target, clear);
    renderer.Flush();
    std::vector<DrawQuad> one;
    ForEachLayerGraphic(scene, layers, area, sx, sy, skip, [&](const Graphic& graphic, const std::optional<RectInt>& scissor) {
        one.clear();
        AddGraphic(graphic, scissor, one);
        if (one.empty())
            return;
        // Each graphic is uploaded and flushed before the next one is laid out, so an atlas that
        // starts over later cannot spoil glyphs already drawn. Collecting everything first would
        // need the generation check that Collect has.
        atlas.Upload();
        renderer.Begin(&target);
        for (DrawQuad& q : one) {
            q.transform = toTarget * q.transform;
            renderer.Add(q);
        }
        renderer.Flush();
    });
    rasterBoost = 1;
    std::erase_if(textCache, [this](const auto& entry) { return entry.second.frame != frame; });
}

// Collects the layers into a pass that can be drawn later without the scene. Its text quads point
// at this renderer's atlas, so the renderer must outlive the pass and the atlas must keep its
// glyphs until then.
CanvasRenderer::OffscreenPass CanvasRenderer::CollectLayers(const Scene& scene, std::span<const SceneObject* const> layers,
                                                            Rect area, int targetWidth, int targetHeight,
                                                            const SkipPredicate& skip)
{
    OffscreenPass pass;
    if (!(area.width > 0) || !(area.height > 0) || targetWidth <= 0 || targetHeight <= 0)
        return pass;
    const float sx = static_cast<float>(targetWidth) / area.width;
    const float sy = static_cast<float>(targetHeight) / area.height;
    const Matrix4 toTarget = ToTarget(area, sx, sy);

    ++frame;
    rasterBoost = std::max(sx, sy);
    const uint32_t generation = atlas.Generation();
    ForEachLayerGraphic(scene, layers, area, sx, sy, skip, [&](const Graphic& graphic, const std::optional<RectInt>& scissor) {
        const size_t first = pass.quads.size();
        AddGraphic(graphic, scissor, pass.quads);
        if (auto* image = dynamic_cast<const Image*>(&graphic); image && image->picture) {
            // Quads hold bare pointers; these shared ones keep a picture, texture or material
            // alive if its element lets go of it before the pass is drawn.
            pass.keepAlive.push_back(image->picture);
        } else if (auto* raw = dynamic_cast<const RawImage*>(&graphic)) {
            if (raw->texture)
                pass.keepAlive.push_back(raw->texture);
            if (raw->material)
                pass.keepAlive.push_back(raw->material);
        }
        for (size_t i = first; i < pass.quads.size(); ++i)
            pass.quads[i].transform = toTarget * pass.quads[i].transform;
    });
    rasterBoost = 1;
    std::erase_if(textCache, [this](const auto& entry) { return entry.second.frame != frame; });
    // A changed generation means that earlier quads may point at cleared glyphs. Nothing is
    // collected again here; the caller has to look at complete.
    pass.complete = atlas.Generation() == generation;
    atlas.Upload();
    return pass;
}

void CanvasRenderer::DrawBand(const OffscreenPass& pass, RenderTarget& target, RectInt band)
{
    // Whole pixels moved: every fragment keeps its place relative to the quads.
    const Matrix4 shift = glm::translate(Matrix4(1.0f), Vector3(static_cast<float>(-band.x), static_cast<float>(-band.y), 0.0f));
    std::vector<DrawQuad> clipped;
    clipped.reserve(pass.quads.size());
    for (const DrawQuad& q : pass.quads) {
        DrawQuad c = q;
        // A quad without a scissor gets the whole band. The overlap is in the pass's pixels until
        // the band's origin is taken off: a scissor over y 100 to 180 and a band over 150 to 200
        // give 150 to 180, then 0 to 30.
        const RectInt clip = RectInt::Intersect(q.scissor ? *q.scissor : band, band);
        if (clip.IsEmpty())
            continue;
        c.scissor = RectInt { clip.x - band.x, clip.y - band.y, clip.width, clip.height };
        c.transform = shift * q.transform;
        clipped.push_back(c);
    }
    Renderer::Draw(clipped, &target);
}

void CanvasRenderer::DrawScaled(const OffscreenPass& pass, RenderTarget& target, float sx, float sy)
{
    const Matrix4 scale = glm::scale(Matrix4(1.0f), Vector3(sx, sy, 1.0f));
    const RectInt whole { 0, 0, target.Width(), target.Height() };
    std::vector<DrawQuad> scaled;
    scaled.reserve(pass.quads.size());
    for (const DrawQuad& q : pass.quads) {
        DrawQuad c = q;
        c.transform = scale * q.transform;
        if (q.scissor) {
            // The pixels the scaled clip covers, whole pixels outwards.
            const int x0 = static_cast<int>(std::floor(q.scissor->x * sx));
            const int y0 = static_cast<int>(std::floor(q.scissor->y * sy));
            const int x1 = static_cast<int>(std::ceil((q.scissor->x + q.scissor->width) * sx));
            const int y1 = static_cast<int>(std::ceil((q.scissor->y + q.scissor->height) * sy));
            c.scissor = RectInt::Intersect({ x0, y0, x1 - x0, y1 - y0 }, whole);
            if (c.scissor->IsEmpty())
                continue;
        }
        scaled.push_back(c);
    }
    Renderer::Draw(scaled, &target);
}

// Paints one object's content on black at full screen size and copies rect out of it. The image
// has rect's size in every case; without a device or a screen it is returned as constructed.
std::unique_ptr<PixelImage> CanvasRenderer::CaptureContent(
    const Scene& scene, const SceneObject& content, RectInt rect, PixelFormat format)
{
    auto image = std::make_unique<PixelImage>(rect.width, rect.height, format);
    const int w = Graphics::ScreenWidth(), h = Graphics::ScreenHeight();
    if (!GraphicsDevice::Current() || w <= 0 || h <= 0 || rect.IsEmpty())
        return image;
    CanvasRenderer painter;
    std::vector<DrawQuad> list;
    ++painter.frame;
    const uint32_t generation = painter.atlas.Generation();
    painter.CollectOnce(scene, list, &content);
    if (painter.atlas.Generation() != generation) {
        list.clear();
        painter.CollectOnce(scene, list, &content);
    }
    painter.atlas.Upload();
    // The same size as the screen, so every quad lands on the pixel it covers there.
    RenderTarget target(w, h, PixelFormat::RGBA32);
    painter.renderer.Begin(&target, Color::Black());
    for (const DrawQuad& q : list)
        painter.renderer.Add(q);
    painter.renderer.Flush();
    // The capture target is a local made active just for the read, so the earlier one has to be
    // put back before this returns.
    RenderTarget* previous = RenderTarget::Active();
    RenderTarget::SetActive(&target);
    // Only the part of rect on the screen is read, and the offsets place it in the image: rect.x
    // -10 gives onScreen.x 0 and offset 10, leaving ten columns on the left unread.
    const RectInt onScreen = RectInt::Intersect(rect, {0, 0, w, h});
    if (!onScreen.IsEmpty())
        image->ReadPixels(onScreen, onScreen.x - rect.x, onScreen.y - rect.y);
    RenderTarget::SetActive(previous);
    return image;
}

void CanvasRenderer::AddImage(const Image& image, const std::optional<RectInt>& scissor, std::vector<DrawQuad>& out)
{
    DrawQuad q;
    q.transform = image.Rect().WorldMatrix();
    q.rect = image.DrawnRect();
    q.color = image.color;
    q.scissor = scissor;
    // Without a picture the quad stays untextured. A picture of no size adds no quad, which also
    // keeps the divisions below away from zero.
    if (image.picture && image.picture->image) {
        const PixelImage& picture = *image.picture->image;
        if (picture.Width() == 0 || picture.Height() == 0)
            return;
        const Rect& region = image.picture->region;
        const float w = static_cast<float>(picture.Width()), h = static_cast<float>(picture.Height());
        q.texture = &picture;
        q.uv = {region.x / w, region.y / h, region.width / w, region.height / h};
    }
    out.push_back(q);
}

void CanvasRenderer::AddRawImage(const RawImage& image, const std::optional<RectInt>& scissor,
                                 std::vector<DrawQuad>& out)
{
    DrawQuad q;
    q.transform = image.Rect().WorldMatrix();
    q.rect = image.Rect().LocalRect();
    q.texture = image.texture.get();
    q.uv = image.uvRect;
    q.color = image.color;
    q.material = image.material.get();
    q.scissor = scissor;
    out.push_back(q);
}

void CanvasRenderer::AddText(const TextLabel& label, const std::optional<RectInt>& scissor, std::vector<DrawQuad>& out)
{
    TextEngine* engine = TextEngine::Current();
    // A fully transparent text colour leaves out the whole label, with its background, shadow and
    // outline.
    if (!engine || label.text.empty() || label.color.a <= 0)
        return;
    TextStyle style = StyleOf(label, *engine);
    if (style.font == kNoFont)
        return;
    // Rasterise at the size the label has on screen.
    style.rasterScale = std::max(std::abs(label.Rect().LossyScale().x) * rasterBoost, 0.01f);
    const Rect box = label.Rect().LocalRect();

    const HandleId id = label.Handle();
    // The slot fills the upper half and the generation the lower: slot 3, generation 2 gives
    // 0x300000002, so a reused slot with a new generation gets its own entry.
    const uint64_t key = (static_cast<uint64_t>(id.slot) << 32) | id.generation;
    CachedText& cached = textCache[key];
    // A frame of 0 marks an entry just made by the lookup. Position is not compared, because the
    // layout is in the label's own space and the world matrix is applied afresh below. A change of
    // scale alters rasterScale and so lays the text out again, as does an atlas that started over.
    if (cached.frame == 0 || cached.text != label.text || !SameStyle(cached.style, style) || cached.box != box ||
        cached.layout.atlasGeneration != atlas.Generation()) {
        cached.text = label.text;
        cached.style = style;
        cached.box = box;
        cached.layout = LayOutText(label.text, style, box, *engine, atlas);
    }
    // Reused layouts are stamped too, or the clean-up after the pass would drop them while they
    // are still shown.
    cached.frame = frame;

    const Matrix4 world = label.Rect().WorldMatrix();
    const TextEffects& fx = label.effects;
    // Background, shadow, outline and letters are added in that order, because later quads lie on
    // top. The background follows the bounds of the laid-out text, not the label's rectangle.
    if (fx.backgroundColor.a > 0 && cached.layout.lineCount > 0) {
        const Rect& b = cached.layout.bounds;
        const float pad = std::max(fx.backgroundPadding, 0.0f);
        AddRoundedRect(world, {b.x - pad, b.y - pad, b.width + 2 * pad, b.height + 2 * pad}, fx.backgroundRadius,
            fx.backgroundColor, &CornerDisc(), scissor, out);
    }
    auto glyphs = [&](Vector2 offset, Color color) {
        for (const LaidOutGlyph& g : cached.layout.glyphs) {
            DrawQuad q;
            q.texture = &atlas.Image();
            q.transform = world;
            q.rect = {g.rect.x + offset.x, g.rect.y + offset.y, g.rect.width, g.rect.height};
            q.uv = g.uv;
            q.color = color;
            q.scissor = scissor;
            out.push_back(q);
        }
    };
    // Copies of the glyphs on rings around an offset: their union is a band of that radius.
    // The inner ring fills what the outer one leaves between thin strokes and the band.
    auto ring = [&](Vector2 centre, float radius, Color color) {
        constexpr int kOuter = 16, kInner = 8;
        constexpr float kTwoPi = 6.2831853f;
        for (int i = 0; i < kOuter; ++i) {
            const float a = static_cast<float>(i) * kTwoPi / kOuter;
            glyphs(centre + radius * Vector2(std::cos(a), std::sin(a)), color);
        }
        for (int i = 0; i < kInner; ++i) {
            // The half step starts the inner ring at 22.5 degrees, at half the radius. Both rings
            // together add 24 copies, so an outline on 100 glyphs costs 2400 quads besides the
            // letters.
            const float a = (static_cast<float>(i) + 0.5f) * kTwoPi / kInner;
            glyphs(centre + 0.5f * radius * Vector2(std::cos(a), std::sin(a)), color);
        }
    };
    if (fx.shadowColor.a > 0) {
        if (fx.shadowBlur > 0) {
            // A soft edge: faint copies around the offset, then the core.
            Color faint = fx.shadowColor;
            // Twelve faint copies blended over each other build up to the shadow's own alpha: for
            // 0.5, each gets about 0.056. A shadow alpha of 1 gives copies of alpha 1, and so a
            // hard edge.
            faint.a = 1.0f - std::pow(1.0f - fx.shadowColor.a, 1.0f / 12.0f);
            ring(fx.shadowOffset, fx.shadowBlur, faint);
        }
        glyphs(fx.shadowOffset, fx.shadowColor);
    }
    if (fx.outlineColor.a > 0 && fx.outlineWidth > 0)
        ring({0, 0}, fx.outlineWidth, fx.outlineColor);
    glyphs({0, 0}, label.color);
}

} // namespace studio
