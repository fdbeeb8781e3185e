/*
 * Pulls ICC profiles out of JPEG and WebP bytes, or builds one from primaries, and rewrites RGBA
 * pixels into sRGB with them. The extracting and building functions return profile bytes, empty on
 * failure, which is the form ToSrgb takes; it turns an empty profile down at once. ToSrgb opens
 * the bytes with Little CMS, probes the transform on a small lattice of colours, then converts
 * through MatrixShaper when the profile is plain matrix and curves, or through the library's
 * transform otherwise. No state is kept between calls.
 */
#include "backends/native/ColorProfile.h"

#include <lcms2.h>
#include <webp/demux.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace studio {

namespace {

// Little CMS objects, each closed by its own function.
struct Context {
    // The context must outlive every handle made in it. Locals are destroyed in reverse order, so
    // a function declares its Context before its Profile and Transform objects.
    cmsContext c = cmsCreateContext(nullptr, nullptr);
    ~Context()
    {
        if (c)
            cmsDeleteContext(c);
    }
};
// Owns its handle: a copy would close the same handle twice, so these are built in place from the
// library call. A null handle is skipped on destruction.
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
    // Eight steps give the levels 0, 36, 72, 109, 145, 182, 218 and 255 in each channel: 512
    // colours, 2048 bytes an array.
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
    // Alpha bytes are compared as well, and match because the transform is created to copy alpha.
    // A difference of 1 passes as rounding; a difference of 2 in one channel is enough to convert
    // the picture.
    for (size_t i = 0; i < sizeof in; ++i)
        if (std::abs(int(in[i]) - int(out[i])) > 1)
            return false;
    return true;
}

// The three colorants of a matrix/curve profile as the columns of its RGB-to-PCS matrix.
bool ReadColorants(cmsHPROFILE p, double m[3][3])
{
    const cmsTagSignature tags[3] = { cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag };
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, tags[c]));
        if (!xyz)
            return false;
        // Rows are X, Y and Z, columns are the channels, so the matrix times a linear (r, g, b)
        // gives XYZ.
        m[0][c] = xyz->X, m[1][c] = xyz->Y, m[2][c] = xyz->Z;
    }
    return true;
}

bool Invert(const double m[3][3], double out[3][3])
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
        + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // A determinant this close to zero means the colorants do not span the colour space, and the
    // division below would blow up.
    if (std::abs(det) < 1e-9)
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Cyclic indices give each cofactor its sign without a separate factor, and taking the
            // row from c and the column from r transposes them. For r = 0, c = 1 this yields
            // m[2][1] * m[0][2] - m[2][2] * m[0][1].
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return true;
}

// A matrix/curve profile (every camera and phone profile: Display P3, Adobe RGB) to sRGB by its
// own arithmetic, which is what Little CMS computes for the relative colorimetric intent, at a
// sixth of its time: each channel through the profile's curve into light, the 3 x 3 matrix from
// the profile's colorants to sRGB's, clipped, and through sRGB's curve by a table fine enough
// to be exact to the level.
class MatrixShaper {
public:
    // Fills the tables Convert reads, so Convert may run only after this returned true; a false
    // return can leave them partly filled. Colorants in ICC profiles are already relative to the
    // shared D50 white, so the two matrices combine without a further white point step.
    bool Build(cmsHPROFILE source, cmsHPROFILE srgb)
    {
        double from[3][3], to[3][3], back[3][3];
        if (!ReadColorants(source, from) || !ReadColorants(srgb, to) || !Invert(to, back))
            return false;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (int k = 0; k < 3; ++k)
                    v += back[r][k] * from[k][c];
                matrix[r][c] = float(v);
            }
        const cmsTagSignature curves[3] = { cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag };
        for (int c = 0; c < 3; ++c) {
            const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(source, curves[c]));
            if (!curve)
                return false;
            // Input is 8 bits a channel, so 256 entries hold every value the curve can be asked
            // for.
            for (int i = 0; i < 256; ++i)
                light[c][i] = std::clamp(cmsEvalToneCurveFloat(curve, float(i) / 255), 0.0f, 1.0f);
        }
        for (size_t i = 0; i < encode.size(); ++i) {
            const double v = double(i) / (encode.size() - 1);
            const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            encode[i] = uint8_t(std::lround(std::clamp(e, 0.0, 1.0) * 255));
        }
        return true;
    }

    // Each pixel's three colours are read before its first output byte is written, so in and out
    // may be the same buffer, as ToSrgb passes them.
    void Convert(const uint8_t* in, uint8_t* out, size_t pixels) const
    {
        constexpr float top = float(encodeSize - 1);
        for (size_t i = 0; i < pixels; ++i, in += 4, out += 4) {
            const float r = light[0][in[0]], g = light[1][in[1]], b = light[2][in[2]];
            for (int c = 0; c < 3; ++c) {
                const float v = matrix[c][0] * r + matrix[c][1] * g + matrix[c][2] * b;
                // Clamping clips colours outside sRGB and keeps the index inside the table. Light
                // 0.5 becomes 0.5 * 65535 + 0.5 = 32768, whose entry is level 188.
                out[c] = encode[size_t(std::clamp(v, 0.0f, 1.0f) * top + 0.5f)];
            }
            out[3] = in[3];
        }
    }

