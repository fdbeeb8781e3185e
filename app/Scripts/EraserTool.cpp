#include "Scripts/EraserTool.h"

#include "Scripts/CorvaneUtilityClasses/CorvaneUIUtility.h"
#include "Scripts/CorvaneUtilityClasses/EditingAreaHit.h"
#include "Scripts/EditHistory.h"
#include "Scripts/ToolCursor.h"
#include "Scripts/TouchZoom/TouchZoom.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/input/Input.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace studio {

namespace {

// Far beyond any picture, and small enough that squared offsets fit in 64 bits.
constexpr int kMaxDiameter = 1 << 20;
constexpr float kMaxCoordinate = 1 << 30;
// Rows of the working copy read back ahead in each frame without a stroke: 6 MB of a 12 MP
// photo's. Each read waits for the frame drawn before it, so fewer, larger bands wait less.
constexpr int kReadAheadRows = 8 * PixelImage::kFetchBlock;

// Truncation toward zero, kept in range (a float beyond int's range has no defined conversion).
int TruncToInt(float v, float limit)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -limit, limit));
}

// A stroke, or a reset that changed the look, as an editor step: the tiles it changed, swapped
// with the working image it was made on.
class EraseStep : public EditStep {
public:
    EraseStep(std::string name, std::shared_ptr<PixelImage> image, TileDelta tiles)
        : EditStep(std::move(name)), target(std::move(image)), delta(std::move(tiles))
    {
    }
    void Undo() override { Swap(); }
    void Redo() override { Swap(); }
    size_t Bytes() const override { return sizeof(*this) + delta.Bytes(); }
    bool Shows(const std::shared_ptr<PixelImage>& image) const { return target == image; }
    TileDelta TakeDelta() { return std::move(delta); }

private:
    void Swap()
    {
        const RectInt changed = delta.Swap(*target);
        if (!changed.IsEmpty())
            target->ApplyRegion(changed);
    }
    std::shared_ptr<PixelImage> target;
    TileDelta delta;
};

} // namespace

// ---- BrushStamp ----

bool BrushStamp::Covers(int i, int j, int radius)
{
    const int64_t squared = static_cast<int64_t>(i) * i + static_cast<int64_t>(j) * j;
    return std::sqrt(static_cast<float>(squared)) <= static_cast<float>(radius);
}

RectInt BrushStamp::Bounds(int width, int height) const
{
    const int r = Radius();
    if ((x == 0 && y == 0) || r < 0)
        return {};
    const RectInt disc{x - r, y - r, 2 * r + 1, 2 * r + 1};
    return RectInt::Intersect(disc, {0, 0, width, height});
}

RectInt BrushStamp::Clear(PixelImage& image) const
{
    const RectInt box = Bounds(image.Width(), image.Height());
    if (box.IsEmpty() || image.Format() != PixelFormat::RGBA32)
        return {};
    uint8_t* pixels = image.DataIn(box);
    ForEachSpan(box, [&](int row, int x0, int x1) {
        std::memset(pixels + (static_cast<size_t>(row) * image.Width() + x0) * 4, 0, static_cast<size_t>(x1 - x0 + 1) * 4);
    });
    return box;
}

