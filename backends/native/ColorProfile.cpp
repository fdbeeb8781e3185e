#include "backends/native/ColorProfile.h"

#include <lcms2.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace studio {

namespace {

// Little CMS objects, each closed by its own function.
struct Context {
    cmsContext c = cmsCreateContext(nullptr, nullptr);
    ~Context()
    {
        if (c)
            cmsDeleteContext(c);
    }
};
struct Profile {
    cmsHPROFILE p = nullptr;
    ~Profile()
    {
        if (p)
            cmsCloseProfile(p);
    }
};
struct Transform {
    cmsHTRANSFORM t = nullptr;
    ~Transform()
    {
        if (t)
            cmsDeleteTransform(t);
    }
};

void Say(std::string* note, const char* text)
{
    if (note)
        *note = text;
}

// A lattice of colours through the transform: when none moves by more than a level, the
// profile is sRGB in all but name and the picture is left as it is.
bool IsIdentity(cmsHTRANSFORM t)
{
    constexpr int steps = 8;
    uint8_t in[steps * steps * steps * 4], out[sizeof in];
    uint8_t* p = in;
    for (int r = 0; r < steps; ++r)
        for (int g = 0; g < steps; ++g)
            for (int b = 0; b < steps; ++b, p += 4) {
                p[0] = uint8_t(r * 255 / (steps - 1));
                p[1] = uint8_t(g * 255 / (steps - 1));
                p[2] = uint8_t(b * 255 / (steps - 1));
                p[3] = 255;
            }
    cmsDoTransform(t, in, out, steps * steps * steps);
    for (size_t i = 0; i < sizeof in; ++i)
        if (std::abs(int(in[i]) - int(out[i])) > 1)
            return false;
    return true;
}

} // namespace

bool ColorProfile::ToSrgb(std::span<const uint8_t> profile, uint8_t* rgba, size_t pixels, std::string* note)
{
    if (profile.empty() || profile.size() > maxProfileBytes) {
        Say(note, "no usable colour profile");
        return false;
    }
    Context ctx;
    if (!ctx.c) {
        Say(note, "colour management unavailable");
        return false;
    }
    Profile source { cmsOpenProfileFromMemTHR(ctx.c, profile.data(), cmsUInt32Number(profile.size())) };
    if (!source.p) {
        Say(note, "colour profile is not a valid ICC profile: colours left as stored");
        return false;
    }
    if (cmsGetColorSpace(source.p) != cmsSigRgbData) {
        Say(note, "colour profile is not an RGB one: colours left as stored");
        return false;
    }
    Profile srgb { cmsCreate_sRGBProfileTHR(ctx.c) };
    Transform t { srgb.p ? cmsCreateTransformTHR(ctx.c, source.p, TYPE_RGBA_8, srgb.p, TYPE_RGBA_8,
                               INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_COPY_ALPHA)
                         : nullptr };
    if (!t.t) {
        Say(note, "colour profile cannot be converted to sRGB: colours left as stored");
        return false;
    }
    if (IsIdentity(t.t)) {
        Say(note, "colour profile is sRGB");
        return false;
    }
    // Through a small buffer: Little CMS does not promise in-place conversion.
    constexpr size_t chunk = 16384;
    const std::unique_ptr<uint8_t[]> converted(new uint8_t[chunk * 4]);
    for (size_t at = 0; at < pixels; at += chunk) {
        const size_t n = std::min(chunk, pixels - at);
        cmsDoTransform(t.t, rgba + at * 4, converted.get(), cmsUInt32Number(n));
        std::memcpy(rgba + at * 4, converted.get(), n * 4);
    }
    Say(note, "converted to sRGB by its colour profile");
    return true;
}

std::vector<uint8_t> ColorProfile::FromJpeg(std::span<const uint8_t> b)
{
    static constexpr uint8_t tag[12] = { 'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0 };
    std::vector<std::span<const uint8_t>> pieces;
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return {};
    size_t at = 2;
    // The profile's APP2 segments all come before the first scan.
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF)
            break;
        const uint8_t marker = b[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        if (marker == 0xDA || marker == 0xD9)
            break;
        const size_t length = size_t(b[at]) << 8 | b[at + 1];
        if (length < 2 || at + length > b.size())
            break;
        if (marker == 0xE2 && length >= 2 + 14 && std::memcmp(&b[at + 2], tag, 12) == 0) {
            const size_t seq = b[at + 14], count = b[at + 15];
            if (count == 0 || seq == 0 || seq > count || (!pieces.empty() && pieces.size() != count))
                return {};
            pieces.resize(count);
            if (!pieces[seq - 1].empty())
                return {}; // the same piece twice
            pieces[seq - 1] = b.subspan(at + 16, length - 16);
        }
        at += length;
    }
    std::vector<uint8_t> whole;
    for (const auto& piece : pieces) {
        if (piece.empty() || whole.size() + piece.size() > maxProfileBytes)
            return {};
        whole.insert(whole.end(), piece.begin(), piece.end());
    }
    return whole;
}

std::vector<uint8_t> ColorProfile::FromWebP(std::span<const uint8_t> webp)
{
    const WebPData data { webp.data(), webp.size() };
    const std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demux(WebPDemux(&data), WebPDemuxDelete);
    if (!demux || !(WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG))
        return {};
    WebPChunkIterator chunk;
    std::vector<uint8_t> profile;
    if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk)) {
        if (chunk.chunk.size <= maxProfileBytes)
            profile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    return profile;
}

} // namespace studio
