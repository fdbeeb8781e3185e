// The eraser: a round, hard-edged brush that rubs texels of the user image out to transparent
// black, on a working copy of the user image, with undo, redo and reset.
//
// The working copy's size follows the "edit_resolution" setting. Best (the default): the photo's
// own pixels, within a budget (WorkingCopySize); the copy then carries a mip chain so the
// screen shows it smoothly, and the brush keeps the size on the screen that it has at Screen.
// Screen: the element's displayed size over scaleFactor, as the eraser always sized it.
//
// The working copy is kept on the CPU (scaledTextureCopy, straight alpha) and is the source of
// truth; the element shows it directly. A stamp clears its disc in the CPU pixels, touching only
// the disc's bounding box, and uploads only that box. The GPU texels then equal, texel for texel,
// those of a full round trip through a render target (read back, clear, upload, blit): a read-back
// un-premultiplies exactly what an upload premultiplies, and the CPU copy itself comes from such a
// read-back, so it holds exactly what the round trip would read. A render target is used only to
// resample the element's picture when a working copy is made.
//
// The history behaves as stacks of full captures of the working image (undo and redo entry counts
// included) but keeps only what each stroke changed; see EraseHistory.
#pragma once

#include "Scripts/CorvaneUtilityClasses/UiRectRef.h"
#include "Scripts/OutputResolution.h"
#include "engine/core/Component.h"
#include "engine/gfx/PixelImage.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace studio {

class RawImage;
class Slider;
class TextLabel;
class ToolCursor;
class TouchZoom;

// What a stroke does: rub the photo out, or paint it back from its unerased texels.
enum class BrushMode { Erase, Restore };

// The texels of a w x h image a stamp at texel (x, y) with diameter d clears: (x + i, y + j) with
// sqrt(i^2 + j^2) <= d / 2 in single precision, inside the image. A stamp at (0, 0) clears nothing.
struct BrushStamp {
    int x = 0;
    int y = 0;
    int diameter = 0;

    int Radius() const { return diameter / 2; }
    // The disc's bounding box clipped to the image; empty when the stamp clears nothing.
    RectInt Bounds(int width, int height) const;
    // Clears the disc in an RGBA32 picture's CPU pixels, touching only the bounding box, which it
    // returns. The GPU copy is not updated.
    RectInt Clear(PixelImage& image) const;
    // Whether the disc includes offset (i, j) from its centre.
    static bool Covers(int i, int j, int radius);
    // Calls span(row, x0, x1) for each row of `box` (the disc's bounds) with the texels x0..x1
    // the disc covers there, as the per-texel test gives them.
    template <typename Span>
    void ForEachSpan(RectInt box, Span&& span) const
    {
        const int r = Radius();
        const int64_t r2 = static_cast<int64_t>(r) * r;
        for (int row = box.y; row < box.y + box.height; ++row) {
            const int j = row - y;
            if (!Covers(0, j, r))
                continue;
            // The widest offset on this row: start from the exact circle and settle on the
            // single-precision test.
            int half = static_cast<int>(std::sqrt(static_cast<double>(r2 - static_cast<int64_t>(j) * j)));
            while (Covers(half + 1, j, r))
                ++half;
            while (half > 0 && !Covers(half, j, r))
                --half;
            const int x0 = std::max(x - half, box.x);
            const int x1 = std::min(x + half, box.x + box.width - 1);
            if (x1 >= x0)
                span(row, x0, x1);
        }
    }

    // How much of a texel at offset (i, j) a brush of this radius and hardness (0..1) takes:
    // hardness 1 is the hard disc above (1 inside, 0 outside); below 1 the edge fades from 1 to 0
    // over the outer (1 - hardness) of the radius, a smooth ramp that antialiases the rim.
    static float Coverage(int i, int j, int radius, float hardness);
    // Paints the stamp into an RGBA32 picture's CPU pixels (straight alpha), touching only the
    // bounding box, which it returns. Erase takes alpha away by the coverage; Restore blends
    // toward `original` (the same size as the picture) by the coverage. At hardness 1, Erase is
    // exactly Clear and Restore copies the original's texels inside the same disc.
    RectInt Paint(PixelImage& image, BrushMode mode, float hardness, const PixelImage* original) const;
};