private:
    static constexpr size_t encodeSize = 1 << 16;
    float matrix[3][3] = {};
    float light[3][256] = {};
    std::array<uint8_t, encodeSize> encode {};
};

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
    // Without the copy-alpha flag Little CMS leaves the alpha bytes of its output unwritten, and
    // the copy back from the chunk buffer would spoil the picture's alpha.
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
    // A profile with tables as well as a matrix is converted by its tables, as Little CMS does.
    if (cmsIsMatrixShaper(source.p) && !cmsIsTag(source.p, cmsSigAToB0Tag) && !cmsIsTag(source.p, cmsSigAToB1Tag)) {
        // On the heap because the tables take about 68 KB.
        auto shaper = std::make_unique<MatrixShaper>();
        // When a colorant or curve cannot be read, nothing has been written to the pixels yet and
        // the library's transform below takes over.
        if (shaper->Build(source.p, srgb.p)) {
            shaper->Convert(rgba, rgba, pixels);
            Say(note, "converted to sRGB by its colour profile");
            return true;
        }
    }
    // Through a small buffer: Little CMS does not promise in-place conversion.
    constexpr size_t chunk = 16384;
    const std::unique_ptr<uint8_t[]> converted(new uint8_t[chunk * 4]);
    // The last chunk may be short: 40000 pixels go as 16384, 16384 and 7232.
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
        // Extra 0xFF bytes may pad the space before a marker, so step one byte and look again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        at += 2;
        // These markers stand alone, with no length field to skip.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        if (marker == 0xDA || marker == 0xD9)
            break;
        // The length is big-endian and counts its own two bytes, so less than 2 is malformed. The
        // loop condition has already made sure both bytes exist.
        const size_t length = size_t(b[at]) << 8 | b[at + 1];
        if (length < 2 || at + length > b.size())
            break;
        // From the length field on: 2 bytes of length, 12 of tag, 1 of sequence number, 1 of
        // count, so the profile data starts at offset 16.
        if (marker == 0xE2 && length >= 2 + 14 && std::memcmp(&b[at + 2], tag, 12) == 0) {
            const size_t seq = b[at + 14], count = b[at + 15];
            // Sequence numbers start at 1, and each segment must repeat the count of the first
            // one.
            if (count == 0 || seq == 0 || seq > count || (!pieces.empty() && pieces.size() != count))
                return {};
            pieces.resize(count);
            if (!pieces[seq - 1].empty())
                return {}; // the same piece twice
            // A view into the JPEG, not a copy; the bytes are copied once, when the pieces are
            // joined below.
            pieces[seq - 1] = b.subspan(at + 16, length - 16);
        }
        at += length;
    }
    std::vector<uint8_t> whole;
    for (const auto& piece : pieces) {
        // A piece still empty was missing or carried no data, and a profile with a gap is refused
        // whole.
        if (piece.empty() || whole.size() + piece.size() > maxProfileBytes)
            return {};
        whole.insert(whole.end(), piece.begin(), piece.end());
    }
    return whole;
}

std::vector<uint8_t> ColorProfile::FromWebP(std::span<const uint8_t> webp)
{
    // The demuxer reads the caller's bytes without copying them, so the profile is copied out
    // before the demuxer goes.
    const WebPData data { webp.data(), webp.size() };
    const std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demux(WebPDemux(&data), WebPDemuxDelete);
    if (!demux || !(WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG))
        return {};
    WebPChunkIterator chunk;
    std::vector<uint8_t> profile;
    if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk)) {
        // A larger chunk is treated as no profile, but the iterator is released either way.
        if (chunk.chunk.size <= maxProfileBytes)
            profile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    return profile;
}

std::vector<uint8_t> ColorProfile::FromPrimaries(const Chromaticities& c)
{
    Context ctx;
    const cmsCIExyY white { c.whiteX, c.whiteY, 1.0 };
    const cmsCIExyYTRIPLE primaries { { c.redX, c.redY, 1.0 }, { c.greenX, c.greenY, 1.0 }, { c.blueX, c.blueY, 1.0 } };
    // Gamma, a, b, c, d of Little CMS's type 4 curve: (a * x + b) ^ gamma from d upwards, c * x
    // below. For example 0.5 decodes to about 0.214.
    const double srgbCurve[] = { 2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045 };
    cmsToneCurve* curve = ctx.c ? cmsBuildParametricToneCurve(ctx.c, 4, srgbCurve) : nullptr;
    if (!curve)
        return {};
    cmsToneCurve* curves[3] = { curve, curve, curve };
    Profile p { cmsCreateRGBProfileTHR(ctx.c, &white, &primaries, curves) };
    // The profile holds its own copies of the curve, so it is freed here, ahead of the returns
    // below.
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    // Saving to a null buffer only reports the size; the second call writes the bytes.
    if (!p.p || !cmsSaveProfileToMem(p.p, nullptr, &size) || size == 0 || size > maxProfileBytes)
        return {};
    std::vector<uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(p.p, bytes.data(), &size))
        return {};
    return bytes;
}

} // namespace studio
