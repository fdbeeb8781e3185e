/*
 * Turns a picture into face boxes: Create loads a model and proves that it has the expected
 * shapes, then Detect letterboxes the picture, runs the model, decodes the scores and boxes
 * against a fixed anchor table and merges overlapping hits. MakeInput records scale and offsets in
 * a Letterbox, which Detect needs to map results back to picture pixels. The anchor table's order
 * ties the two output grids to their place in the list, so the table and the decoding must change
 * together.
 */
#include "engine/vision/FaceDetector.h"

#include <algorithm>
#include <cmath>

namespace studio::vision {

namespace {

constexpr float kPi = 3.14159265358979f;

// Maps a raw model score to 0..1: 0 gives 0.5, and about 1.39 gives the default threshold of 0.8.
float Sigmoid(float v)
{
    v = std::clamp(v, -100.0f, 100.0f);
    return 1.0f / (1.0f + std::exp(-v));
}

struct Anchor {
    float x, y;
};

// Anchor centres in input units [0, 1]: a 16 x 16 grid with 2 anchors a cell, then an 8 x 8 grid
// with 6, row by row, in the order the model's outputs are laid out. Every anchor is 1 x 1.
const std::vector<Anchor>& Anchors()
{
    // Built once on first use. The 16 grid fills entries 0 to 511 (16 * 16 * 2) and the 8 grid 512
    // to 895 (8 * 8 * 6); Detect relies on that split. The first centre is 0.5 / 16 = 0.03125 on
    // both axes.
    static const std::vector<Anchor> anchors = [] {
        std::vector<Anchor> a;
        a.reserve(FaceDetector::kAnchors);
        for (auto [grid, perCell] : {std::pair{16, 2}, std::pair{8, 6}})
            for (int y = 0; y < grid; ++y)
                for (int x = 0; x < grid; ++x)
                    for (int k = 0; k < perCell; ++k)
                        a.push_back({(float(x) + 0.5f) / float(grid), (float(y) + 0.5f) / float(grid)});
        return a;
    }();
    return anchors;
}

} // namespace

float Face::RollDegrees() const
{
    // Keypoints are y down; the subject's right eye shows on the picture's left.
    const PointF r = keypoints[0], l = keypoints[1];
    // The y difference is negated to turn y down into y up: eyes at (10, 20) and (20, 10) give
    // atan2(10, 10), which is 45 degrees.
    return std::atan2(-(l.y - r.y), l.x - r.x) * 180.0f / kPi;
}

// Two 10 x 10 boxes shifted by 5 along x share 50 of 150, so the result is 1/3. Boxes that only
// touch or lie apart give 0, as do two boxes without area, which would otherwise divide by zero.
float IntersectionOverUnion(const Face& a, const Face& b)
{
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    const float inter = std::max(0.0f, x1 - x0) * std::max(0.0f, y1 - y0);
    const float uni = a.width * a.height + b.width * b.height - inter;
    return uni > 0 ? inter / uni : 0.0f;
}

// After the sort, the first unused face is the best one left and seeds a group. Overlap is
// measured against that seed, not the running average, so a group cannot drift along a chain of
// boxes. With x = 10 at score 0.9 and x = 13 at 0.6, the merged x is (9 + 7.8) / 1.5 = 11.2.
std::vector<Face> WeightedSuppression(std::vector<Face> faces, float iou)
{
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.score > b.score; });
    std::vector<Face> result;
    std::vector<bool> used(faces.size(), false);
    for (size_t i = 0; i < faces.size(); ++i) {
        if (used[i])
            continue;
        Face merged{};
        float total = 0;
        // Starts at the seed itself, so its own box is part of the average.
        for (size_t j = i; j < faces.size(); ++j) {
            if (used[j] || IntersectionOverUnion(faces[i], faces[j]) <= iou)
                continue;
            used[j] = true;
            const float w = faces[j].score;
            total += w;
            merged.x += faces[j].x * w;
            merged.y += faces[j].y * w;
            merged.width += faces[j].width * w;
            merged.height += faces[j].height * w;
            for (size_t k = 0; k < merged.keypoints.size(); ++k) {
                merged.keypoints[k].x += faces[j].keypoints[k].x * w;
                merged.keypoints[k].y += faces[j].keypoints[k].y * w;
            }
        }
        used[i] = true;
        // A seed without area has no overlap even with itself, so nothing was summed; it is kept
        // unchanged instead of being divided by zero.
        if (total <= 0) {
            result.push_back(faces[i]);
            continue;
        }
        merged.x /= total;
        merged.y /= total;
        merged.width /= total;
        merged.height /= total;
        for (auto& k : merged.keypoints) {
            k.x /= total;
            k.y /= total;
        }
        // The seed's score is kept, not averaged, which also leaves the results in descending
        // order.
        merged.score = faces[i].score;
        result.push_back(merged);
    }
    return result;
}

