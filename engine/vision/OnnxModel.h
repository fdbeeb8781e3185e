// A small executor for convolutional networks stored as ONNX files.
//
// It reads the ONNX protobuf wire format directly (no protobuf library: the file is one
// ModelProto and we need only its graph) and runs the graph on the CPU in float32, batch 1, for
// the operations a mobile face detector uses: Conv (grouped and depthwise included), Relu, Add,
// MaxPool, Concat, ConstantOfShape, Transpose and Reshape. Anything else, or any tensor whose
// size or shape does not add up, makes Load or Run fail with an error text; nothing aborts.
//
// The same code builds natively and for WebAssembly, so a model answers the same everywhere.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace studio::vision {

// A dense tensor, row-major. Int64 tensors (shapes, for Reshape and ConstantOfShape) keep their
// values in `ints`; every other tensor is float32 in `data`.
struct Tensor {
    std::vector<int64_t> shape;
    std::vector<float> data;
    std::vector<int64_t> ints;
    bool isInt = false;

    int64_t Elements() const;
};

struct OnnxAttribute {
    int64_t i = 0;
    float f = 0;
    std::vector<int64_t> ints;
    std::optional<Tensor> tensor;
    bool present = false;
};

struct OnnxNode {
    std::string opType;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::map<std::string, OnnxAttribute> attributes;

    const OnnxAttribute* Attribute(const std::string& name) const;
};

class OnnxModel {
public:
    // Limits that keep a hostile file from asking for unbounded memory or work.
    static constexpr size_t kMaxFileBytes = 64u << 20;
    static constexpr int64_t kMaxTensorElements = 16ll << 20;
    static constexpr size_t kMaxNodes = 10000;

    // Parses a whole ONNX file. On failure returns nothing and sets `error`.
    static std::unique_ptr<OnnxModel> Load(std::span<const uint8_t> bytes, std::string& error);

    struct InputInfo {
        std::string name;
        std::vector<int64_t> shape;
    };
    const std::vector<InputInfo>& Inputs() const { return inputs; }
    const std::vector<std::string>& Outputs() const { return outputs; }
    const std::vector<OnnxNode>& Nodes() const { return nodes; }

    // Runs the graph on the given inputs (by name) and returns every graph output by name, or
    // nothing with `error` set.
    std::optional<std::map<std::string, Tensor>> Run(const std::map<std::string, Tensor>& feeds,
                                                     std::string& error) const;

private:
    std::vector<InputInfo> inputs;
    std::vector<std::string> outputs;
    std::vector<OnnxNode> nodes;
    std::map<std::string, Tensor> initializers;
};

} // namespace studio::vision
