/*
 * Reads an ONNX file straight from its protobuf bytes and runs the graph on the CPU, one node
 * after another. Load walks the nested messages with small Wire readers, collects nodes, constant
 * tensors, inputs and outputs, and then checks that each node uses only values already known. Run
 * relies on that order: it looks values up by name, calls the matching operation and drops a value
 * after its last use. Failures travel up as a false or empty result with an error text.
 */
#include "engine/vision/OnnxModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace studio::vision {

// An empty shape counts as one element, a scalar, and a 0 dimension gives 0. ReadTensor and
// Allocate call CheckShape first, which bounds this product.
int64_t Tensor::Elements() const
{
    int64_t n = 1;
    for (int64_t d : shape)
        n *= d;
    return n;
}

// Null when the node lacks the attribute, so callers choose the default. The pointer refers into
// the node's own map.
const OnnxAttribute* OnnxNode::Attribute(const std::string& name) const
{
    auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : &it->second;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Protobuf wire format. Every read is bounds-checked; a fault sets `ok` to false and every later
// read then fails too, so callers check once at the end of a message.

enum WireType : uint32_t { kVarint = 0, kFixed64 = 1, kBytes = 2, kFixed32 = 5 };

// A cursor over bytes it does not own: the buffer must outlive the reader and the spans it
// returns. AtEnd is also true after a fault, so reading loops stop, and `ok` then tells a fault
// from a normal end.
struct Wire {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;

    bool AtEnd() const { return !ok || p >= end; }

    // Seven bits a byte, lowest first, with the high bit meaning that more follow: AC 02 is 44 +
    // (2 << 7) = 300. A tenth byte that still asks for more is a fault. Negative int64 values
    // arrive as their 64-bit two's complement, so a cast by the caller restores the sign.
    uint64_t Varint()
    {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p >= end) {
                ok = false;
                return 0;
            }
            const uint8_t b = *p++;
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80))
                return v;
        }
        ok = false;
        return 0;
    }

    // Copies with memcpy because the position may be unaligned. The bytes keep their order, so the
    // host must be little-endian, like the format.
    uint32_t Fixed32()
    {
        if (end - p < 4) {
            ok = false;
            return 0;
        }
        uint32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        return v;
    }

    std::span<const uint8_t> Bytes()
    {
        const uint64_t n = Varint();
        // The length is compared with the bytes left before it is narrowed or added to the
        // pointer, so a huge value cannot move `p` out of range.
        if (!ok || n > uint64_t(end - p)) {
            ok = false;
            return {};
        }
        std::span<const uint8_t> s(p, size_t(n));
        p += n;
        return s;
    }

    // Reads a field key; false at the end of the message or on a fault.
    bool Key(uint32_t& field, uint32_t& type)
    {
        if (AtEnd())
            return false;
        // The low three bits are the wire type and the rest is the field number: key 0x3A (58) is
        // field 7 of type 2, a length-delimited one.
        const uint64_t key = Varint();
        field = uint32_t(key >> 3);
        type = uint32_t(key & 7);
        return ok;
    }

    // Steps over a field the caller does not use. An unknown wire type has no known length, so
    // reading cannot go on and it counts as a fault.
    void Skip(uint32_t type)
    {
        switch (type) {
        case kVarint: Varint(); break;
        case kFixed64:
            if (end - p < 8)
                ok = false;
            else
                p += 8;
            break;
        case kBytes: Bytes(); break;
        case kFixed32: Fixed32(); break;
        default: ok = false; break;
        }
    }
};

// The new reader has its own `ok`, so a fault inside a nested message does not reach the parent;
// callers have to check both.
Wire Sub(std::span<const uint8_t> s) { return Wire{s.data(), s.data() + s.size()}; }

std::string AsString(std::span<const uint8_t> s) { return std::string(s.begin(), s.end()); }

// A repeated int64 field, packed or not.
bool ReadInts(Wire& w, uint32_t type, std::vector<int64_t>& out, size_t limit)
{
    // A packed list is one length-delimited block of varints, an unpacked one repeats the field
    // for each value. Both append to `out`, and the limit is tested after each value, so a long
    // list stops one past the limit instead of growing on.
    if (type == kBytes) {
        Wire packed = Sub(w.Bytes());
        while (w.ok && !packed.AtEnd()) {
            out.push_back(int64_t(packed.Varint()));
            if (out.size() > limit)
                return false;
        }
        return w.ok && packed.ok;
    }
    if (type != kVarint)
        return false;
    out.push_back(int64_t(w.Varint()));
    return w.ok && out.size() <= limit;
}

// As ReadInts, but with four-byte values, so a packed block whose length is not a multiple of 4 is
// refused before it is read.
bool ReadFloats(Wire& w, uint32_t type, std::vector<float>& out, size_t limit)
{
    auto one = [&](Wire& from) {
        const uint32_t bits = from.Fixed32();
        float f;
        std::memcpy(&f, &bits, 4);
        out.push_back(f);
    };
    if (type == kBytes) {
        Wire packed = Sub(w.Bytes());
        if ((packed.end - packed.p) % 4 != 0)
            return false;
        while (w.ok && !packed.AtEnd()) {
            one(packed);
            if (out.size() > limit)
                return false;
        }
        return w.ok && packed.ok;
    }
    if (type != kFixed32)
        return false;
    one(w);
    return w.ok && out.size() <= limit;
}