// Where a brush of a given diameter stamps along one step of a stroke, so a finger that moves
// far between two frames still leaves an unbroken line rather than separate discs. Centres are
// spaced at most a quarter of the radius apart (one texel at least), `from` excluded (it was
// stamped by the step before) and `to` included. Only the part of the step whose discs can reach
// a width x height image is walked, so the count is bounded by the image, not by the step.
struct BrushPath {
    static constexpr float kSpacingOfRadius = 0.25f;

    // Calls stamp(x, y) for each centre in order, in texels (truncated toward zero).
    template <typename StampAt>
    static void ForEachStamp(Vector2 from, Vector2 to, int diameter, int width, int height, StampAt&& stamp)
    {
        // Double precision, so a wild step far outside the image still lands its centres exactly.
        double t0 = 0, t1 = 1;
        const int r = diameter / 2;
        if (!ClipToReach(from, to, r, width, height, t0, t1))
            return;
        const double dx = static_cast<double>(to.x) - from.x, dy = static_cast<double>(to.y) - from.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        const double spacing = std::max(1.0, static_cast<double>(kSpacingOfRadius) * r);
        // Centres at from + k * spacing along the step, k >= 1, inside [t0, t1], then `to`.
        const double first = std::floor(t0 * length / spacing) + 1;
        const double last = std::ceil(t1 * length / spacing) - 1;
        for (double k = std::max(first, 1.0); k <= last; ++k) {
            const double t = k * spacing / length;
            stamp(static_cast<int>(from.x + dx * t), static_cast<int>(from.y + dy * t));
        }
        if (t1 >= 1)
            stamp(static_cast<int>(to.x), static_cast<int>(to.y));
    }

private:
    // The parameter range [t0, t1] of the step within a radius (plus a texel) of the image.
    static bool ClipToReach(Vector2 from, Vector2 to, int radius, int width, int height, double& t0, double& t1);
};

// The 16 x 16 tiles of an RGBA32 image where two states of it may differ, holding the pixels of
// the state that is not on the image: swapping them with the image's moves it to the other state.
class TileDelta {
public:
    static constexpr int kTile = 16;

    TileDelta() = default;
    TileDelta(int width, int height);
    // Keeps the tile's pixels as they are now (once per tile; later calls keep the first).
    void Record(const PixelImage& image, uint32_t tile);
    // Records every tile `box` touches.
    void RecordBox(const PixelImage& image, RectInt box);
    // Swaps the kept tiles with the image's; returns the box of texels that may have changed.
    RectInt Swap(PixelImage& image);
    bool Empty() const { return slots.empty(); }
    size_t TileCount() const { return slots.size(); }
    void Compact() { pixels.shrink_to_fit(); }
    size_t Bytes() const;
    // The tiles where two images of one size differ, holding `before`'s pixels.
    static TileDelta Between(const PixelImage& before, const PixelImage& after);

private:
    RectInt TileRect(uint32_t tile) const;

    int width = 0;
    int height = 0;
    int tilesAcross = 0;
    std::unordered_map<uint32_t, uint32_t> slots; // tile id -> slot
    std::vector<uint8_t> pixels;                  // kTile * kTile * 4 bytes a slot
};

// Undo history over an RGBA32 working image, equivalent to stacks of full captures.
//
// The full-capture stacks, read bottom of undo .. current .. bottom of redo, form one list of
// states with a cursor at the current one: Undo and Redo only move the cursor, and a stroke start
// drops everything right of the cursor and appends a copy of the current state. So the history is
// kept as the current image plus, for each pair of neighbouring states, the tiles where they may
// differ (a TileDelta); moving the cursor across a pair swaps those tiles with the image's. Before
// texels change, BeforeChange records the pre-change tiles in the pairs next to the cursor, so a
// stroke costs the tiles it touched.
class EraseHistory {
public:
    static constexpr int kTile = TileDelta::kTile;
    // The history's budget: at a new stroke the oldest steps are let go while it holds more.
    // 256 MiB keeps about seventy broad strokes over a 12 MP photo (bench/eraser).
    static constexpr size_t kBudgetBytes = size_t(256) << 20;

