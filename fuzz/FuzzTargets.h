// The fuzzing entry points: each takes one input of one file format the app reads and must end,
// in bounded time and memory, without a memory error, whatever the bytes. libFuzzer drives them
// in the fuzz build (./studio fuzz); the normal test build replays every input that once failed
// (tests/fuzz/<target>/) and the seed corpus (fuzz/corpus/<target>/) through the same functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace studio::fuzz {

// Pictures: the decoders (JPEG, PNG, WebP, sniffed), at the size limits of a small phone.
int Picture(const uint8_t* data, size_t size);
// The promotion text file.
int Promotion(const uint8_t* data, size_t size);
// Catalogue manifests (the bundled one and content packs).
int Catalogue(const uint8_t* data, size_t size);
// Scenario files for the headless runner.
int Scenario(const uint8_t* data, size_t size);
// ONNX model files (the face detector's network).
int Onnx(const uint8_t* data, size_t size);
// Montage files: the autosaved draft and project files (a zip of JSON and PNGs).
int Montage(const uint8_t* data, size_t size);

struct Target {
    std::string_view name;
    int (*run)(const uint8_t*, size_t);
};

inline constexpr Target kTargets[] = {
    {"picture", Picture},
    {"promotion", Promotion},
    {"catalogue", Catalogue},
    {"scenario", Scenario},
    {"onnx", Onnx},
    {"montage", Montage},
};

} // namespace studio::fuzz
