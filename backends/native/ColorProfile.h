// Colour profiles natively: a picture whose file carries an ICC profile (a phone's Display P3
// photo, an Adobe RGB export) is turned into sRGB as it is decoded, as browsers do, so the same
// photo shows the same colours on the desktop, headless and in the browser.
//
// Handles RGB profiles (matrix/curve and table-based ones) through Little CMS, with the relative
// colorimetric intent and colours outside sRGB clipped, like Chromium. Profiles of other colour
// spaces (grey, CMYK) are left unapplied; a profile that is sRGB already costs a small probe and
// no pass over the picture. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace studio {

class ColorProfile {
public:
    // The largest profile read from a file; real ones are a few KB, table-based ones up to ~1 MB.
    static constexpr size_t maxProfileBytes = 4u << 20;

    // Converts RGBA pixels in place from the given profile to sRGB. Returns false (pixels
    // untouched) when nothing was done: the profile is not RGB, is broken or is already sRGB;
    // then note says which, for the decoder's log.
    static bool ToSrgb(std::span<const uint8_t> profile, uint8_t* rgba, size_t pixels, std::string* note = nullptr);

    // The ICC profile of a JPEG, joined from its APP2 "ICC_PROFILE" segments; empty when there is
    // none or its pieces do not make a whole.
    static std::vector<uint8_t> FromJpeg(std::span<const uint8_t> jpeg);
    // The profile in a WebP's ICCP chunk; empty when there is none.
    static std::vector<uint8_t> FromWebP(std::span<const uint8_t> webp);

    // A profile of the given primaries and white point (CIE xy) with sRGB's curve: what a HEIF or
    // AVIF file's coded colour description (nclx) says of its colours.
    struct Chromaticities {
        float redX, redY, greenX, greenY, blueX, blueY, whiteX, whiteY;
    };
    static std::vector<uint8_t> FromPrimaries(const Chromaticities& c);
};

} // namespace studio
