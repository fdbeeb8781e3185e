// Finds faces in a picture on the device, with a BlazeFace-style single-shot detector (a 256 x 256
// input, 896 anchors on a 16 x 16 x 2 and an 8 x 8 x 6 grid, scores, boxes and six keypoints per
// anchor) run by OnnxModel, merged by weighted suppression.
//
// Coordinates are picture pixels with the origin at the top-left corner, y down, whatever the
// caller's pixel order; the caller says which row comes first.
#pragma once

#include "engine/vision/OnnxModel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace studio::vision {

struct PointF {
    float x = 0, y = 0;
};

struct Face {
    float score = 0;
    // The face box: left, top, width, height.
    float x = 0, y = 0, width = 0, height = 0;
    // The subject's right eye, left eye, nose tip, mouth centre, right ear and left ear.
    std::array<PointF, 6> keypoints{};

    PointF Centre() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // The eye line's angle in degrees, counter-clockwise on the screen (y up) from the subject's
    // right eye to the left one: 0 for an upright face.
    float RollDegrees() const;
};

enum class RowOrder { TopFirst, BottomFirst };

// 8-bit RGBA pixels, rows `width * 4` bytes apart.
struct RgbaView {
    const uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    RowOrder rows = RowOrder::TopFirst;
};

class FaceDetector {
public:
    static constexpr int kInputSize = 256;
    static constexpr int kAnchors = 896;
    // On the fixtures, faces score 0.85 to 0.96 and a cat or a coffee cup up to 0.74.
    static constexpr float kDefaultThreshold = 0.8f;

    // Reads the model file's bytes; a missing, truncated or wrong file gives nothing and an error
    // text (never an abort).
    static std::unique_ptr<FaceDetector> Create(std::span<const uint8_t> modelBytes, std::string& error);

    // Faces scoring at least `threshold`, best first; empty when there is none. An empty result
    // with `error` set means the model could not run.
    std::vector<Face> Detect(const RgbaView& picture, std::string& error,
                             float threshold = kDefaultThreshold) const;

    // The model input for a picture: letterboxed into kInputSize squared, RGB in [-1, 1], NHWC.
    // Also says where the picture landed (scale and offset from picture pixels to input pixels).
    struct Letterbox {
        float scale = 1, offsetX = 0, offsetY = 0;
    };
    static Tensor MakeInput(const RgbaView& picture, Letterbox& box);

private:
    explicit FaceDetector(std::unique_ptr<OnnxModel> m) : model(std::move(m)) {}
    std::unique_ptr<OnnxModel> model;
    std::string inputName;
    std::string scores16, scores8, boxes16, boxes8;
};

// Weighted non-maximum suppression: detections overlapping the best remaining one by more than
// `iou` are averaged into it, weighted by score. Input in any order; output best first.
std::vector<Face> WeightedSuppression(std::vector<Face> faces, float iou);

float IntersectionOverUnion(const Face& a, const Face& b);

} // namespace studio::vision