namespace {

// The soft brush's coverage at a distance from the centre: 1 inside the inner radius, a smooth
// ramp down to 0 at the radius.
float SoftCoverage(float d, float r, float hardness)
{
    const float inner = r * std::max(hardness, 0.0f);
    if (d <= inner)
        return 1.0f;
    if (d >= r)
        return 0.0f;
    const float t = (r - d) / (r - inner);
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

float BrushStamp::Coverage(int i, int j, int radius, float hardness)
{
    if (hardness >= 1.0f)
        return Covers(i, j, radius) ? 1.0f : 0.0f;
    const float d = std::sqrt(static_cast<float>(i) * static_cast<float>(i) + static_cast<float>(j) * static_cast<float>(j));
    return SoftCoverage(d, static_cast<float>(radius), hardness);
}

RectInt BrushStamp::Paint(PixelImage& image, BrushMode mode, float hardness, const PixelImage* original) const
{
    if (mode == BrushMode::Erase && hardness >= 1.0f)
        return Clear(image);
    const RectInt box = Bounds(image.Width(), image.Height());
    if (box.IsEmpty() || image.Format() != PixelFormat::RGBA32)
        return {};
    if (mode == BrushMode::Restore &&
        (!original || original->Width() != image.Width() || original->Height() != image.Height() ||
         original->Format() != PixelFormat::RGBA32))
        return {};
    const int r = Radius();
    const int w = image.Width();
    uint8_t* pixels = image.DataIn(box);
    const uint8_t* source = original ? original->DataIn(box) : nullptr;
    if (hardness >= 1.0f) {
        // Restore with the hard disc: exactly the texels Clear would take, copied back.
        ForEachSpan(box, [&](int row, int x0, int x1) {
            const size_t at = (static_cast<size_t>(row) * w + x0) * 4;
            std::memcpy(pixels + at, source + at, static_cast<size_t>(x1 - x0 + 1) * 4);
        });
        return box;
    }
    // The inner disc (full coverage) is one span a row, done as a block; only the fading band
    // is weighed texel by texel, its coverage looked up by squared distance (the table has
    // (1 - hardness^2) r^2 entries, fewer than the disc has texels).
    const float inner = static_cast<float>(r) * std::max(hardness, 0.0f);
    const int64_t bandStart = static_cast<int64_t>(std::floor(inner * inner));
    const int64_t bandSize = std::max<int64_t>(0, static_cast<int64_t>(r) * r + 1 - bandStart);
    // A brush far larger than the picture would make a table larger than the box: weigh those
    // texels directly instead.
    const bool table = bandSize <= static_cast<int64_t>(box.width) * box.height;
    // The table is the same for every stamp of a stroke: kept for the last radius and hardness.
    struct Table {
        int radius = -1;
        float hardness = -1;
        std::vector<float> coverage;
    };
    static thread_local Table cached;
    if (table && (cached.radius != r || cached.hardness != hardness)) {
        cached.radius = r;
        cached.hardness = hardness;
        cached.coverage.resize(static_cast<size_t>(bandSize));
        for (size_t k = 0; k < cached.coverage.size(); ++k)
            cached.coverage[k] =
                SoftCoverage(std::sqrt(static_cast<float>(bandStart + static_cast<int64_t>(k))), static_cast<float>(r), hardness);
    }
    const std::vector<float>& band = cached.coverage;
    for (int row = box.y; row < box.y + box.height; ++row) {
        const int j = row - y;
        uint8_t* line = pixels + static_cast<size_t>(row) * w * 4;
        const uint8_t* from = source ? source + static_cast<size_t>(row) * w * 4 : nullptr;
        const float jj = static_cast<float>(j) * static_cast<float>(j);
        const float innerHalf = inner * inner > jj ? std::sqrt(inner * inner - jj) : -1.0f;
        // Texels strictly inside the inner disc: |i| < innerHalf (a hair inside, so the block
        // never takes a texel the per-texel weighing would not).
        const int solid = innerHalf >= 1.0f ? static_cast<int>(std::ceil(innerHalf)) - 1 : (innerHalf >= 0 ? 0 : -1);
        const int s0 = solid >= 0 ? std::max(x - solid, box.x) : 1;
        const int s1 = solid >= 0 ? std::min(x + solid, box.x + box.width - 1) : 0;
        // Only the columns the outer circle reaches on this row.
        const int64_t rest = static_cast<int64_t>(r) * r - static_cast<int64_t>(j) * j;
        if (rest < 0)
            continue;
        const int outer = static_cast<int>(std::sqrt(static_cast<double>(rest))) + 1;
        const int c0 = std::max(box.x, x - outer), c1 = std::min(box.x + box.width - 1, x + outer);
        // The next row's texels, of the picture and of the original, are fetched while this row
        // is worked: the per-texel band otherwise waits on memory at every row.
        if (row + 1 < box.y + box.height)
            for (int col = c0; col <= c1; col += 16) {
                __builtin_prefetch(line + (static_cast<size_t>(w) + col) * 4, 1);
                if (from)
                    __builtin_prefetch(from + (static_cast<size_t>(w) + col) * 4, 0);
            }
        for (int col = c0; col <= c1; ++col) {
            if (col >= s0 && col <= s1) {
                const size_t n = static_cast<size_t>(s1 - s0 + 1) * 4;
                if (mode == BrushMode::Erase)
                    std::memset(line + static_cast<size_t>(s0) * 4, 0, n);
                else
                    std::memcpy(line + static_cast<size_t>(s0) * 4, from + static_cast<size_t>(s0) * 4, n);
                col = s1;
                continue;
            }
            const int i = col - x;
            const int64_t d2 = static_cast<int64_t>(i) * i + static_cast<int64_t>(j) * j;
            float c;
            if (!table)
                c = Coverage(i, j, r, hardness);
            else if (d2 >= bandSize + bandStart)
                continue;
            else
                c = d2 < bandStart ? 1.0f : band[static_cast<size_t>(d2 - bandStart)];
            if (c <= 0.0f)
                continue;
            uint8_t* t = line + static_cast<size_t>(col) * 4;
            if (mode == BrushMode::Erase) {
                const int a = static_cast<int>(static_cast<float>(t[3]) * (1.0f - c) + 0.5f);
                if (a == 0)
                    std::memset(t, 0, 4);
                else
                    t[3] = static_cast<uint8_t>(a);
                continue;
            }
            // Restore: blend toward the original in premultiplied terms, stored straight.
            const uint8_t* o = from + static_cast<size_t>(col) * 4;
            if (t[3] == 0) {
                // Nothing left here: the original's colour at the coverage's share of its alpha.
                t[0] = o[0];
                t[1] = o[1];
                t[2] = o[2];
                t[3] = static_cast<uint8_t>(static_cast<float>(o[3]) * c + 0.5f);
                continue;
            }
            if (t[3] == o[3] && t[0] == o[0] && t[1] == o[1] && t[2] == o[2])
                continue;
            const float ca = static_cast<float>(t[3]) * (1.0f - c), oa = static_cast<float>(o[3]) * c;
            const float a = ca + oa;
            if (a < 0.5f) {
                std::memset(t, 0, 4);
                continue;
            }
            const float inv = 1.0f / a;
            for (int k = 0; k < 3; ++k)
                t[k] = static_cast<uint8_t>(std::min(255.0f, (static_cast<float>(t[k]) * ca + static_cast<float>(o[k]) * oa) * inv + 0.5f));
            t[3] = static_cast<uint8_t>(std::min(255.0f, a + 0.5f));
        }
    }
    return box;
}

// ---- BrushPath ----

bool BrushPath::ClipToReach(Vector2 from, Vector2 to, int radius, int width, int height, double& t0, double& t1)
{
    // Liang-Barsky against the image grown by the radius and one texel for the truncation.
    const double grow = static_cast<double>(radius) + 1;
    const double lo[2] = {-grow, -grow};
    const double hi[2] = {width + grow, height + grow};
    const double p0[2] = {from.x, from.y};
    const double d[2] = {static_cast<double>(to.x) - from.x, static_cast<double>(to.y) - from.y};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) {
            if (p0[axis] < lo[axis] || p0[axis] > hi[axis])
                return false;
            continue;
        }
        double a = (lo[axis] - p0[axis]) / d[axis];
        double b = (hi[axis] - p0[axis]) / d[axis];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1)
            return false;
    }
    return true;
}

// ---- TileDelta ----

TileDelta::TileDelta(int w, int h) : width(std::max(w, 0)), height(std::max(h, 0)), tilesAcross((width + kTile - 1) / kTile)
{
}