// ONNX codes for the two element types ReadTensor accepts.
constexpr int32_t kFloat = 1;
constexpr int32_t kInt64 = 7;

// Limits rank, each dimension and the total, and must pass before a tensor's storage is sized.
bool CheckShape(const std::vector<int64_t>& shape, std::string& error)
{
    if (shape.size() > 8) {
        error = "tensor of rank above 8";
        return false;
    }
    int64_t n = 1;
    for (int64_t d : shape) {
        if (d < 0 || d > OnnxModel::kMaxTensorElements) {
            error = "tensor dimension out of range";
            return false;
        }
        // A 0 dimension counts as 1 here, so it cannot hide oversized neighbours in the product.
        // Testing after each factor keeps the product within the limit before the next
        // multiplication.
        n *= std::max<int64_t>(d, 1);
        if (n > OnnxModel::kMaxTensorElements) {
            error = "tensor larger than the model limit";
            return false;
        }
    }
    return true;
}

// Fields may come in any order, so the type, shape, raw bytes and typed lists are gathered first
// and only combined once the message has ended. The element count must then match the shape
// exactly.
bool ReadTensor(std::span<const uint8_t> bytes, Tensor& t, std::string& name, std::string& error)
{
    Wire w = Sub(bytes);
    int32_t type = 0;
    std::span<const uint8_t> raw;
    std::vector<float> floats;
    std::vector<int64_t> ints;
    const size_t limit = size_t(OnnxModel::kMaxTensorElements);
    uint32_t field, wt;
    while (w.Key(field, wt)) {
        bool good = true;
        if (field == 1)
            good = ReadInts(w, wt, t.shape, 8);
        else if (field == 2 && wt == kVarint)
            type = int32_t(w.Varint());
        else if (field == 4)
            good = ReadFloats(w, wt, floats, limit);
        else if (field == 7)
            good = ReadInts(w, wt, ints, limit);
        else if (field == 8 && wt == kBytes)
            name = AsString(w.Bytes());
        else if (field == 9 && wt == kBytes)
            raw = w.Bytes();
        else
            w.Skip(wt);
        if (!good || !w.ok) {
            error = "malformed tensor";
            return false;
        }
    }
    // A fault while reading a key ends the loop without reaching the check inside it, so it is
    // caught here.
    if (!w.ok) {
        error = "malformed tensor";
        return false;
    }
    if (!CheckShape(t.shape, error))
        return false;
    const int64_t n = t.Elements();
    if (type == kFloat) {
        // Raw bytes win over the typed list when both are there. A 2 x 3 float tensor needs 24 of
        // them, copied in the host's byte order. A tensor with no elements has no raw bytes and
        // passes through the other branch.
        if (!raw.empty()) {
            if (int64_t(raw.size()) != n * 4) {
                error = "tensor data does not match its shape: " + name;
                return false;
            }
            t.data.resize(size_t(n));
            std::memcpy(t.data.data(), raw.data(), raw.size());
        } else {
            if (int64_t(floats.size()) != n) {
                error = "tensor data does not match its shape: " + name;
                return false;
            }
            t.data = std::move(floats);
        }
    } else if (type == kInt64) {
        // Tells the operations that the values are in `ints` and `data` is empty.
        t.isInt = true;
        if (!raw.empty()) {
            if (int64_t(raw.size()) != n * 8) {
                error = "tensor data does not match its shape: " + name;
                return false;
            }
            t.ints.resize(size_t(n));
            std::memcpy(t.ints.data(), raw.data(), raw.size());
        } else {
            if (int64_t(ints.size()) != n) {
                error = "tensor data does not match its shape: " + name;
                return false;
            }
            t.ints = std::move(ints);
        }
    } else {
        error = "unsupported tensor type " + std::to_string(type) + ": " + name;
        return false;
    }
    return true;
}

// Each kind of value has its own field: 2 a float, 3 an integer, 5 a tensor, 8 a list of integers.
// The name is returned separately because the caller uses it as the map key.
bool ReadAttribute(std::span<const uint8_t> bytes, std::string& name, OnnxAttribute& a, std::string& error)
{
    Wire w = Sub(bytes);
    uint32_t field, wt;
    a.present = true;
    while (w.Key(field, wt)) {
        bool good = true;
        if (field == 1 && wt == kBytes)
            name = AsString(w.Bytes());
        else if (field == 2 && wt == kFixed32) {
            const uint32_t bits = w.Fixed32();
            std::memcpy(&a.f, &bits, 4);
        } else if (field == 3 && wt == kVarint)
            a.i = int64_t(w.Varint());
        else if (field == 5 && wt == kBytes) {
            Tensor t;
            std::string tensorName;
            // ReadTensor has already written a more exact error, so it is passed on unchanged.
            if (!ReadTensor(w.Bytes(), t, tensorName, error))
                return false;
            a.tensor = std::move(t);
        } else if (field == 8)
            good = ReadInts(w, wt, a.ints, 64);
        else
            w.Skip(wt);
        if (!good || !w.ok) {
            error = "malformed attribute";
            return false;
        }
    }
    if (!w.ok)
        error = "malformed attribute";
    return w.ok;
}