// For an empty picture the tensor is all padding and `box` is left as the caller passed it.
Tensor FaceDetector::MakeInput(const RgbaView& picture, Letterbox& box)
{
    constexpr int n = kInputSize;
    Tensor t;
    t.shape = {1, n, n, 3};
    // Letterbox padding is black, which is -1 in the model's range.
    t.data.assign(size_t(n) * n * 3, -1.0f);
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0)
        return t;
    // The longer side fills the input: 1024 x 512 gives scale 0.25, a 256 x 128 image and 64 rows
    // of padding above it.
    const float scale = float(n) / float(std::max(picture.width, picture.height));
    box.scale = scale;
    // A very thin picture would round to 0 pixels on its short side, so at least 1 is kept.
    const int w = std::max(1, int(std::lround(float(picture.width) * scale)));
    const int h = std::max(1, int(std::lround(float(picture.height) * scale)));
    box.offsetX = float(n - w) * 0.5f;
    box.offsetY = float(n - h) * 0.5f;
    // Offsets are cut to whole pixels and stored back, so that Detect undoes exactly the shift
    // used when writing the pixels below.
    const int ox = int(box.offsetX), oy = int(box.offsetY);
    box.offsetX = float(ox);
    box.offsetY = float(oy);
    // Each input pixel averages a small grid of samples over its footprint in the picture, so a
    // large photo shrinks without aliasing and at a cost independent of its size.
    const float step = 1.0f / scale;
    // One sample per axis when enlarging, 3 for a step of 2.5, and never more than 4, so at most
    // 16 reads per input pixel.
    const int samples = std::clamp(int(std::ceil(step)), 1, 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float r = 0, g = 0, b = 0;
            for (int sy = 0; sy < samples; ++sy) {
                const float fy = (float(y) + (float(sy) + 0.5f) / float(samples)) * step;
                // The clamp keeps rounding at the far edge from reading past the last row.
                int py = std::clamp(int(fy), 0, picture.height - 1);
                if (picture.rows == RowOrder::BottomFirst)
                    py = picture.height - 1 - py;
                const uint8_t* row = picture.pixels + size_t(py) * size_t(picture.width) * 4;
                for (int sx = 0; sx < samples; ++sx) {
                    const float fx = (float(x) + (float(sx) + 0.5f) / float(samples)) * step;
                    const int px = std::clamp(int(fx), 0, picture.width - 1);
                    const uint8_t* p = row + size_t(px) * 4;
                    r += p[0];
                    g += p[1];
                    b += p[2];
                }
            }
            // Averages the samples and scales in one factor: a mean of 0 becomes -1 and 255
            // becomes 1. Alpha is ignored.
            const float k = 1.0f / (127.5f * float(samples * samples));
            float* dst = &t.data[(size_t(oy + y) * n + size_t(ox + x)) * 3];
            dst[0] = r * k - 1.0f;
            dst[1] = g * k - 1.0f;
            dst[2] = b * k - 1.0f;
        }
    }
    return t;
}