RectInt TileDelta::TileRect(uint32_t tile) const
{
    const int tx = static_cast<int>(tile % static_cast<uint32_t>(tilesAcross));
    const int ty = static_cast<int>(tile / static_cast<uint32_t>(tilesAcross));
    return RectInt::Intersect({tx * kTile, ty * kTile, kTile, kTile}, {0, 0, width, height});
}

void TileDelta::Record(const PixelImage& image, uint32_t tile)
{
    if (slots.count(tile))
        return;
    constexpr size_t kSlotBytes = kTile * kTile * 4;
    const auto slot = static_cast<uint32_t>(slots.size());
    slots.emplace(tile, slot);
    pixels.resize(pixels.size() + kSlotBytes);
    uint8_t* out = pixels.data() + slot * kSlotBytes;
    const RectInt r = TileRect(tile);
    const uint8_t* from = image.DataIn(r);
    for (int row = 0; row < r.height; ++row)
        std::memcpy(out + static_cast<size_t>(row) * kTile * 4,
                    from + (static_cast<size_t>(r.y + row) * image.Width() + r.x) * 4,
                    static_cast<size_t>(r.width) * 4);
}

void TileDelta::RecordBox(const PixelImage& image, RectInt box)
{
    box = RectInt::Intersect(box, {0, 0, width, height});
    if (box.IsEmpty() || image.Width() != width || image.Height() != height || tilesAcross == 0)
        return;
    for (int ty = box.y / kTile; ty <= (box.y + box.height - 1) / kTile; ++ty)
        for (int tx = box.x / kTile; tx <= (box.x + box.width - 1) / kTile; ++tx)
            Record(image, static_cast<uint32_t>(ty * tilesAcross + tx));
}

RectInt TileDelta::Swap(PixelImage& image)
{
    constexpr size_t kSlotBytes = kTile * kTile * 4;
    RectInt changed;
    if (image.Width() != width || image.Height() != height)
        return changed;
    for (const auto& [tile, slot] : slots) {
        const RectInt r = TileRect(tile);
        uint8_t* stored = pixels.data() + slot * kSlotBytes;
        uint8_t* on = image.DataIn(r);
        for (int row = 0; row < r.height; ++row) {
            uint8_t* a = stored + static_cast<size_t>(row) * kTile * 4;
            uint8_t* b = on + (static_cast<size_t>(r.y + row) * image.Width() + r.x) * 4;
            std::swap_ranges(a, a + static_cast<size_t>(r.width) * 4, b);
        }
        changed = RectInt::Union(changed, r);
    }
    return changed;
}

size_t TileDelta::Bytes() const
{
    // A hash node holds the key, the value, a link and the cached hash; the table one link a bucket.
    constexpr size_t kNodeBytes = sizeof(uint32_t) * 2 + sizeof(void*) + sizeof(size_t);
    return sizeof(*this) + pixels.capacity() + slots.size() * kNodeBytes + slots.bucket_count() * sizeof(void*);
}

TileDelta TileDelta::Between(const PixelImage& before, const PixelImage& after)
{
    TileDelta delta(before.Width(), before.Height());
    if (after.Width() != before.Width() || after.Height() != before.Height() || delta.tilesAcross == 0)
        return delta;
    const int tilesUp = (delta.height + kTile - 1) / kTile;
    for (int ty = 0; ty < tilesUp; ++ty)
        for (int tx = 0; tx < delta.tilesAcross; ++tx) {
            const auto tile = static_cast<uint32_t>(ty * delta.tilesAcross + tx);
            const RectInt r = delta.TileRect(tile);
            for (int row = 0; row < r.height; ++row) {
                const size_t at = (static_cast<size_t>(r.y + row) * before.Width() + r.x) * 4;
                if (std::memcmp(before.Data() + at, after.Data() + at, static_cast<size_t>(r.width) * 4) != 0) {
                    delta.Record(before, tile);
                    break;
                }
            }
        }
    return delta;
}

// ---- EraseHistory ----

void EraseHistory::Initialize(int w, int h)
{
    lending = false;
    lentFrom.clear();
    width = std::max(w, 0);
    height = std::max(h, 0);
    pairs.clear();
    pairs.shrink_to_fit();
    cursor = 0;
    SaveCurrentState();
}

void EraseHistory::SaveCurrentState()
{
    pairs.resize(cursor);
    // The oldest step goes first; the current state and the step being started always stay.
    while (cursor > 1 && Bytes() > budgetBytes) {
        pairs.erase(pairs.begin());
        --cursor;
    }
    pairs.emplace_back(width, height);
    ++cursor;
}

void EraseHistory::BeforeChange(const PixelImage& image, RectInt box)
{
    // The states on either side of the current one keep their old pixels.
    if (cursor > 0)
        pairs[cursor - 1].RecordBox(image, box);
    if (cursor < pairs.size())
        pairs[cursor].RecordBox(image, box);
}

bool EraseHistory::Undo(PixelImage& image, RectInt& changed)
{
    changed = {};
    if (cursor == 0)
        return false;
    changed = pairs[cursor - 1].Swap(image);
    --cursor;
    return true;
}

bool EraseHistory::Redo(PixelImage& image, RectInt& changed)
{
    changed = {};
    if (cursor >= pairs.size())
        return false;
    changed = pairs[cursor].Swap(image);
    ++cursor;
    return true;
}

void EraseHistory::Compact()
{
    if (cursor > 0)
        pairs[cursor - 1].Compact();
    if (cursor < pairs.size())
        pairs[cursor].Compact();
}

std::vector<TileDelta> EraseHistory::TakeChanges()
{
    // Every pair left of the cursor holds its left state's tiles: the state before that change.
    std::vector<TileDelta> changes;
    for (size_t i = 0; i < cursor; ++i)
        if (!pairs[i].Empty()) {
            pairs[i].Compact();
            changes.push_back(std::move(pairs[i]));
        }
    Initialize(width, height);
    return changes;
}