// Inputs and outputs keep their file order, because operations find them by position; an empty
// input name stays in the list as a placeholder for an omitted one.
bool ReadNode(std::span<const uint8_t> bytes, OnnxNode& node, std::string& error)
{
    Wire w = Sub(bytes);
    uint32_t field, wt;
    while (w.Key(field, wt)) {
        if (field == 1 && wt == kBytes)
            node.inputs.push_back(AsString(w.Bytes()));
        else if (field == 2 && wt == kBytes)
            node.outputs.push_back(AsString(w.Bytes()));
        else if (field == 4 && wt == kBytes)
            node.opType = AsString(w.Bytes());
        else if (field == 5 && wt == kBytes) {
            std::string name;
            OnnxAttribute a;
            if (!ReadAttribute(w.Bytes(), name, a, error))
                return false;
            node.attributes[name] = std::move(a);
        } else
            w.Skip(wt);
        // Tested after each field, so a node cannot collect an unbounded list of names.
        if (node.inputs.size() > 16 || node.outputs.size() > 16) {
            error = "node with too many inputs or outputs";
            return false;
        }
    }
    if (!w.ok)
        error = "malformed node";
    return w.ok;
}

// Takes the name and the dimensions of a graph input or output, descending through four nested
// messages and skipping whatever else they hold. It writes no error text; Load supplies one.
bool ReadValueInfo(std::span<const uint8_t> bytes, OnnxModel::InputInfo& info)
{
    Wire w = Sub(bytes);
    uint32_t field, wt;
    while (w.Key(field, wt)) {
        if (field == 1 && wt == kBytes)
            info.name = AsString(w.Bytes());
        else if (field == 2 && wt == kBytes) {
            // TypeProto.tensor_type(1) -> shape(2) -> dim(1) -> dim_value(1)
            Wire type = Sub(w.Bytes());
            uint32_t f2, t2;
            while (type.Key(f2, t2)) {
                if (f2 != 1 || t2 != kBytes) {
                    type.Skip(t2);
                    continue;
                }
                Wire tensor = Sub(type.Bytes());
                uint32_t f3, t3;
                while (tensor.Key(f3, t3)) {
                    if (f3 != 2 || t3 != kBytes) {
                        tensor.Skip(t3);
                        continue;
                    }
                    Wire shape = Sub(tensor.Bytes());
                    uint32_t f4, t4;
                    while (shape.Key(f4, t4)) {
                        if (f4 != 1 || t4 != kBytes) {
                            shape.Skip(t4);
                            continue;
                        }
                        Wire dim = Sub(shape.Bytes());
                        // Stays -1 for a dimension without a fixed number, such as a symbolic
                        // batch size.
                        int64_t value = -1;
                        uint32_t f5, t5;
                        while (dim.Key(f5, t5)) {
                            if (f5 == 1 && t5 == kVarint)
                                value = int64_t(dim.Varint());
                            else
                                dim.Skip(t5);
                        }
                        if (!dim.ok || info.shape.size() >= 8)
                            return false;
                        info.shape.push_back(value);
                    }
                    if (!shape.ok)
                        return false;
                }
                if (!tensor.ok)
                    return false;
            }
            if (!type.ok)
                return false;
        } else
            w.Skip(wt);
    }
    return w.ok;
}

// ---------------------------------------------------------------------------------------------
// Operations. Each checks its inputs and returns false with an error text when they do not fit.

using Shape = std::vector<int64_t>;

// Names the operation and its first output so the node can be found in the graph. It returns false
// so that an operation can report and leave in one statement.
bool Fail(std::string& error, const OnnxNode& node, const std::string& what)
{
    error = node.opType + " (" + (node.outputs.empty() ? std::string("?") : node.outputs[0]) + "): " + what;
    return false;
}

// An attribute that is there but has an empty list also gets the fallback.
std::vector<int64_t> IntsOr(const OnnxNode& node, const char* name, std::vector<int64_t> fallback)
{
    const OnnxAttribute* a = node.Attribute(name);
    return a && !a->ints.empty() ? a->ints : fallback;
}

// Prepares a float output filled with zeros, refusing shapes that CheckShape would not accept in a
// file. Operations that keep the input's shape copy the input instead.
bool Allocate(Tensor& out, Shape shape, std::string& error, const OnnxNode& node)
{
    for (int64_t d : shape)
        if (d < 0)
            return Fail(error, node, "negative dimension");
    std::string shapeError;
    if (!CheckShape(shape, shapeError))
        return Fail(error, node, shapeError);
    out.shape = std::move(shape);
    out.isInt = false;
    out.data.assign(size_t(out.Elements()), 0.0f);
    return true;
}

