// The editor history on a 12 MP photo (4000 x 3000, a working copy at the photo's own size) on
// the headless GLES device.
//
// 200 mixed steps: moves, pinches and twists of the photo and of stickers, stickers added and
// removed, backdrops picked, flips, eraser strokes (each a drag of 20 radius-25 stamps), and one
// replacement of the photo. Bytes held by the history against full copies of the composition
// state after every step (photo as placed, working copy, layer transforms); then every step is
// undone and redone, the slowest of each reported, against restoring one full copy (copy the
// working image back and upload it).
//
// A crop of the same photo after erasing: what its undo step holds, against keeping the old
// working copy whole, and how long the crop, its undo and its redo take.
#include "Scene/CropPanel.h"
#include "Scripts/EditHistory.h"
#include "Scripts/EraserTool.h"
#include "Scripts/ImageCrop/ImageCropper.h"
#include "Scripts/ImageFlip.h"
#include "Scripts/SetUserImage.h"
#include "backends/headless/HeadlessContext.h"
#include "engine/core/Engine.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

namespace {

using namespace studio;
using Clock = std::chrono::steady_clock;

// Both benchmarks share this one context, made on the first call and kept until the program ends.
// A failed creation is kept as well and not tried again, so each benchmark checks for null before
// it builds an Engine.
HeadlessContext* Context()
{
    static std::unique_ptr<HeadlessContext> context = HeadlessContext::Create(64, 64);
    return context.get();
}

// The seed shifts only the red channel, so photos made with different seeds differ in every pixel.
// The casts wrap at 256: at x = 40, y = 0, seed 0 the red sum is 280, stored as 24.
std::shared_ptr<PixelImage> Photo(int w, int h, uint8_t seed)
{
    auto image = std::make_shared<PixelImage>(w, h);
    uint8_t* p = image->Data();
    // The pointer runs on from one row to the next without a stride, which relies on rows lying
    // back to back, four bytes a pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = static_cast<uint8_t>(x * 7 + y + seed);
            p[1] = static_cast<uint8_t>(y * 3);
            p[2] = static_cast<uint8_t>((x ^ y) * 5);
            p[3] = 255;
        }
    image->Apply();
    return image;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Builds a small editor scene, records 200 steps in it, reads the bytes held, and only then times
// going all the way back and forward again. The counters are set after the timed loop from values
// gathered on the way.
void MixedSteps(benchmark::State& state)
{
    if (!Context()) {
        state.SkipWithError("no EGL context");
        return;
    }
    constexpr int kW = 4000, kH = 3000, kSteps = 200;
    Engine engine;
    Scene& scene = engine.GetScene();
    auto& history = scene.CreateObject("EditHistory").AddComponent<EditHistory>();
    SceneObject& user = scene.CreateObject("UserImageContainer");
    user.Rect().sizeDelta = {kW, kH};
    auto& photo = user.AddComponent<RawImage>();
    SceneObject& stickers = scene.CreateObject("StickersContainer");
    auto& backdrop = scene.CreateObject("Background").AddComponent<Image>();
    SceneObject& controller = scene.CreateObject("UserImageController");
    auto& placer = controller.AddComponent<SetUserImage>();
    placer.userImage = &photo;
    auto& eraser = controller.AddComponent<EraserTool>();
    eraser.imageToErase = &photo;
    eraser.scaleFactor = 1;
    auto& flip = controller.AddComponent<ImageFlip>();
    flip.image = &photo;
    history.eraserTool = &eraser;
    // The loop below ends only when UndoCount reaches 200, so both limits are set far above the
    // run's needs. The 4 is a size_t because 4 << 30 does not fit an int.
    history.maxSteps = 1000;
    history.maxBytes = size_t{4} << 30;
    // The worst case: the replaced 12 MP photo is kept for undo too.
    history.maxPhotoBytes = size_t{1} << 30;
    // One frame runs the new components' Start before the photo is set.
    engine.Frame(1.0f / 60);
    placer.SetImage(Photo(kW, kH, 0));
    std::vector<std::shared_ptr<Picture>> backdrops;
    for (uint8_t i = 0; i < 4; ++i)
        backdrops.push_back(Picture::Whole(Photo(64, 64, static_cast<uint8_t>(i * 50))));

    // A fixed seed makes the generator give the same numbers on every run. The distributions for
    // the stroke positions may still map them differently from one standard library to another.
    std::mt19937 rng(7);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // A stroke runs 19 * 15 = 285 pixels to the right of its start. The largest start, 3660, puts
    // the last stamp's centre at 3945, so with a radius of 25 it stays inside the 4000 pixel
    // width.
    std::uniform_int_distribution<int> px(40, kW - 340), py(40, kH - 40);
    // Filled in after the loop, with the number of stickers left at the end. The two images alone
    // make 200 * 2 * 48,000,000 bytes, or 19.2 GB.
    size_t full = 0;
    const size_t photoBytes = static_cast<size_t>(kW) * kH * 4;
    // Counts recorded steps, not passes, so an operation that records nothing is followed by
    // another draw.
    while (history.UndoCount() < kSteps) {
        // pick(7) gives 0 to 6, so the photo is replaced only when 100 steps are recorded. Both 5
        // and 6 fall through to the eraser, which gets two draws in seven.
        const int op = history.UndoCount() == kSteps / 2 ? 7 : pick(7);
        // A draw to delete while there is no sticker adds one instead, so the delete branch always
        // has a child to pick.
        if (op == 0 || (op == 1 && stickers.ChildCount() == 0)) {
            SceneObject& s = scene.CreateObject("Sticker", &stickers);
            s.AddComponent<RawImage>().texture = backdrops[0]->image;
            EditHistory::RecordAdded("Add sticker", s);
        } else if (op == 1) {
            EditHistory::Remove("Delete sticker", *stickers.Child(pick(static_cast<int>(stickers.ChildCount()))));
        } else if (op == 2) {
            // The second draw happens only when a sticker exists; then the first sticker and the
            // photo are equally likely to be moved.
            UiRect& r = stickers.ChildCount() > 0 && pick(2) ? stickers.Child(0)->Rect() : user.Rect();
            // Must be read before the three changes below, as it is the state that undo returns
            // to.
            const LayerTransform before = LayerTransform::Of(r);
            r.anchoredPosition += Vector2(10, 5);
            r.localScale *= 1.05f;
            r.Rotate({0, 0, 7}, Space::Self);
            EditHistory::RecordTransform("Move", r, before);
        } else if (op == 3) {
            // Both closures hold their picture by shared pointer, so it lives as long as the step
            // does. The pick may be the picture already shown; the step is recorded all the same.
            const auto before = backdrop.picture;
            const auto after = backdrops[pick(4)];
            backdrop.picture = after;
            EditHistory::Record("Backdrop", [&backdrop, before] { backdrop.picture = before; },
                [&backdrop, after] { backdrop.picture = after; });
        } else if (op == 4) {
            flip.FlipHorizontal();
        } else if (op == 7) {
            placer.SetImage(Photo(kW, kH, 99));
        } else {
            eraser.Activate();
            // Saved before the first stamp, so the 20 stamps that follow belong to one step. They
            // lie 15 pixels apart and are 50 wide, so neighbours overlap and the stroke is 285 +
            // 50 = 335 pixels long.
            eraser.SaveCurrentState();
            const int x = px(rng), y = py(rng);
            for (int i = 0; i < 20; ++i)
                eraser.EraseAt(x + i * 15, y, 50);
            eraser.Deactivate();
        }
        engine.Frame(1.0f / 60);
    }
    // A full copy of the composition state after every step.
    full = kSteps * (2 * photoBytes + (stickers.ChildCount() + 1) * sizeof(LayerTransform));
    // Read while all the steps are still on the undo side, before the timed loop moves them.
    const size_t ours = history.Bytes();

    double slowestUndo = 0, slowestRedo = 0;
    std::string slowestUndoName, slowestRedoName;
    // Each pass undoes everything and then redoes everything, so it ends in the state it began
    // with.
    for (auto _ : state) {
        while (history.CanUndo()) {
            // The name is read first, because after Undo the history would name the step before
            // it.
            const std::string name = history.UndoName();
            const auto t0 = Clock::now();
            history.Undo();
            // Finish comes before the clock is read, so device work started by the step is part of
            // its time.
            Context()->Device().Finish();
            const double ms = Ms(Clock::now() - t0);
            if (ms > slowestUndo) {
                slowestUndo = ms;
                slowestUndoName = name;
            }
        }
        while (history.CanRedo()) {
            const std::string name = history.RedoName();
            const auto t0 = Clock::now();
            history.Redo();
            Context()->Device().Finish();
            const double ms = Ms(Clock::now() - t0);
            if (ms > slowestRedo) {
                slowestRedo = ms;
                slowestRedoName = name;
            }
        }
    }

    // The obvious alternative's undo: put a full copy of the working image back and upload it.
    const auto& working = eraser.WorkingImage();
    // The copy is made outside the timed span. Writing it back leaves the pixels as they were, yet
    // costs the same as a real restore: 48,000,000 bytes copied, then the upload.
    std::vector<uint8_t> copy(working->Data(), working->Data() + working->ByteSize());
    const auto t0 = Clock::now();
    std::memcpy(working->Data(), copy.data(), copy.size());
    working->Apply();
    Context()->Device().Finish();
    const double fullRestore = Ms(Clock::now() - t0);

    state.counters["ours_bytes"] = static_cast<double>(ours);
    state.counters["full_bytes"] = static_cast<double>(full);
    state.counters["ours_percent"] = 100.0 * static_cast<double>(ours) / static_cast<double>(full);
    state.counters["slowest_undo_ms"] = slowestUndo;
    state.counters["slowest_redo_ms"] = slowestRedo;
    state.counters["full_copy_restore_ms"] = fullRestore;
    state.SetLabel("slowest undo: " + slowestUndoName + ", slowest redo: " + slowestRedoName);
}

// Erases five strokes, then times one crop of the photo, its undo and its redo. The pass ends
// redone, so the history still holds the crop step when its bytes are read.
void CropAfterErasing(benchmark::State& state)
{
    if (!Context()) {
        state.SkipWithError("no EGL context");
        return;
    }
    constexpr int kW = 4000, kH = 3000;
    Engine engine;
    Scene& scene = engine.GetScene();
    auto& history = scene.CreateObject("EditHistory").AddComponent<EditHistory>();
    history.maxBytes = size_t{4} << 30;
    SceneObject& user = scene.CreateObject("UserImageContainer");
    user.Rect().sizeDelta = {kW, kH};
    auto& photo = user.AddComponent<RawImage>();
    SceneObject& controller = scene.CreateObject("UserImageController");
    auto& placer = controller.AddComponent<SetUserImage>();
    placer.userImage = &photo;
    auto& eraser = controller.AddComponent<EraserTool>();
    eraser.imageToErase = &photo;
    eraser.scaleFactor = 1;
    history.eraserTool = &eraser;
    // The sheet: a preview and a box over its middle quarter.
    SceneObject& sheet = scene.CreateObject("CropSheet");
    SceneObject& previewObject = scene.CreateObject("CropPreview");
    // The preview has the photo's 4:3 shape at a tenth of its size. The 200 x 150 box is half of
    // it each way, which corresponds to 2000 x 1500 pixels of the photo.
    previewObject.Rect().sizeDelta = {400, 300};
    auto& preview = previewObject.AddComponent<RawImage>();
    auto& result = scene.CreateObject("CropResult").AddComponent<RawImage>();
    SceneObject& box = scene.CreateObject("CropBox");
    box.Rect().sizeDelta = {200, 150};
    auto& cropper = scene.CreateObject("Cropper").AddComponent<ImageCropper>();
    cropper.previewImage = &preview;
    cropper.rawImage = &result;
    cropper.cropArea = &box.Rect();
    auto& panel = sheet.AddComponent<CropPanel>();
    panel.panel = &sheet;
    panel.eraserTool = &eraser;
    panel.userImage = &photo;
    panel.preview = &preview;
    panel.cropper = &cropper;
    engine.Frame(1.0f / 60);
    placer.SetImage(Photo(kW, kH, 0));
    eraser.Activate();
    // The strokes step diagonally, from (300, 400) to (2700, 2000), so some lie outside the middle
    // of the photo and some within it. Each saves its own state first.
    for (int s = 0; s < 5; ++s) {
        eraser.SaveCurrentState();
        for (int i = 0; i < 20; ++i)
            eraser.EraseAt(300 + 600 * s + i * 15, 400 + 400 * s, 50);
    }
    eraser.Deactivate();
    engine.Frame(1.0f / 60);
    // Both sizes are read before the crop, which changes the working image and adds to the
    // history. The strokes' bytes are thereby left out of the crop step's figure.
    const size_t oldCopy = eraser.WorkingImage()->ByteSize();
    const size_t before = history.Bytes();

    double cropMs = 0, undoMs = 0, redoMs = 0;
    for (auto _ : state) {
        // Opening the sheet is kept out of the crop's time.
        panel.Open();
        auto t0 = Clock::now();
        panel.Apply();
        Context()->Device().Finish();
        cropMs = Ms(Clock::now() - t0);
        t0 = Clock::now();
        history.Undo();
        Context()->Device().Finish();
        undoMs = Ms(Clock::now() - t0);
        t0 = Clock::now();
        history.Redo();
        Context()->Device().Finish();
        redoMs = Ms(Clock::now() - t0);
    }
    state.counters["crop_step_bytes"] = static_cast<double>(history.Bytes() - before);
    state.counters["old_copy_bytes"] = static_cast<double>(oldCopy);
    state.counters["crop_ms"] = cropMs;
    state.counters["undo_ms"] = undoMs;
    state.counters["redo_ms"] = redoMs;
    state.SetLabel("the crop step's bytes against keeping the old working copy whole");
}

} // namespace

// One iteration is fixed because the steps are recorded in the setup; letting the library look for
// a count would repeat that long setup.
BENCHMARK(MixedSteps)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CropAfterErasing)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