std::vector<TileDelta> EraseHistory::LendChanges()
{
    std::vector<TileDelta> changes;
    lentFrom.clear();
    for (size_t i = 0; i < cursor; ++i)
        if (!pairs[i].Empty()) {
            pairs[i].Compact();
            changes.push_back(std::move(pairs[i]));
            pairs[i] = TileDelta(width, height);
            lentFrom.push_back(i);
        }
    lending = true;
    return changes;
}

bool EraseHistory::ReturnChanges(std::vector<TileDelta> changes)
{
    if (!lending || changes.size() != lentFrom.size())
        return false;
    for (size_t k = 0; k < changes.size(); ++k)
        pairs[lentFrom[k]] = std::move(changes[k]);
    lending = false;
    lentFrom.clear();
    return true;
}

size_t EraseHistory::Bytes() const
{
    size_t total = pairs.capacity() * sizeof(TileDelta);
    for (const TileDelta& p : pairs)
        total += p.Bytes() - sizeof(TileDelta);
    return total;
}

// ---- Working copy size ----

WorkingSize WorkingCopySize(OutputResolution mode, Vector2 elementSize, int scaleFactor, int sourceWidth,
                            int sourceHeight, int maxSide, int64_t maxPixels)
{
    const float divisor = static_cast<float>(std::max(scaleFactor, 1));
    const WorkingSize screen{TruncToInt(elementSize.x / divisor, kMaxCoordinate),
                             TruncToInt(elementSize.y / divisor, kMaxCoordinate)};
    if (mode == OutputResolution::Screen || sourceWidth <= 0 || sourceHeight <= 0)
        return screen;
    double scale = 1.0;
    if (maxSide > 0)
        scale = std::min({scale, static_cast<double>(maxSide) / sourceWidth, static_cast<double>(maxSide) / sourceHeight});
    if (maxPixels > 0)
        scale = std::min(scale, std::sqrt(static_cast<double>(maxPixels) / (static_cast<double>(sourceWidth) * sourceHeight)));
    WorkingSize own{std::max(1, static_cast<int>(sourceWidth * scale)), std::max(1, static_cast<int>(sourceHeight * scale))};
    if (screen.width > 0 && screen.height > 0 &&
        static_cast<int64_t>(own.width) * own.height < static_cast<int64_t>(screen.width) * screen.height)
        return screen;
    return own;
}

// ---- EraserTool ----

void EraserTool::Awake()
{
    if (Slider* slider = sizeSlider.Get()) {
        slider->SetValue(brushSize);
        slider->onValueChanged.AddListener([this](float value) { SetBrushSize(value); });
    }
    if (ToolCursor* cursor = eraserCursor.Get())
        cursor->SetSize(brushSize * static_cast<float>(scaleFactor));

    RegisterMethod("InitializeTexture", [this](const std::string&) { InitializeTexture(); });
    RegisterMethod("Activate", [this](const std::string&) { Activate(); });
    RegisterMethod("Deactivate", [this](const std::string&) { Deactivate(); });
    RegisterMethod("Undo", [this](const std::string&) { Undo(); });
    RegisterMethod("Redo", [this](const std::string&) { Redo(); });
    RegisterMethod("Reset", [this](const std::string&) { Reset(); });
    RegisterMethod("RestorePlaced", [this](const std::string&) { RestorePlaced(); });
    RegisterMethod("SetBrushSize", [this](const std::string& text) {
        char* end = nullptr;
        const float value = std::strtof(text.c_str(), &end);
        if (end == text.c_str() || !std::isfinite(value))
            Log::Warning("EraserTool: '{}' is not a brush size.", text);
        else
            SetBrushSize(value);
    });
}