    // One entry holding the image as it is: undo 1, redo 0.
    void Initialize(int width, int height);
    // The current state becomes an undo entry; redo entries are dropped.
    void SaveCurrentState();
    // Call before the texels of `box` in `image` change.
    void BeforeChange(const PixelImage& image, RectInt box);
    // Restores the previous (next) state into image; false with an empty stack. `changed` is the
    // box of texels that may have changed (empty when none could).
    bool Undo(PixelImage& image, RectInt& changed);
    bool Redo(PixelImage& image, RectInt& changed);
    // Frees spare capacity (at the end of a stroke).
    void Compact();
    // The changes from the first state to the current one, oldest first, without the empty ones;
    // the history starts again from the current image (undo 1, redo 0).
    std::vector<TileDelta> TakeChanges();
    // The same changes, lent: the history keeps its entries (empty in their place) and its redo
    // side, so ReturnChanges can put the very same history back. Any Initialize ends the loan.
    std::vector<TileDelta> LendChanges();
    // Puts lent changes back where they came from; false (and nothing changes) unless they are
    // exactly the ones lent.
    bool ReturnChanges(std::vector<TileDelta> changes);
    bool HasLent() const { return lending; }

    size_t UndoCount() const { return cursor; }
    size_t RedoCount() const { return pairs.size() - cursor; }
    // Bytes held: tile pixels and their index.
    size_t Bytes() const;
    void SetBudget(size_t bytes) { budgetBytes = bytes; }

private:
    int width = 0;
    int height = 0;
    // pairs[i] sits between state i and state i + 1; the current state is `cursor`.
    std::vector<TileDelta> pairs;
    size_t cursor = 0;
    size_t budgetBytes = kBudgetBytes;
    // While lending: the indices in `pairs` the lent changes came from.
    bool lending = false;
    std::vector<size_t> lentFrom;
};

// The working copy's budget at Best: 16 MP (4096 x 4096), which holds a 12 MP phone photo at its
// own resolution. At 4 bytes a texel that is 64 MiB on the CPU and as much again on the GPU (plus
// a third for the mip chain); the history holds only changed 16 x 16 tiles on top.
inline constexpr int64_t kEditBudgetPixels = int64_t(1) << 24;

struct WorkingSize {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const WorkingSize&, const WorkingSize&) = default;
};

// The working copy's size in texels. Screen: elementSize / scaleFactor, truncated. Best: the
// source picture's size, made smaller (aspect kept) until it fits maxSide on each side and
// maxPixels in all, but never below Screen's size, so a small photo is not edited coarser than
// before. A zero side means no working copy can be made.
WorkingSize WorkingCopySize(OutputResolution mode, Vector2 elementSize, int scaleFactor, int sourceWidth,
                            int sourceHeight, int maxSide, int64_t maxPixels = kEditBudgetPixels);

class EraserTool : public Component {
public:
    // Settings, set in the scene.
    Ref<RawImage> imageToErase;
    float brushSize = 50;
    int scaleFactor = 2;
    Ref<Slider> sizeSlider;
    Ref<TextLabel> sizeText;
    Ref<ToolCursor> eraserCursor;
    UiRectRef mainSection;
    // Zoom (Beta): whether activating the eraser also switches the magnifier on.
    bool useZoom = false;
    Ref<TouchZoom> zoomBox;
    // Presses that start inside one of these never start a stroke (controls over the photo).
    std::vector<UiRectRef> blockedAreas;
    // Presses must also land inside this (the area the composition is shown in), when set.
    UiRectRef viewport;

    // The brush: erase or restore, and its edge's hardness in [0, 1] (1: the exact hard disc).
    BrushMode brushMode = BrushMode::Erase;
    float hardness = 1;
    void SetBrushMode(BrushMode mode) { brushMode = mode; }
    void SetHardness(float value);

    // A fresh working copy from what imageToErase shows now, and a new history.
    void InitializeTexture();
    // Keeps the current look as the only history entry (re-sized if the element changed).
    void Reset();
    // Brings back the photo as it was placed (every erased texel again), as one undoable step.
    void RestorePlaced();
    void Activate();
    void Deactivate();
    bool IsActive() const { return isActive; }
    void SetBrushSize(float newSize);
    void Undo();
    void Redo();
    void SaveCurrentState();
    // A copy of the working image; the caller owns it.
    std::unique_ptr<PixelImage> CaptureTexture() const;
    // Replaces the working image's pixels with a picture of its size.
    void RestoreTexture(const PixelImage& image);
    // One brush stamp at texel (x, y) with the given diameter in texels, in the brush's mode and
    // hardness.
    void EraseAt(int x, int y, int brushDiameter);
    // The stamps of one step of a stroke (see BrushPath), uploaded as one region.
    void EraseAlong(Vector2 from, Vector2 to, int brushDiameter);