// Two-dimensional convolution over channel planes. The output starts as the bias, and each kernel
// weight then adds its scaled, shifted copy of an input plane, so padding never has to be stored.
// Weights are laid out as output channel, input channel within the group, row, column.
bool Conv(const OnnxNode& node, const Tensor& x, const Tensor& w, const Tensor* b, Tensor& out,
          std::string& error)
{
    if (x.isInt || w.isInt || x.shape.size() != 4 || w.shape.size() != 4 || x.shape[0] != 1)
        return Fail(error, node, "needs float NCHW input and weights, batch 1");
    const int64_t C = x.shape[1], H = x.shape[2], W = x.shape[3];
    const int64_t M = w.shape[0], kC = w.shape[1], kH = w.shape[2], kW = w.shape[3];
    const OnnxAttribute* g = node.Attribute("group");
    const int64_t group = g ? g->i : 1;
    // Each group sees C / group input channels. In a depthwise layer with 32 channels, group is 32
    // and the weights have shape [32, 1, kH, kW].
    if (group < 1 || C % group != 0 || M % group != 0 || kC != C / group)
        return Fail(error, node, "channels do not match the weights");
    const auto strides = IntsOr(node, "strides", {1, 1});
    const auto pads = IntsOr(node, "pads", {0, 0, 0, 0});
    const auto dil = IntsOr(node, "dilations", {1, 1});
    if (strides.size() != 2 || pads.size() != 4 || dil.size() != 2 || strides[0] < 1 || strides[1] < 1 ||
        dil[0] != 1 || dil[1] != 1 || kH < 1 || kW < 1)
        return Fail(error, node, "unsupported strides, pads or dilations");
    for (int64_t p : pads)
        if (p < 0 || p > 64)
            return Fail(error, node, "unsupported pads");
    if (const OnnxAttribute* auto_pad = node.Attribute("auto_pad"); auto_pad && auto_pad->i != 0)
        return Fail(error, node, "auto_pad is not supported");
    // The bias holds one value for each output channel.
    if (b && (b->isInt || b->Elements() != M))
        return Fail(error, node, "bias does not match the output channels");
    const int64_t padT = pads[0], padL = pads[1], padB = pads[2], padR = pads[3];
    // For example, 128 rows, a kernel of 3, one row of padding below and stride 2 give (128 + 1 -
    // 3) / 2 + 1 = 64.
    const int64_t outH = (H + padT + padB - kH) / strides[0] + 1;
    const int64_t outW = (W + padL + padR - kW) / strides[1] + 1;
    if (outH < 1 || outW < 1)
        return Fail(error, node, "kernel larger than its input");
    if (!Allocate(out, {1, M, outH, outW}, error, node))
        return false;

    const float* X = x.data.data();
    const float* Wt = w.data.data();
    float* Y = out.data.data();
    const int64_t plane = outH * outW;
    // Has to come before the loops below, which only add to the output.
    for (int64_t m = 0; m < M; ++m) {
        const float bias = b ? b->data[size_t(m)] : 0.0f;
        std::fill(Y + m * plane, Y + (m + 1) * plane, bias);
    }

    const int64_t sy = strides[0], sx = strides[1];
    // Only without stride, padding or groups do input and output planes have the same size and
    // line up element by element, as the loops below assume.
    if (kH == 1 && kW == 1 && sy == 1 && sx == 1 && group == 1 && padT == 0 && padL == 0 && padB == 0 &&
        padR == 0) {
        // Pointwise: Y[m] += W[m][c] * X[c], with whole contiguous planes as the inner loop; four
        // output channels at a time, so each input value is loaded once for four of them.
        int64_t m = 0;
        for (; m + 4 <= M; m += 4) {
            float* y0 = Y + m * plane;
            float* y1 = y0 + plane;
            float* y2 = y1 + plane;
            float* y3 = y2 + plane;
            for (int64_t c = 0; c < C; ++c) {
                // With a 1 x 1 kernel each output channel has C weights in a row, so weight (m, c)
                // is at m * C + c.
                const float k0 = Wt[m * C + c], k1 = Wt[(m + 1) * C + c], k2 = Wt[(m + 2) * C + c],
                            k3 = Wt[(m + 3) * C + c];
                const float* xc = X + c * plane;
                for (int64_t i = 0; i < plane; ++i) {
                    const float v = xc[i];
                    y0[i] += k0 * v;
                    y1[i] += k1 * v;
                    y2[i] += k2 * v;
                    y3[i] += k3 * v;
                }
            }
        }
        // The channels left over when M is not a multiple of 4: with M = 10, the loop above does 8
        // and this one 2.
        for (; m < M; ++m) {
            float* y = Y + m * plane;
            for (int64_t c = 0; c < C; ++c) {
                const float k = Wt[m * C + c];
                const float* xc = X + c * plane;
                for (int64_t i = 0; i < plane; ++i)
                    y[i] += k * xc[i];
            }
        }
        return true;
    }

    const int64_t inPerGroup = C / group, outPerGroup = M / group;
    for (int64_t m = 0; m < M; ++m) {
        // With C = 4, M = 8 and two groups, output channel 5 is in group 5 / 4 = 1 and reads input
        // channels 2 and 3.
        const int64_t grp = m / outPerGroup;
        float* y = Y + m * plane;
        for (int64_t ci = 0; ci < inPerGroup; ++ci) {
            const int64_t c = grp * inPerGroup + ci;
            const float* xc = X + c * H * W;
            const float* k = Wt + (m * inPerGroup + ci) * kH * kW;
            for (int64_t ky = 0; ky < kH; ++ky) {
                for (int64_t kx = 0; kx < kW; ++kx) {
                    const float kv = k[ky * kW + kx];
                    // Output columns whose input column ox*sx - padL + kx lies inside [0, W).
                    const int64_t dx = kx - padL;
                    // The first column is -dx / sx rounded up. For a kernel of 3 with W = 8,
                    // padding 1 on both sides, stride 2 and kx = 0, dx is -1, so x0 is 1, and x1
                    // is (8 + 1 - 1) / 2 + 1 = 5, capped at outW = 4. Columns left out would read
                    // padding, which is zero and adds nothing.
                    int64_t x0 = dx >= 0 ? 0 : (-dx + sx - 1) / sx;
                    int64_t x1 = std::min(outW, W - dx > 0 ? (W - dx - 1) / sx + 1 : 0);
                    for (int64_t oy = 0; oy < outH; ++oy) {
                        const int64_t iy = oy * sy - padT + ky;
                        // Rows that fall in the padding are skipped for the same reason.
                        if (iy < 0 || iy >= H)
                            continue;
                        const float* row = xc + iy * W;
                        float* yrow = y + oy * outW;
                        // Stride 1 has its own loop because the input is then read contiguously,
                        // without a multiplication for each column.
                        if (sx == 1) {
                            for (int64_t ox = x0; ox < x1; ++ox)
                                yrow[ox] += kv * row[ox + dx];
                        } else {
                            for (int64_t ox = x0; ox < x1; ++ox)
                                yrow[ox] += kv * row[ox * sx + dx];
                        }
                    }
                }
            }
        }
    }
    return true;
}