void EraserTool::InitializeTexture()
{
    RawImage* image = imageToErase.Get();
    if (!image) {
        Log::Warning("EraserTool: no image to erase is set.");
        return;
    }
    image->SetEnabled(true);
    const studio::Rect r = image->Rect().LocalRect();
    // Holding the source keeps it alive through the copy, also when it is the working image itself.
    const std::shared_ptr<Texture> source = image->texture;
    const OutputResolution mode = ReadOutputResolution(PrefsKeys::kEditResolution);
    const WorkingSize size = WorkingCopySize(mode, {r.width, r.height}, scaleFactor, source ? source->Width() : 0,
                                             source ? source->Height() : 0, Graphics::MaxTextureSize());
    const int w = size.width, h = size.height;
    if (w <= 0 || h <= 0) {
        Log::Warning("EraserTool: the image to erase is {}x{} units, too small for a working copy.", r.width, r.height);
        return;
    }
    if (w > Graphics::MaxTextureSize() || h > Graphics::MaxTextureSize()) {
        Log::Warning("EraserTool: a {}x{} working copy is larger than this GPU's largest texture.", w, h);
        return;
    }

    // At Best the copy is usually larger than its place on the screen: a mip chain keeps it from
    // shimmering there, and exports sample it.
    const MipChain mips = mode == OutputResolution::Best ? MipChain::Full : MipChain::None;
    // A new photo replaces the working copy: let the old one and its history go first, so a
    // replaced photo never needs room for two working copies at once.
    if (scaledTextureCopy && scaledTextureCopy != source) {
        scaledTextureCopy.reset();
        originalTexels.reset();
        originalSource.reset();
        history.Initialize(0, 0);
    }
    // Reset keeps the photo's original texels: make them now if they are still only promised and
    // the copy changes size (they are made at the working copy's).
    if (originalSource && scaledTextureCopy && (scaledTextureCopy->Width() != w || scaledTextureCopy->Height() != h))
        OriginalTexels();
    GraphicsDevice* device = GraphicsDevice::Current();
    // A new photo already the working copy's size, with its texels on the GPU: the working copy
    // shares them until its first change, so an untouched photo costs one texture, not two, and
    // shows without a copy being drawn. Every reader and writer goes through the copy, which
    // takes its own texels when it is first changed (or when the eraser opens). Restore reads
    // the photo itself.
    if (const auto photo = std::dynamic_pointer_cast<const PixelImage>(source);
        device && photo && source != scaledTextureCopy && photo->Width() == w && photo->Height() == h &&
        photo->Format() == PixelFormat::RGBA32 && photo->HasMipChain() == (mips == MipChain::Full) &&
        photo->GpuTexture() != 0 && !photo->GpuStale()) {
        scaledTextureCopy = PixelImage::SharingTexels(photo);
        originalTexels.reset();
        originalSource = source;
        uneditedFrom = source;
        image->texture = scaledTextureCopy;
        editResolution = mode;
        history.Initialize(w, h);
        return;
    }
    std::shared_ptr<PixelImage> copy;
    // On a GPU the copy is drawn there and stays there until a stamp (or a draft) reads it: a
    // placed photo shows without waiting for a read-back of its pixels.
    auto drawnCopy = [&](MipChain chain) -> std::unique_ptr<PixelImage> {
        std::unique_ptr<PixelImage> drawn = PixelImage::OnGpu(w, h, chain, Readable::Yes);
        RenderTarget renderTexture(w, h, PixelFormat::RGBA32, DepthBuffer::None);
        if (source)
            Graphics::Blit(*source, &renderTexture);
        if (device->TakeTexture(renderTexture, *drawn))
            return drawn;
        drawn = std::make_unique<PixelImage>(w, h, PixelFormat::RGBA32, chain, Readable::Yes);
        RenderTarget* previous = RenderTarget::Active();
        RenderTarget::SetActive(&renderTexture);
        drawn->ReadPixels({0, 0, w, h}, 0, 0);
        RenderTarget::SetActive(previous == &renderTexture ? nullptr : previous);
        return drawn;
    };
    if (device) {
        copy = drawnCopy(mips);
    } else {
        copy = std::make_shared<PixelImage>(w, h, PixelFormat::RGBA32, mips, Readable::Yes);
        if (const auto* pixels = dynamic_cast<const PixelImage*>(source.get());
            pixels && pixels->Width() > 0 && pixels->Height() > 0 && pixels->ByteSize() > 0) {
            // Without a GPU (unit tests), sample texel centres: an exact copy at equal sizes.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    copy->SetPixel(x, y, pixels->GetPixel(static_cast<int>(int64_t(x) * pixels->Width() / w),
                                                          static_cast<int>(int64_t(y) * pixels->Height() / h)));
        }
    }
    copy->Apply();
    // A new picture (not the working copy itself, which Reset re-makes) is what Restore paints
    // back; Reset keeps the photo's original texels, resampled if the copy's size changed.
    const bool newPicture = source.get() != scaledTextureCopy.get();
    const bool noOriginal = !originalTexels && !originalSource;
    const auto* photo = dynamic_cast<const PixelImage*>(source.get());
    uneditedFrom.reset();
    if (newPicture && device && !copy->HasCpuPixels() && photo && photo->Width() == w && photo->Height() == h &&
        photo->Format() == PixelFormat::RGBA32) {
        // At its own size the copy holds the photo's texels exactly: Restore reads them from the
        // photo itself, when it first paints, rather than from a second copy drawn now.
        originalTexels.reset();
        originalSource = source;
        uneditedFrom = source;
    } else if ((newPicture || noOriginal) && device && !copy->HasCpuPixels()) {
        // Its own texture, drawn the same way; read back only when the Restore brush first paints.
        originalSource.reset();
        originalTexels = drawnCopy(MipChain::None);
    } else if (newPicture || noOriginal) {
        originalSource.reset();
        originalTexels = std::make_unique<PixelImage>(w, h, PixelFormat::RGBA32, MipChain::None, Readable::Yes);
        std::memcpy(originalTexels->Data(), copy->Data(), static_cast<size_t>(w) * h * 4);
    } else if (originalTexels && (originalTexels->Width() != w || originalTexels->Height() != h)) {
        auto resized = std::make_unique<PixelImage>(w, h, PixelFormat::RGBA32, MipChain::None, Readable::Yes);
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx)
                resized->SetPixel(xx, yy, originalTexels->GetPixel(static_cast<int>(int64_t(xx) * originalTexels->Width() / w),
                                                                 static_cast<int>(int64_t(yy) * originalTexels->Height() / h)));
        originalTexels = std::move(resized);
    }
    image->texture = copy;
    scaledTextureCopy = std::move(copy);
    editResolution = mode;
    history.Initialize(w, h);
}

int EraserTool::BrushDiameter(float s) const
{
    if (editResolution == OutputResolution::Screen || !scaledTextureCopy)
        return TruncToInt(brushSize / s, static_cast<float>(kMaxDiameter));
    const RawImage* image = imageToErase.Get();
    const float width = image ? image->Rect().LocalRect().width : 0;
    if (!(width > 0))
        return TruncToInt(brushSize / s, static_cast<float>(kMaxDiameter));
    // Working texels per texel of a Screen copy of this element.
    const float density = static_cast<float>(scaledTextureCopy->Width()) * static_cast<float>(std::max(scaleFactor, 1)) / width;
    return TruncToInt(brushSize * density / s, static_cast<float>(kMaxDiameter));
}

void EraserTool::FlushStrokes()
{
    EditHistory* editor = EditHistory::Current();
    if (!editor || !scaledTextureCopy)
        return;
    std::vector<std::unique_ptr<EditStep>> steps;
    for (TileDelta& change : history.TakeChanges())
        steps.push_back(std::make_unique<EraseStep>("Erase", scaledTextureCopy, std::move(change)));
    editor->PushStrokes(std::move(steps));
}

void EraserTool::LendStrokes()
{
    EditHistory* editor = EditHistory::Current();
    if (!editor || !scaledTextureCopy)
        return;
    std::vector<std::unique_ptr<EditStep>> steps;
    for (TileDelta& change : history.LendChanges())
        steps.push_back(std::make_unique<EraseStep>("Erase", scaledTextureCopy, std::move(change)));
    lentSteps = steps.size();
    lentFirstSerial = editor->PushStrokes(std::move(steps));
    lentAtRevision = editor->Revision();
}