std::unique_ptr<FaceDetector> FaceDetector::Create(std::span<const uint8_t> modelBytes, std::string& error)
{
    auto model = OnnxModel::Load(modelBytes, error);
    if (!model)
        return nullptr;
    const auto& inputs = model->Inputs();
    // The size must be fixed in the file; ReadValueInfo reports a dimension without a value as -1,
    // which fails here.
    if (inputs.size() != 1 || inputs[0].shape != std::vector<int64_t>{1, kInputSize, kInputSize, 3}) {
        error = "the model does not take one 1 x 256 x 256 x 3 picture";
        return nullptr;
    }
    auto detector = std::unique_ptr<FaceDetector>(new FaceDetector(std::move(model)));
    detector->inputName = inputs[0].name;

    // One run on a blank picture checks that the graph runs and finds its four outputs by shape.
    Tensor blank;
    blank.shape = {1, kInputSize, kInputSize, 3};
    blank.data.assign(size_t(kInputSize) * kInputSize * 3, 0.0f);
    auto out = detector->model->Run({{detector->inputName, blank}}, error);
    if (!out)
        return nullptr;
    // Matching by shape makes the outputs' names and order irrelevant. The stored names double as
    // found flags in the check below.
    for (const auto& [name, t] : *out) {
        if (t.shape == std::vector<int64_t>{1, 512, 1})
            detector->scores16 = name;
        else if (t.shape == std::vector<int64_t>{1, 384, 1})
            detector->scores8 = name;
        else if (t.shape == std::vector<int64_t>{1, 512, 16})
            detector->boxes16 = name;
        else if (t.shape == std::vector<int64_t>{1, 384, 16})
            detector->boxes8 = name;
    }
    if (detector->scores16.empty() || detector->scores8.empty() || detector->boxes16.empty() ||
        detector->boxes8.empty()) {
        error = "the model's outputs are not scores and boxes for 896 anchors";
        return nullptr;
    }
    return detector;
}

std::vector<Face> FaceDetector::Detect(const RgbaView& picture, std::string& error, float threshold) const
{
    error.clear();
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0)
        return {};
    Letterbox box;
    auto out = model->Run({{inputName, MakeInput(picture, box)}}, error);
    if (!out)
        return {};
    const auto& anchors = Anchors();
    std::vector<Face> found;
    const float n = float(kInputSize);
    // Decodes one grid, whose anchors start at `first`. Each anchor has 16 values in input pixels
    // relative to its centre: box centre, box size, then six keypoint pairs. For example, r[0] = 8
    // at anchor x 0.5 is input pixel 136, and with scale 0.25 and no offset it is picture pixel
    // 544.
    auto collect = [&](const Tensor& scores, const Tensor& boxes, size_t first) {
        const size_t count = scores.data.size();
        for (size_t i = 0; i < count; ++i) {
            const float score = Sigmoid(scores.data[i]);
            if (score < threshold)
                continue;
            const Anchor a = anchors[first + i];
            const float* r = &boxes.data[i * 16];
            // Input pixels, then picture pixels through the letterbox.
            auto toPicture = [&](float u, float v) {
                return PointF{(u * n - box.offsetX) / box.scale, (v * n - box.offsetY) / box.scale};
            };
            const float cx = r[0] / n + a.x, cy = r[1] / n + a.y;
            const float w = r[2] / n, h = r[3] / n;
            Face f;
            f.score = score;
            const PointF topLeft = toPicture(cx - w * 0.5f, cy - h * 0.5f);
            f.x = topLeft.x;
            f.y = topLeft.y;
            // A size is only scaled; the letterbox offset applies to positions alone.
            f.width = w * n / box.scale;
            f.height = h * n / box.scale;
            for (size_t k = 0; k < 6; ++k)
                f.keypoints[k] = toPicture(r[4 + 2 * k] / n + a.x, r[5 + 2 * k] / n + a.y);
            found.push_back(f);
        }
    };
    collect(out->at(scores16), out->at(boxes16), 0);
    collect(out->at(scores8), out->at(boxes8), 512);
    return WeightedSuppression(std::move(found), 0.3f);
}

} // namespace studio::vision