// Takes the largest value of each window, channel by channel. A 5 x 5 plane with a 2 x 2 kernel
// and stride 2 gives (5 - 2) / 2 + 1 = 2 each way; the last row and column fit no full window and
// are left out.
bool MaxPool(const OnnxNode& node, const Tensor& x, Tensor& out, std::string& error)
{
    if (x.isInt || x.shape.size() != 4 || x.shape[0] != 1)
        return Fail(error, node, "needs float NCHW input, batch 1");
    // A missing kernel_shape comes back as an empty list and is refused by the size check below.
    const auto kernel = IntsOr(node, "kernel_shape", {});
    const auto strides = IntsOr(node, "strides", {1, 1});
    const auto pads = IntsOr(node, "pads", {0, 0, 0, 0});
    if (kernel.size() != 2 || strides.size() != 2 || pads.size() != 4 || kernel[0] < 1 || kernel[1] < 1 ||
        strides[0] < 1 || strides[1] < 1 || kernel[0] > 64 || kernel[1] > 64)
        return Fail(error, node, "unsupported kernel or strides");
    for (int64_t p : pads)
        if (p != 0)
            return Fail(error, node, "padded pooling is not supported");
    const int64_t C = x.shape[1], H = x.shape[2], W = x.shape[3];
    const int64_t outH = (H - kernel[0]) / strides[0] + 1, outW = (W - kernel[1]) / strides[1] + 1;
    if (outH < 1 || outW < 1)
        return Fail(error, node, "kernel larger than its input");
    if (!Allocate(out, {1, C, outH, outW}, error, node))
        return false;
    for (int64_t c = 0; c < C; ++c)
        for (int64_t oy = 0; oy < outH; ++oy)
            for (int64_t ox = 0; ox < outW; ++ox) {
                // Starts below every finite number, so a window of only negative values still
                // yields its own maximum.
                float best = -std::numeric_limits<float>::infinity();
                for (int64_t ky = 0; ky < kernel[0]; ++ky)
                    for (int64_t kx = 0; kx < kernel[1]; ++kx)
                        best = std::max(best, x.data[size_t((c * H + oy * strides[0] + ky) * W + ox * strides[1] + kx)]);
                out.data[size_t((c * outH + oy) * outW + ox)] = best;
            }
    return true;
}

// Output axis i is input axis perm[i]. With perm {0, 2, 3, 1}, a [1, 2, 3, 4] input becomes [1, 3,
// 4, 2], which moves channels last.
bool Transpose(const OnnxNode& node, const Tensor& x, Tensor& out, std::string& error)
{
    const size_t rank = x.shape.size();
    std::vector<int64_t> perm = IntsOr(node, "perm", {});
    // Without a perm attribute the axes are reversed, as ONNX defines.
    if (perm.empty())
        for (size_t i = 0; i < rank; ++i)
            perm.push_back(int64_t(rank - 1 - i));
    if (perm.size() != rank || x.isInt)
        return Fail(error, node, "permutation does not match the rank");
    // A repeated axis would leave another one out, so each may appear once; with the matching rank
    // that makes the list a true permutation.
    std::vector<bool> seen(rank, false);
    for (int64_t p : perm) {
        if (p < 0 || size_t(p) >= rank || seen[size_t(p)])
            return Fail(error, node, "not a permutation");
        seen[size_t(p)] = true;
    }
    Shape shape(rank);
    for (size_t i = 0; i < rank; ++i)
        shape[i] = x.shape[size_t(perm[i])];
    if (!Allocate(out, shape, error, node))
        return false;
    // How far one step along each input axis moves in the flat data: shape [1, 2, 3, 4] gives 24,
    // 12, 4, 1. With the permutation above, a step along the last output axis therefore moves 12
    // in the source.
    std::vector<int64_t> inStride(rank, 1);
    for (size_t i = rank; i-- > 1;)
        inStride[i - 1] = inStride[i] * x.shape[i];
    std::vector<int64_t> index(rank, 0);
    const int64_t n = out.Elements();
    for (int64_t o = 0; o < n; ++o) {
        int64_t src = 0;
        for (size_t i = 0; i < rank; ++i)
            src += index[i] * inStride[size_t(perm[i])];
        out.data[size_t(o)] = x.data[size_t(src)];
        // Counts up like an odometer: the last output axis moves fastest, and an axis that reaches
        // its end returns to 0 and carries into the one before it. This keeps `index` in step with
        // `o`.
        for (size_t i = rank; i-- > 0;) {
            if (++index[i] < shape[i])
                break;
            index[i] = 0;
        }
    }
    return true;
}