void EraserTool::ReclaimStrokes()
{
    EditHistory* editor = EditHistory::Current();
    if (!editor || !history.HasLent())
        return;
    const auto belongs = [this](const EditStep& step) {
        const auto* erase = dynamic_cast<const EraseStep*>(&step);
        return erase && erase->Shows(scaledTextureCopy);
    };
    auto steps = editor->TakeBackLast(lentFirstSerial, lentSteps, lentAtRevision, belongs);
    if (steps.size() != lentSteps) {
        // Something was done in between: the strokes stay steps of the editor history.
        history.Initialize(scaledTextureCopy->Width(), scaledTextureCopy->Height());
        return;
    }
    std::vector<TileDelta> changes;
    for (auto& step : steps)
        changes.push_back(static_cast<EraseStep&>(*step).TakeDelta());
    history.ReturnChanges(std::move(changes));
}

void EraserTool::AdoptWorkingImage(std::shared_ptr<PixelImage> image, std::shared_ptr<const Texture> original)
{
    lastErasePosition.reset();
    stateSavedForCurrentStroke = false;
    if (RawImage* element = imageToErase.Get())
        element->texture = image;
    scaledTextureCopy = std::move(image);
    originalSource.reset();
    uneditedFrom.reset();
    if (!scaledTextureCopy) {
        history.Initialize(0, 0);
        return;
    }
    const int w = scaledTextureCopy->Width(), h = scaledTextureCopy->Height();
    history.Initialize(w, h);
    const auto* source = dynamic_cast<const PixelImage*>(original.get());
    if (source && source->Width() > 0 && source->Height() > 0 && source->ByteSize() > 0) {
        originalTexels.reset();
        originalSource = std::move(original);
    } else if (!originalTexels || originalTexels->Width() != w || originalTexels->Height() != h) {
        originalTexels = std::make_unique<PixelImage>(w, h, PixelFormat::RGBA32, MipChain::None, Readable::Yes);
        std::memcpy(originalTexels->Data(), scaledTextureCopy->Data(), static_cast<size_t>(w) * h * 4);
    }
}

const PixelImage* EraserTool::OriginalTexels() const
{
    const auto* source = dynamic_cast<const PixelImage*>(originalSource.get());
    if (!source || !scaledTextureCopy)
        return originalTexels.get();
    // Texel centres of the placed photo, whole rows at a time: exact at equal sizes (a copy at
    // the photo's own).
    const int w = scaledTextureCopy->Width(), h = scaledTextureCopy->Height();
    const int sw = source->Width(), sh = source->Height();
    originalTexels = std::make_unique<PixelImage>(w, h, PixelFormat::RGBA32, MipChain::None, Readable::Yes);
    if (source->Format() == PixelFormat::RGBA32) {
        const uint8_t* from = source->Data();
        uint8_t* to = originalTexels->Data();
        if (sw == w && sh == h) {
            std::memcpy(to, from, static_cast<size_t>(w) * h * 4);
        } else {
            std::vector<size_t> column(static_cast<size_t>(w));
            for (int x = 0; x < w; ++x)
                column[static_cast<size_t>(x)] = static_cast<size_t>(int64_t(x) * sw / w) * 4;
            for (int y = 0; y < h; ++y) {
                const uint8_t* row = from + static_cast<size_t>(int64_t(y) * sh / h) * static_cast<size_t>(sw) * 4;
                uint8_t* out = to + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
                for (int x = 0; x < w; ++x)
                    std::memcpy(out + static_cast<size_t>(x) * 4, row + column[static_cast<size_t>(x)], 4);
            }
        }
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                originalTexels->SetPixel(x, y, source->GetPixel(static_cast<int>(int64_t(x) * sw / w),
                                                               static_cast<int>(int64_t(y) * sh / h)));
    }
    originalSource.reset();
    return originalTexels.get();
}

void EraserTool::Reset()
{
    EditHistory* editor = EditHistory::Current();
    if (!editor || !editor->IsRecording() || !scaledTextureCopy) {
        InitializeTexture();
        return;
    }
    FlushStrokes();
    const std::shared_ptr<PixelImage> before = scaledTextureCopy;
    InitializeTexture();
    const std::shared_ptr<PixelImage> after = scaledTextureCopy;
    if (after == before || !after)
        return;
    if (after->Width() == before->Width() && after->Height() == before->Height()) {
        // The same look in a new copy: only tiles that came out different make a step, swapped
        // on the new copy.
        TileDelta delta = TileDelta::Between(*before, *after);
        if (!delta.Empty()) {
            std::vector<std::unique_ptr<EditStep>> one;
            one.push_back(std::make_unique<EraseStep>("Eraser reset", after, std::move(delta)));
            editor->PushStrokes(std::move(one));
        }
        return;
    }
    // Re-sized: the step keeps both copies.
    const Ref<EraserTool> self(this);
    auto adopt = [self](const std::shared_ptr<PixelImage>& image) {
        if (EraserTool* eraser = self.Get())
            eraser->AdoptWorkingImage(image);
    };
    editor->Record("Eraser reset", [adopt, before] { adopt(before); }, [adopt, after] { adopt(after); },
        before->ByteSize() + after->ByteSize());
}

void EraserTool::Activate()
{
    // With an editor history the eraser's own goes on where it was if nothing was done since it
    // closed; otherwise it starts at what is on screen, since those edits changed the working
    // image under its stacks.
    if (EditHistory::Current() && scaledTextureCopy && !isActive) {
        if (history.HasLent())
            ReclaimStrokes();
        else
            history.Initialize(scaledTextureCopy->Width(), scaledTextureCopy->Height());
    }
    // Strokes change the working copy: its own texels are copied now, so the first stroke does
    // not wait for them.
    if (scaledTextureCopy && !isActive) {
        scaledTextureCopy->OwnTexels();
        if (GraphicsDevice* device = GraphicsDevice::Current(); device && scaledTextureCopy->CpuPixelsPending())
            readAheadFence = device->InsertFence();
    }
    lastErasePosition.reset();
    pathStart.reset();
    isActive = true;
    if (ToolCursor* cursor = eraserCursor.Get())
        cursor->Object().SetActive(true);
    FitCursorToStamp();
    if (useZoom)
        if (TouchZoom* zoom = zoomBox.Get())
            zoom->SetEnabled(true);
}