    // With an editor history: what the strokes since the eraser opened changed becomes one step a
    // stroke there, and the eraser's own history starts again from the current look. Called
    // before any other edit while the eraser is open.
    void FlushStrokes();
    // Shows this picture as the working image, with a fresh history (a photo step undone, a
    // draft restored). `original` (the photo as placed), when given, is what Restore paints back,
    // at the working image's size; without it the picture itself is.
    void AdoptWorkingImage(std::shared_ptr<PixelImage> image, std::shared_ptr<const Texture> original = nullptr);

    // The working image (null before the first initialisation).
    const std::shared_ptr<PixelImage>& WorkingImage() const { return scaledTextureCopy; }
    // The working copy as first made from the placed photo, before any stroke: what Restore
    // paints back (CPU only).
    const PixelImage* OriginalTexels() const;
    // The picture the working copy was drawn from at that picture's own size, while nothing has
    // changed the copy since (it has no CPU pixels yet, and every change starts by fetching
    // them): its texels are then exactly that picture's. Null otherwise.
    std::shared_ptr<const Texture> UneditedCopyOf() const
    {
        return scaledTextureCopy && !scaledTextureCopy->HasCpuPixels() ? uneditedFrom.lock() : nullptr;
    }
    size_t UndoCount() const { return history.UndoCount(); }
    size_t RedoCount() const { return history.RedoCount(); }
    size_t HistoryBytes() const { return history.Bytes(); }
    std::optional<Vector2> LastErasePosition() const { return lastErasePosition; }
    // The resolution the current working copy was made at.
    OutputResolution EditResolution() const { return editResolution; }
    // The stamp's diameter in working texels for the brush size at the element's accumulated
    // scale s: brushSize / s at Screen; at Best scaled by the copy's texels per Screen texel,
    // so the disc covers the same part of the screen.
    int BrushDiameter(float s) const;
    // The brush ring's size in its own units: exactly the disc one stamp clears now, as the
    // screen shows it (its 2r + 1 texels across at the element's drawn scale). Empty before a
    // working copy exists.
    std::optional<float> CursorSizeForStamp() const;

protected:
    void Awake() override;
    void Update() override;

private:
    void PaintStamp(PixelImage& working, const BrushStamp& stamp);

    // The ring follows the stamp's disc: the canvas scale and the photo's pinch change it.
    void FitCursorToStamp();
    // Diameter in texels of the stamp at the current brush size and element scale.
    int StampDiameter() const;
    std::shared_ptr<PixelImage> scaledTextureCopy;
    // Made from originalSource the first time they are needed: an undo or redo of a photo step
    // hands the placed photo over, and copying 12 MP then would hold up the step.
    mutable std::unique_ptr<PixelImage> originalTexels;
    mutable std::shared_ptr<const Texture> originalSource;
    // Set only where a copy is drawn from a picture of its own size (see UneditedCopyOf).
    std::weak_ptr<const Texture> uneditedFrom;
    // A second finger turned the press into a view gesture: nothing is erased until every
    // finger has lifted.
    bool waitForRelease = false;
    std::optional<Vector2> lastErasePosition;
    // Where the next step of the stroke starts; empty when the finger left the editing area, so
    // the line does not jump across what lies outside it.
    std::optional<Vector2> pathStart;
    bool isActive = false;
    // Closing hands the strokes to the editor history as steps, but keeps the eraser's own
    // history (lent): opening again with nothing done in between takes those steps back, so the
    // menu's Undo and Redo go on exactly where they were.
    void LendStrokes();
    void ReclaimStrokes();
    EraseHistory history;
    uint64_t lentAtRevision = 0;
    uint64_t lentFirstSerial = 0;
    size_t lentSteps = 0;
    bool stateSavedForCurrentStroke = false;
    // Read-ahead waits for the GPU to pass this (the copy made when the eraser opened).
    uint64_t readAheadFence = 0;
    OutputResolution editResolution = OutputResolution::Best;
};

} // namespace studio