// Gives the same elements a new shape without moving any of them; the target shape is itself an
// int64 tensor.
bool Reshape(const OnnxNode& node, const Tensor& x, const Tensor& shapeTensor, Tensor& out, std::string& error)
{
    if (!shapeTensor.isInt || shapeTensor.shape.size() != 1)
        return Fail(error, node, "shape must be a list of int64");
    Shape shape = shapeTensor.ints;
    int64_t known = 1;
    int inferred = -1;
    for (size_t i = 0; i < shape.size(); ++i) {
        // A 0 copies the input's dimension at the same position. It is resolved first, so the
        // copied size then counts towards the known product.
        if (shape[i] == 0) {
            if (i >= x.shape.size())
                return Fail(error, node, "a 0 dimension beyond the input's rank");
            shape[i] = x.shape[i];
        }
        if (shape[i] == -1) {
            if (inferred >= 0)
                return Fail(error, node, "more than one -1 dimension");
            inferred = int(i);
        } else if (shape[i] < 0) {
            return Fail(error, node, "negative dimension");
        } else {
            known *= shape[i];
            if (known > OnnxModel::kMaxTensorElements)
                return Fail(error, node, "shape too large");
        }
    }
    const int64_t n = x.Elements();
    // The one -1 takes whatever is left: 8192 elements reshaped to {1, 512, -1} give 8192 / 512 =
    // 16. A known product of 0 leaves it undetermined and is refused before the division.
    if (inferred >= 0) {
        if (known == 0 || n % known != 0)
            return Fail(error, node, "cannot infer the -1 dimension");
        shape[size_t(inferred)] = n / known;
    } else if (known != n) {
        return Fail(error, node, "element count changes");
    }
    // Copies the values of either type along with the type flag, so integer tensors can be
    // reshaped too.
    out = x;
    out.shape = shape;
    return true;
}

// Joins float tensors along one axis; their sizes may differ on that axis alone.
bool Concat(const OnnxNode& node, const std::vector<const Tensor*>& parts, Tensor& out, std::string& error)
{
    const OnnxAttribute* a = node.Attribute("axis");
    if (parts.empty() || !a)
        return Fail(error, node, "needs inputs and an axis");
    const size_t rank = parts[0]->shape.size();
    // A negative axis counts from the end: -1 at rank 3 is axis 2.
    int64_t axis = a->i < 0 ? a->i + int64_t(rank) : a->i;
    if (axis < 0 || size_t(axis) >= rank)
        return Fail(error, node, "axis out of range");
    Shape shape = parts[0]->shape;
    // Cleared so the loop can add up every part's size, the first one included.
    shape[size_t(axis)] = 0;
    for (const Tensor* t : parts) {
        if (t->isInt || t->shape.size() != rank)
            return Fail(error, node, "inputs differ in rank or type");
        for (size_t i = 0; i < rank; ++i)
            if (i != size_t(axis) && t->shape[i] != parts[0]->shape[i])
                return Fail(error, node, "inputs differ outside the axis");
        shape[size_t(axis)] += t->shape[size_t(axis)];
    }
    if (!Allocate(out, shape, error, node))
        return false;
    // `outer` counts the positions before the axis, `inner` the elements behind one step along it.
    // Joining [1, 512, 16] and [1, 384, 16] on axis 1 has outer 1 and inner 16, so blocks of 8192
    // and 6144 values are copied in turn to form [1, 896, 16].
    int64_t outer = 1, inner = 1;
    for (size_t i = 0; i < size_t(axis); ++i)
        outer *= shape[i];
    for (size_t i = size_t(axis) + 1; i < rank; ++i)
        inner *= shape[i];
    float* dst = out.data.data();
    for (int64_t o = 0; o < outer; ++o)
        for (const Tensor* t : parts) {
            const int64_t chunk = t->shape[size_t(axis)] * inner;
            std::copy_n(t->data.data() + o * chunk, chunk, dst);
            dst += chunk;
        }
    return true;
}