void EraserTool::Deactivate()
{
    if (isActive)
        LendStrokes();
    lastErasePosition.reset();
    pathStart.reset();
    isActive = false;
    if (ToolCursor* cursor = eraserCursor.Get())
        cursor->Object().SetActive(false);
    if (useZoom)
        if (TouchZoom* zoom = zoomBox.Get())
            zoom->SetEnabled(false);
}

void EraserTool::SetBrushSize(float newSize)
{
    brushSize = newSize;
    if (ToolCursor* cursor = eraserCursor.Get())
        cursor->SetSize(static_cast<float>(scaleFactor) * newSize);
    // Whole number, halves away from zero, never "-0".
    if (TextLabel* label = sizeText.Get())
        label->text = fmt::format("{}", static_cast<long long>(std::round(std::clamp(newSize, -1e15f, 1e15f))));
}

void EraserTool::SaveCurrentState() { history.SaveCurrentState(); }

void EraserTool::RestorePlaced()
{
    // The photo's original texels, kept for the Restore brush, are the photo as it was placed.
    const PixelImage* original = OriginalTexels();
    if (!scaledTextureCopy || !original || original->Width() != scaledTextureCopy->Width() ||
        original->Height() != scaledTextureCopy->Height())
        return;
    const int w = scaledTextureCopy->Width(), h = scaledTextureCopy->Height();
    // One history step, as a stroke is: Undo brings the erased look back.
    SaveCurrentState();
    history.BeforeChange(*scaledTextureCopy, {0, 0, w, h});
    std::memcpy(scaledTextureCopy->Data(), original->Data(), static_cast<size_t>(w) * h * 4);
    scaledTextureCopy->Apply();
    // With the eraser closed the step goes to the editor history at once.
    if (!isActive)
        FlushStrokes();
    else if (EditHistory* editor = EditHistory::Current())
        editor->NoteChange();
}

void EraserTool::Undo()
{
    // Closed, its strokes are the editor history's steps: that is what an Undo walks then.
    if (history.HasLent())
        if (EditHistory* editor = EditHistory::Current()) {
            editor->Undo();
            return;
        }
    RectInt changed;
    if (scaledTextureCopy && history.Undo(*scaledTextureCopy, changed) && !changed.IsEmpty())
        scaledTextureCopy->ApplyRegion(changed);
}

void EraserTool::Redo()
{
    if (history.HasLent())
        if (EditHistory* editor = EditHistory::Current()) {
            editor->Redo();
            return;
        }
    RectInt changed;
    if (scaledTextureCopy && history.Redo(*scaledTextureCopy, changed) && !changed.IsEmpty())
        scaledTextureCopy->ApplyRegion(changed);
}

std::unique_ptr<PixelImage> EraserTool::CaptureTexture() const
{
    if (!scaledTextureCopy)
        return nullptr;
    auto copy = std::make_unique<PixelImage>(scaledTextureCopy->Width(), scaledTextureCopy->Height());
    std::memcpy(copy->Data(), scaledTextureCopy->Data(), copy->ByteSize());
    return copy;
}

void EraserTool::RestoreTexture(const PixelImage& image)
{
    if (!scaledTextureCopy || image.Width() != scaledTextureCopy->Width() ||
        image.Height() != scaledTextureCopy->Height() || image.Format() != PixelFormat::RGBA32)
        return;
    history.BeforeChange(*scaledTextureCopy, {0, 0, image.Width(), image.Height()});
    std::memcpy(scaledTextureCopy->Data(), image.Data(), image.ByteSize());
    scaledTextureCopy->Apply();
}

void EraserTool::EraseAt(int x, int y, int brushDiameter)
{
    if (!scaledTextureCopy)
        return;
    const BrushStamp stamp{x, y, brushDiameter};
    const RectInt box = stamp.Bounds(scaledTextureCopy->Width(), scaledTextureCopy->Height());
    if (box.IsEmpty())
        return;
    history.BeforeChange(*scaledTextureCopy, box);
    PaintStamp(*scaledTextureCopy, stamp);
    scaledTextureCopy->ApplyRegion(box);
    if (EditHistory* editor = EditHistory::Current())
        editor->NoteChange();
}

void EraserTool::PaintStamp(PixelImage& working, const BrushStamp& stamp)
{
    if (brushMode == BrushMode::Erase && hardness >= 1.0f)
        stamp.Clear(working);
    else
        stamp.Paint(working, brushMode, hardness, OriginalTexels());
}

void EraserTool::SetHardness(float value)
{
    hardness = std::isnan(value) ? 1.0f : std::clamp(value, 0.0f, 1.0f);
}

void EraserTool::EraseAlong(Vector2 from, Vector2 to, int brushDiameter)
{
    if (!scaledTextureCopy)
        return;
    PixelImage& working = *scaledTextureCopy;
    RectInt changed;
    BrushPath::ForEachStamp(from, to, brushDiameter, working.Width(), working.Height(), [&](int x, int y) {
        const BrushStamp stamp{x, y, brushDiameter};
        const RectInt box = stamp.Bounds(working.Width(), working.Height());
        if (box.IsEmpty())
            return;
        history.BeforeChange(working, box);
        PaintStamp(working, stamp);
        changed = RectInt::Union(changed, box);
    });
    if (!changed.IsEmpty())
        working.ApplyRegion(changed);
}