// The input's values, not its size, are the output shape. The fill is 0 unless the `value`
// attribute holds a float tensor with exactly one element.
bool ConstantOfShape(const OnnxNode& node, const Tensor& shapeTensor, Tensor& out, std::string& error)
{
    if (!shapeTensor.isInt || shapeTensor.shape.size() != 1)
        return Fail(error, node, "shape must be a list of int64");
    float value = 0.0f;
    if (const OnnxAttribute* a = node.Attribute("value"); a && a->tensor) {
        if (a->tensor->isInt || a->tensor->data.size() != 1)
            return Fail(error, node, "only a float fill value is supported");
        value = a->tensor->data[0];
    }
    if (!Allocate(out, shapeTensor.ints, error, node))
        return false;
    std::fill(out.data.begin(), out.data.end(), value);
    return true;
}

bool Add(const OnnxNode& node, const Tensor& a, const Tensor& b, Tensor& out, std::string& error)
{
    if (a.isInt || b.isInt)
        return Fail(error, node, "float inputs only");
    // Equal shapes mean equal element counts, so one index serves both.
    if (a.shape == b.shape) {
        out = a;
        for (size_t i = 0; i < out.data.size(); ++i)
            out.data[i] += b.data[i];
        return true;
    }
    // A per-channel constant ([C] or [C,1,1] against NCHW) is the one broadcast a conv net needs.
    if (a.shape.size() == 4 && a.shape[0] == 1 && b.Elements() == a.shape[1]) {
        // Value c of `b` is added to the whole of plane c. Only the second input is spread this
        // way; the first has to be the full tensor.
        out = a;
        const int64_t plane = a.shape[2] * a.shape[3];
        for (int64_t c = 0; c < a.shape[1]; ++c)
            for (int64_t i = 0; i < plane; ++i)
                out.data[size_t(c * plane + i)] += b.data[size_t(c)];
        return true;
    }
    return Fail(error, node, "shapes do not match");
}

// Load refuses any operation outside this set. It has to agree with the chain of names in Run, so
// a new operation needs an entry in both.
const std::set<std::string>& SupportedOps()
{
    static const std::set<std::string> ops = {"Conv", "Relu", "Add", "MaxPool", "Concat",
                                              "ConstantOfShape", "Transpose", "Reshape"};
    return ops;
}

} // namespace

std::unique_ptr<OnnxModel> OnnxModel::Load(std::span<const uint8_t> bytes, std::string& error)
{
    if (bytes.empty()) {
        error = "empty model file";
        return nullptr;
    }
    // Refused before any parsing, which bounds the memory a file can ask for through its own
    // bytes.
    if (bytes.size() > kMaxFileBytes) {
        error = "model file larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
        return nullptr;
    }
    auto model = std::unique_ptr<OnnxModel>(new OnnxModel());
    Wire w = Sub(bytes);
    std::span<const uint8_t> graph;
    uint32_t field, wt;
    while (w.Key(field, wt)) {
        // Field 7 of the outer message is the graph. The span points into the caller's bytes,
        // which are needed only until Load returns, since tensors and names are copied.
        if (field == 7 && wt == kBytes)
            graph = w.Bytes();
        else
            w.Skip(wt);
    }
    if (!w.ok || graph.empty()) {
        error = "not an ONNX model (no graph)";
        return nullptr;
    }

    std::set<std::string> initializerNames;
    std::vector<InputInfo> declared;
    Wire g = Sub(graph);
    while (g.Key(field, wt)) {
        // The graph fields used here are all length-delimited, so other wire types can be passed
        // over.
        if (wt != kBytes) {
            g.Skip(wt);
            continue;
        }
        const auto body = g.Bytes();
        // A body cut short must not be parsed; the check after the loop reports it.
        if (!g.ok)
            break;
        if (field == 1) {
            OnnxNode node;
            if (!ReadNode(body, node, error))
                return nullptr;
            model->nodes.push_back(std::move(node));
            if (model->nodes.size() > kMaxNodes) {
                error = "too many nodes";
                return nullptr;
            }
        } else if (field == 5) {
            Tensor t;
            std::string name;
            if (!ReadTensor(body, t, name, error))
                return nullptr;
            initializerNames.insert(name);
            // If a name occurs twice, the later tensor replaces the earlier one.
            model->initializers[name] = std::move(t);
        } else if (field == 11) {
            InputInfo info;
            if (!ReadValueInfo(body, info)) {
                error = "malformed graph input";
                return nullptr;
            }
            declared.push_back(std::move(info));
        } else if (field == 12) {
            InputInfo info;
            if (!ReadValueInfo(body, info)) {
                error = "malformed graph output";
                return nullptr;
            }
            model->outputs.push_back(info.name);
        }
    }
    if (!g.ok) {
        error = "truncated or malformed graph";
        return nullptr;
    }
    // Files may list their constant tensors among the graph inputs as well. Those already have
    // values, so only the rest must be fed to Run. This waits until the whole graph is read
    // because either list may come first.
    for (auto& in : declared)
        if (!initializerNames.count(in.name))
            model->inputs.push_back(std::move(in));
    if (model->nodes.empty() || model->outputs.empty() || model->inputs.empty()) {
        error = "the graph has no nodes, inputs or outputs";
        return nullptr;
    }

    // Every operation is known and every value is produced before it is used.
    std::set<std::string> known = initializerNames;
    for (const auto& in : model->inputs)
        known.insert(in.name);
    for (const auto& node : model->nodes) {
        if (!SupportedOps().count(node.opType)) {
            error = "unsupported operation " + node.opType;
            return nullptr;
        }
        // An empty name stands for an omitted optional input and is not looked up.
        for (const auto& in : node.inputs)
            if (!in.empty() && !known.count(in)) {
                error = node.opType + " uses " + in + " before it is produced";
                return nullptr;
            }
        if (node.outputs.empty()) {
            error = node.opType + " has no output";
            return nullptr;
        }
        // Added only after the node's inputs were checked, so a node cannot use its own output.
        for (const auto& out : node.outputs)
            known.insert(out);
    }
    for (const auto& out : model->outputs)
        if (!known.count(out)) {
            error = "graph output " + out + " is never produced";
            return nullptr;
        }
    return model;
}

// Works on local maps and leaves the model unchanged. Feeds are copied in, and a feed whose name
// is not a model input is ignored.
std::optional<std::map<std::string, Tensor>> OnnxModel::Run(const std::map<std::string, Tensor>& feeds,
                                                            std::string& error) const
{
    std::map<std::string, Tensor> values;
    for (const auto& in : inputs) {
        auto it = feeds.find(in.name);
        if (it == feeds.end()) {
            error = "missing input " + in.name;
            return std::nullopt;
        }
        // Operations compute their indices from the shape alone, so the data must really have that
        // many elements.
        if (it->second.isInt || int64_t(it->second.data.size()) != it->second.Elements()) {
            error = "input " + in.name + " is not a float tensor of its shape";
            return std::nullopt;
        }
        values[in.name] = it->second;
    }
    // The last node that reads each value, so intermediate tensors are freed as soon as possible.
    std::map<std::string, size_t> lastUse;
    // Later nodes overwrite earlier ones, which leaves the index of the last reader.
    for (size_t i = 0; i < nodes.size(); ++i)
        for (const auto& in : nodes[i].inputs)
            lastUse[in] = i;
    const std::set<std::string> graphOutputs(outputs.begin(), outputs.end());

    // Computed values come before constants of the same name. The pointer refers into a map, whose
    // entries stay in place when others are added, so nothing is copied for a lookup.
    auto find = [&](const std::string& name) -> const Tensor* {
        if (auto it = values.find(name); it != values.end())
            return &it->second;
        if (auto it = initializers.find(name); it != initializers.end())
            return &it->second;
        return nullptr;
    };

    for (size_t i = 0; i < nodes.size(); ++i) {
        const OnnxNode& node = nodes[i];
        std::vector<const Tensor*> in;
        for (const auto& name : node.inputs) {
            const Tensor* t = name.empty() ? nullptr : find(name);
            if (!name.empty() && !t) {
                error = node.opType + ": missing value " + name;
                return std::nullopt;
            }
            in.push_back(t);
        }
        // Checks that the first n inputs are there and not omitted, so the calls below may
        // dereference them. The count is tested first because the range would otherwise run past
        // the list.
        auto need = [&](size_t n) {
            if (in.size() < n || std::any_of(in.begin(), in.begin() + long(n), [](const Tensor* t) { return !t; })) {
                Fail(error, node, "needs " + std::to_string(n) + " inputs");
                return false;
            }
            return true;
        };
        Tensor out;
        bool good = false;
        const std::string& op = node.opType;
        if (op == "Conv")
            good = need(2) && Conv(node, *in[0], *in[1], in.size() > 2 ? in[2] : nullptr, out, error);
        else if (op == "Relu") {
            good = need(1) && !in[0]->isInt;
            if (good) {
                out = *in[0];
                for (float& v : out.data)
                    v = v > 0.0f ? v : 0.0f;
            } else if (error.empty())
                Fail(error, node, "float input only");
        } else if (op == "Add")
            good = need(2) && Add(node, *in[0], *in[1], out, error);
        else if (op == "MaxPool")
            good = need(1) && MaxPool(node, *in[0], out, error);
        else if (op == "Concat")
            good = need(in.size()) && Concat(node, in, out, error);
        else if (op == "ConstantOfShape")
            good = need(1) && ConstantOfShape(node, *in[0], out, error);
        else if (op == "Transpose")
            good = need(1) && Transpose(node, *in[0], out, error);
        else if (op == "Reshape")
            good = need(2) && Reshape(node, *in[0], *in[1], out, error);
        else
            Fail(error, node, "unsupported operation");
        if (!good)
            return std::nullopt;
        // Stored only once the operation is done, since its inputs point into this same map. The
        // supported operations yield one tensor, kept under the first output name.
        values[node.outputs[0]] = std::move(out);
        // Constants are not in `values`, so erasing their names changes nothing, nor does a second
        // erase when a node reads one value twice. Graph outputs are kept for the result below.
        for (const auto& name : node.inputs) {
            auto it = lastUse.find(name);
            if (it != lastUse.end() && it->second == i && !graphOutputs.count(name))
                values.erase(name);
        }
    }
    std::map<std::string, Tensor> result;
    for (const auto& name : outputs) {
        auto it = values.find(name);
        if (it == values.end()) {
            error = "graph output " + name + " was not produced";
            return std::nullopt;
        }
        // Moved, not copied, as `values` is discarded on return.
        result[name] = std::move(it->second);
    }
    return result;
}

} // namespace studio::vision