int EraserTool::StampDiameter() const
{
    const RawImage* image = imageToErase.Get();
    return BrushDiameter(image ? image->Rect().LossyScale().x : 1.0f);
}

std::optional<float> EraserTool::CursorSizeForStamp() const
{
    const RawImage* image = imageToErase.Get();
    const ToolCursor* cursor = eraserCursor.Get();
    const UiRect* ring = cursor ? cursor->rectTransform.Get() : nullptr;
    if (!image || !scaledTextureCopy || scaledTextureCopy->Width() <= 0 || !ring)
        return std::nullopt;
    const int texels = 2 * (std::max(StampDiameter(), 0) / 2) + 1;
    // Screen pixels per texel, then the ring's units per screen pixel.
    const float texelPixels = image->Rect().LocalRect().width * std::abs(image->Rect().LossyScale().x) /
                              static_cast<float>(scaledTextureCopy->Width());
    const float unitPixels = std::abs(ring->LossyScale().x);
    if (!(texelPixels > 0) || !(unitPixels > 0))
        return std::nullopt;
    return static_cast<float>(texels) * texelPixels / unitPixels;
}

void EraserTool::FitCursorToStamp()
{
    if (ToolCursor* cursor = eraserCursor.Get())
        if (const std::optional<float> size = CursorSizeForStamp())
            cursor->SetSize(*size);
}

void EraserTool::Update()
{
    if (!isActive)
        return;
    FitCursorToStamp();
    const bool touching = Input::touchCount() > 0;
    if (!touching && !Input::GetMouseButton(MouseButton::Primary)) {
        lastErasePosition.reset();
        pathStart.reset();
        stateSavedForCurrentStroke = false;
        waitForRelease = false;
        history.Compact();
        // Between strokes the working copy's CPU pixels come back a band a frame, so no stroke
        // frame waits for a 12 MP read-back; a stroke before they are all in reads the blocks
        // under its discs.
        // Not before the GPU has made the copy's own texels: a read would wait for that.
        GraphicsDevice* device = GraphicsDevice::Current();
        if (scaledTextureCopy && scaledTextureCopy->CpuPixelsPending() && device && readAheadFence &&
            !device->FenceReached(readAheadFence)) {
            Engine::RequestFrame();
        } else {
            readAheadFence = 0;
            if (scaledTextureCopy && scaledTextureCopy->FetchMoreCpuPixels(kReadAheadRows))
                Engine::RequestFrame();
        }
        return;
    }
    // Two fingers zoom and pan the view: the stroke ends, and nothing more is erased until every
    // finger has lifted.
    if (Input::touchCount() >= 2)
        waitForRelease = true;
    if (waitForRelease) {
        lastErasePosition.reset();
        pathStart.reset();
        stateSavedForCurrentStroke = false;
        // Every finger lifting in this frame (a tap's release can be followed at once by the next
        // press) ends the wait.
        bool lifting = touching || Input::GetMouseButtonUp(MouseButton::Primary);
        for (const TouchSample& t : Input::touches())
            lifting = lifting && (t.stage == TouchStage::Ended || t.stage == TouchStage::Canceled);
        if (lifting)
            waitForRelease = false;
        return;
    }
    const Vector2 p = touching ? Input::GetTouch(0).position : Input::mousePosition();
    const UiRect* section = mainSection.Get();
    // A press on a control over the editing area (a dialog, toast, panel or menu button) is the
    // control's: it neither erases nor adds a history step, up to its release.
    const bool pressed = touching ? Input::GetTouch(0).stage == TouchStage::Began
                                  : Input::GetMouseButtonDown(MouseButton::Primary);
    if (section && (pressed || !lastErasePosition) && IsOverOtherUi(section->Object(), p)) {
        // A finger lifting off the control has nothing left to wait for.
        const TouchStage stage = touching ? Input::GetTouch(0).stage : TouchStage::Moved;
        if (stage != TouchStage::Ended && stage != TouchStage::Canceled && !Input::GetMouseButtonUp(MouseButton::Primary))
            waitForRelease = true;
        return;
    }
    const UiRect* shown = viewport.Get();
    if (!section || !CorvaneUtilityClasses::CorvaneUIUtility::IsPointInRect(*section, p) ||
        (shown && !CorvaneUtilityClasses::CorvaneUIUtility::IsPointInRect(*shown, p))) {
        pathStart.reset();
        return;
    }
    if (!lastErasePosition)
        for (const UiRectRef& area : blockedAreas)
            if (const UiRect* blocked = area.Get(); blocked && blocked->Object().ActiveInHierarchy() &&
                                                    CorvaneUtilityClasses::CorvaneUIUtility::IsPointInRect(*blocked, p)) {
                // A press on a control: not a stroke, until the finger lifts.
                waitForRelease = true;
                return;
            }
    RawImage* image = imageToErase.Get();
    if (!image || !scaledTextureCopy)
        return;
    const std::optional<Vector2> local = image->Rect().ScreenPointToLocalPoint(p);
    if (!local)
        return;
    const Vector2 n = CorvaneUtilityClasses::CorvaneUIUtility::PointToUnclampedNormalized(image->Rect().LocalRect(), *local);
    const int x = TruncToInt(n.x * static_cast<float>(scaledTextureCopy->Width()), kMaxCoordinate);
    const int y = TruncToInt(n.y * static_cast<float>(scaledTextureCopy->Height()), kMaxCoordinate);
    const int d = StampDiameter();

    const Vector2 here(static_cast<float>(x), static_cast<float>(y));
    if (!lastErasePosition) {
        SaveCurrentState();
        stateSavedForCurrentStroke = true;
        EraseAt(x, y, d);
    } else if (stateSavedForCurrentStroke) {
        // Stamps along the way from the last frame's touch, so a fast stroke stays one line.
        if (pathStart)
            EraseAlong(*pathStart, here, d);
        else
            EraseAt(x, y, d);
    }
    lastErasePosition = here;
    pathStart = here;
}

} // namespace studio
