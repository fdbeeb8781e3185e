#include "engine/gfx/GlesDevice.h"

#include "engine/core/Log.h"
#include "engine/gfx/PictureFit.h"

#include <GLES3/gl3.h>
#if defined(__EMSCRIPTEN__)
// WebGL2 reads a pixel-pack buffer with getBufferSubData (it cannot map one); the browser's GL
// library has it, GLES's header does not declare it.
extern "C" void glGetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void* data);
#endif

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace studio {

namespace {

// Indices are 16-bit (the WebGL-friendly choice): four vertices a quad.
constexpr size_t kMaxQuadsPerBatch = 16383;

struct Vertex {
    float x, y, u, v;
    float r, g, b, a;
};

// Exact rounding of c * a / 255 without a division.
inline uint8_t MulDiv255(unsigned c, unsigned a)
{
    const unsigned t = c * a + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

void PremultiplyRow(const uint8_t* src, uint8_t* dst, int count)
{
    for (int i = 0; i < count; ++i, src += 4, dst += 4) {
        const unsigned a = src[3];
        if (a == 255) {
            std::memcpy(dst, src, 4);
        } else {
            dst[0] = MulDiv255(src[0], a);
            dst[1] = MulDiv255(src[1], a);
            dst[2] = MulDiv255(src[2], a);
            dst[3] = static_cast<uint8_t>(a);
        }
    }
}

// GPU colours are premultiplied; CPU pixels are straight. Fully transparent reads as transparent black.
// Whether a row of bytes is all zero (transparent black), eight bytes at a time.
[[maybe_unused]] bool IsClearRow(const uint8_t* row, size_t bytes)
{
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, row + i, 8);
        if (word)
            return false;
    }
    for (; i < bytes; ++i)
        if (row[i])
            return false;
    return true;
}

void UnpremultiplyInto(const uint8_t* src, uint8_t* dst, int count, PixelFormat format)
{
    for (int i = 0; i < count; ++i, src += 4) {
        const unsigned a = src[3];
        if (format == PixelFormat::RGB24) {
            // Without alpha the picture shows the colour as composited over black.
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst += 3;
            continue;
        }
        if (a == 255) {
            std::memcpy(dst, src, 4);
        } else if (a == 0) {
            std::memset(dst, 0, 4);
        } else {
            for (int c = 0; c < 3; ++c)
                dst[c] = static_cast<uint8_t>(std::min(255u, (src[c] * 255u + a / 2) / a));
            dst[3] = static_cast<uint8_t>(a);
        }
        dst += 4;
    }
}

bool StartsWithVersion(const std::string& source)
{
    const size_t first = source.find_first_not_of(" \t\r\n");
    return first != std::string::npos && source.compare(first, 8, "#version") == 0;
}

} // namespace

struct GlesDevice::State {
    uint32_t screenFramebuffer = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    int maxTextureSize = 2048;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint whiteTexture = 0;
    std::unique_ptr<Shader> plainShader;
    // Grows only, and is never cleared: every use writes it before reading (a vector's resize
    // would fill it element by element, which the size-optimised web build runs slowly).
    struct Scratch {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
        uint8_t* data() const { return bytes.get(); }
        void Reserve(size_t n)
        {
            if (n <= size)
                return;
            bytes.reset();
            bytes.reset(new uint8_t[n]);
            size = n;
        }
    } scratch;
    std::vector<Vertex> vertices;
    // A shader sent to the GPU whose link has not been waited for yet (StartCompile).
    struct Linking {
        Shader* shader = nullptr;
        GLuint vs = 0, fs = 0, program = 0;
    } linking;
    std::unordered_map<GLuint, std::unordered_map<std::string, GLint>> uniforms;
    // Pictures whose mip chain lags region uploads: brought up to date once, when next sampled,
    // so many small uploads in a frame (brush stamps) cost one update. Only the levels under
    // the changed texels are made again, each from the level above: a 12 MP chain made whole
    // costs the GPU tens of milliseconds, a brush's part of it next to nothing.
    struct StaleChain {
        RectInt region; // texels of level 0 changed since the chain was last made
        int width = 0;
        int height = 0;
    };
    std::unordered_map<GLuint, StaleChain> staleMips;
    GLuint mipRead = 0, mipDraw = 0; // framebuffers for making levels from the one above
    GLuint readFramebuffer = 0;      // reads a texture back (ReadTexture), made once
    std::unordered_map<uint64_t, GLsync> fences;
    uint64_t nextFence = 1;
    // Read-backs under way: the rectangle (in the source's pixels), its buffer and its fence.
    struct BufferedRead {
        RectInt rect;
        GLuint buffer = 0;
        uint64_t fence = 0;
    };
    std::unordered_map<uint64_t, BufferedRead> reads;
    uint64_t nextRead = 1;
    // Prepared textures holding a stand-in until the backend puts their own texels in, by name.
    struct Pending {
        PixelImage* image = nullptr;
        std::function<void()> complete;
    };
    std::unordered_map<GLuint, Pending> pendingTexels;
    // What the draw being set up goes to: a stand-in may be drawn to the screen only.
    bool drawingToScreen = false;
};

std::unique_ptr<GlesDevice> GlesDevice::Create()
{
    std::unique_ptr<GlesDevice> device(new GlesDevice());
    if (!device->Init())
        return nullptr;
    return device;
}

GlesDevice::GlesDevice() : state(std::make_unique<State>()) {}

bool GlesDevice::Init()
{
#if !defined(__EMSCRIPTEN__)
    // A browser's WebGL2 context is OpenGL ES 3.0 by definition, and there asking would be a round
    // trip waiting for the graphics process to finish starting the context, which it otherwise
    // does while the app builds its first screen.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) {
        Log::Error("Graphics: no current GL context; the device needs one.");
        return false;
    }
    // "OpenGL ES 3.2 Mesa ...".
    int major = 0;
    if (std::sscanf(version, "OpenGL ES %d", &major) != 1 || major < 3) {
        Log::Error("Graphics: the context is \"{}\"; OpenGL ES 3.0 or later is needed.", version);
        return false;
    }
#endif
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0)
        state->maxTextureSize = maxSize;

    glGenVertexArrays(1, &state->vao);
    glBindVertexArray(state->vao);
    glGenBuffers(1, &state->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, state->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxQuadsPerBatch * 4 * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
    std::vector<uint16_t> indices(kMaxQuadsPerBatch * 6);
    for (size_t q = 0; q < kMaxQuadsPerBatch; ++q) {
        const auto base = static_cast<uint16_t>(q * 4);
        const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                  base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)};
        std::memcpy(&indices[q * 6], quad, sizeof quad);
    }
    glGenBuffers(1, &state->ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, state->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &state->whiteTexture);
    glBindTexture(GL_TEXTURE_2D, state->whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Compiled while the app builds its first screen; its first draw waits for it (and reports
    // a failure, drawing nothing).
    state->plainShader = std::make_unique<Shader>("Plain", "void main() { fragColor = texture(_MainTex, vUv) * vColor; }");
    StartCompile(*state->plainShader);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return true;
}

GlesDevice::~GlesDevice()
{
    for (const auto& [id, sync] : state->fences)
        glDeleteSync(sync);
    // Pooled targets were made by this device: free them while its context is current.
    GraphicsDevice* previous = Current();
    SetCurrent(this);
    RenderTarget::ClearTemporaryPool();
    if (state->plainShader)
        Release(*state->plainShader);
    state->plainShader.reset();
    SetCurrent(previous == this ? nullptr : previous);
    glDeleteTextures(1, &state->whiteTexture);
    if (state->mipRead)
        glDeleteFramebuffers(1, &state->mipRead);
    if (state->readFramebuffer)
        glDeleteFramebuffers(1, &state->readFramebuffer);
    if (state->mipDraw)
        glDeleteFramebuffers(1, &state->mipDraw);
    glDeleteBuffers(1, &state->vbo);
    glDeleteBuffers(1, &state->ibo);
    glDeleteVertexArrays(1, &state->vao);
}

int GlesDevice::MaxTextureSize() const { return state->maxTextureSize; }

void GlesDevice::CopyScreen(RectInt source, RenderTarget& target)
{
    if (!FramebufferOf(target) || !Owns(EpochOf(target)))
        Create(target);
    if (!FramebufferOf(target) || source.IsEmpty())
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, state->screenFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FramebufferOf(target));
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(source.x, source.y, source.x + source.width, source.y + source.height, 0, 0, target.Width(),
        target.Height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, state->screenFramebuffer);
}

uint64_t GlesDevice::InsertFence()
{
    GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!sync)
        return 0;
    glFlush();
    const uint64_t id = state->nextFence++;
    state->fences[id] = sync;
    return id;
}

bool GlesDevice::FenceReached(uint64_t fence)
{
    const auto it = state->fences.find(fence);
    if (it == state->fences.end())
        return true;
    // A zero timeout: WebGL allows no other, and nothing here should wait.
    const GLenum answer = glClientWaitSync(it->second, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    if (answer == GL_TIMEOUT_EXPIRED)
        return false;
    glDeleteSync(it->second);
    state->fences.erase(it);
    return true;
}

bool GlesDevice::ReadSource(unsigned& framebuffer, int& width, int& height)
{
    RenderTarget* active = RenderTarget::Active();
    if (!active) {
        framebuffer = state->screenFramebuffer;
        width = state->screenWidth;
        height = state->screenHeight;
        return true;
    }
    if (!FramebufferOf(*active) || !Owns(EpochOf(*active)))
        Create(*active);
    framebuffer = FramebufferOf(*active);
    width = active->Width();
    height = active->Height();
    return framebuffer != 0;
}

uint64_t GlesDevice::StartReadPixels(RectInt source)
{
    GLuint framebuffer = 0;
    int sourceWidth = 0, sourceHeight = 0;
    if (!ReadSource(framebuffer, sourceWidth, sourceHeight))
        return 0;
    const RectInt r = RectInt::Intersect(source, { 0, 0, sourceWidth, sourceHeight });
    if (r.IsEmpty())
        return 0;
    State::BufferedRead read;
    read.rect = r;
    glGenBuffers(1, &read.buffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, read.buffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(r.width) * r.height * 4, nullptr, GL_STREAM_READ);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    read.fence = InsertFence();
    const uint64_t id = state->nextRead++;
    state->reads[id] = read;
    return id;
}

bool GlesDevice::ReadPixelsReady(uint64_t read)
{
    const auto it = state->reads.find(read);
    if (it == state->reads.end())
        return true;
    if (!it->second.fence || !FenceReached(it->second.fence))
        return !it->second.fence;
    it->second.fence = 0;
    return true;
}

void GlesDevice::FinishReadPixels(uint64_t read, PixelImage& into, int destX, int destY)
{
    const auto it = state->reads.find(read);
    if (it == state->reads.end())
        return;
    const State::BufferedRead r = it->second;
    state->reads.erase(it);
    if (r.fence)
        FenceReached(r.fence); // lets the fence go; the copy below waits if it must
    // The part of the rectangle that lands inside the picture.
    const RectInt inside = RectInt::Intersect(r.rect, { r.rect.x - destX, r.rect.y - destY, into.Width(), into.Height() });
    glBindBuffer(GL_PIXEL_PACK_BUFFER, r.buffer);
    if (!inside.IsEmpty()) {
        const int bpp = BytesPerPixel(into.Format());
        const size_t rowBytes = static_cast<size_t>(r.rect.width) * 4;
        ForEachBand(r.rect.width, inside.height, [&](int y0, int rows) {
            const size_t offset = (static_cast<size_t>(inside.y - r.rect.y + y0)) * rowBytes;
#if defined(__EMSCRIPTEN__)
            glGetBufferSubData(GL_PIXEL_PACK_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(rowBytes * rows),
                state->scratch.data());
            const uint8_t* pixels = state->scratch.data();
#else
            const auto* pixels = static_cast<const uint8_t*>(glMapBufferRange(GL_PIXEL_PACK_BUFFER,
                static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(rowBytes * rows), GL_MAP_READ_BIT));
            if (!pixels)
                return;
#endif
            for (int row = 0; row < rows; ++row) {
                const int sy = inside.y + y0 + row;
                UnpremultiplyInto(pixels + static_cast<size_t>(row) * rowBytes + static_cast<size_t>(inside.x - r.rect.x) * 4,
                    into.Data() + (static_cast<size_t>(sy - r.rect.y + destY) * into.Width() + (inside.x - r.rect.x + destX)) * bpp,
                    inside.width, into.Format());
            }
#if !defined(__EMSCRIPTEN__)
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
#endif
        });
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glDeleteBuffers(1, &r.buffer);
    MarkCpuChanged(into);
}

// ---- Pictures ----

template <typename F>
void GlesDevice::ForEachBand(int width, int height, F&& band)
{
    // At most about 4 MiB of RGBA rows at a time (one row at least).
    constexpr size_t kBandBytes = size_t(4) << 20;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const int rows = static_cast<int>(std::clamp<size_t>(kBandBytes / std::max<size_t>(rowBytes, 1), 1, height));
    state->scratch.Reserve(rowBytes * rows);
    for (int y0 = 0; y0 < height; y0 += rows)
        band(y0, std::min(rows, height - y0));
}

void GlesDevice::Upload(PixelImage& image)
{
    // Its own pixels replace the texels it shared (read back first if it has none yet).
    if (SourceOf(image)) {
        image.Data();
        SourceOf(image).reset();
    }
    const int w = image.Width(), h = image.Height();
    if (w == 0 || h == 0)
        return;
    // A picture larger than the GPU takes is uploaded scaled down to fit (texture coordinates
    // are relative, so it draws the same), rather than left blank. The placement path fits
    // photos beforehand; this covers every other picture.
    std::vector<uint8_t> fitted;
    PictureSize upload {w, h};
    if (w > state->maxTextureSize || h > state->maxTextureSize) {
        upload = FitPictureSize(w, h, {state->maxTextureSize, 0});
        Log::Info("Graphics: a {}x{} picture is larger than this GPU's largest texture ({}); uploaded at {}x{}.", w, h,
                  state->maxTextureSize, upload.width, upload.height);
        fitted = ShrinkPixels(image.Data(), {w, h}, upload, image.Format());
    }
    uint32_t& name = NameOf(image);
    if (!Owns(EpochOf(image)))
        name = 0;
    if (!name)
        glGenTextures(1, &name);
    EpochOf(image) = epoch;
    if (!state->pendingTexels.empty()) // its CPU pixels replace whatever was to come
        state->pendingTexels.erase(name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);

    const bool rgba = image.Format() == PixelFormat::RGBA32;
    const uint8_t* pixels = fitted.empty() ? image.Data() : fitted.data();
    const int uw = upload.width, uh = upload.height;
    if (rgba) {
        // Premultiplied band by band, so the scratch stays small whatever the picture's size.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, uw, uh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        const size_t rowBytes = static_cast<size_t>(uw) * 4;
        ForEachBand(uw, uh, [&](int y0, int rows) {
            const uint8_t* band = pixels + static_cast<size_t>(y0) * rowBytes;
            int first = 0, end = rows;
#if defined(__EMSCRIPTEN__)
            // WebGL makes a new texture transparent black, so clear rows at either end of a
            // band need no upload (the glyph atlas starts nearly empty, a frame's top is clear).
            while (first < end && IsClearRow(band + static_cast<size_t>(first) * rowBytes, rowBytes))
                ++first;
            while (end > first && IsClearRow(band + static_cast<size_t>(end - 1) * rowBytes, rowBytes))
                --end;
            if (first == end)
                return;
#endif
            PremultiplyRow(band + static_cast<size_t>(first) * rowBytes, state->scratch.data(), uw * (end - first));
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0 + first, uw, end - first, GL_RGBA, GL_UNSIGNED_BYTE,
                state->scratch.data());
        });
    } else {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, uw, uh, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (image.HasMipChain()) {
        glGenerateMipmap(GL_TEXTURE_2D);
        state->staleMips.erase(name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    MarkUploaded(image);
}

void GlesDevice::UploadRegion(PixelImage& image, RectInt region)
{
    // The rest of the texture must hold the shared texels: copied on the GPU first.
    if (SourceOf(image))
        OwnTexels(image);
    uint32_t& name = NameOf(image);
    // A picture uploaded scaled down has no texels at its own coordinates: upload it whole.
    const bool scaled = image.Width() > state->maxTextureSize || image.Height() > state->maxTextureSize;
    // Rows held top first are put the usual way up by one whole upload.
    if (!name || !Owns(EpochOf(image)) || scaled || TopFirstOf(image)) {
        Upload(image);
        return;
    }
    const RectInt r = RectInt::Intersect(region, {0, 0, image.Width(), image.Height()});
    if (r.IsEmpty())
        return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    if (image.Format() == PixelFormat::RGB24) {
        // Straight from the CPU rows: GL skips to the rectangle itself.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, image.Width());
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, r.x);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, r.y);
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGB, GL_UNSIGNED_BYTE, image.DataIn(r));
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    } else {
        const uint8_t* pixels = image.DataIn(r);
        ForEachBand(r.width, r.height, [&](int y0, int rows) {
            for (int row = 0; row < rows; ++row)
                PremultiplyRow(pixels + ((static_cast<size_t>(r.y) + y0 + row) * image.Width() + r.x) * 4,
                               state->scratch.data() + static_cast<size_t>(row) * r.width * 4, r.width);
            glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y + y0, r.width, rows, GL_RGBA, GL_UNSIGNED_BYTE, state->scratch.data());
        });
    }
    if (image.HasMipChain()) {
        auto [it, fresh] = state->staleMips.try_emplace(name);
        it->second.region = fresh ? r : RectInt::Union(it->second.region, r);
        it->second.width = image.Width();
        it->second.height = image.Height();
    }
}

void GlesDevice::UpdateMips(GLuint name, const RectInt& changed, int width, int height)
{
    glActiveTexture(GL_TEXTURE0);
    // Callers bind what they sample after this; keep whatever is bound meanwhile.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const RectInt r = RectInt::Intersect(changed, {0, 0, width, height});
    // Past a quarter of the picture, making the whole chain costs about the same.
    if (int64_t(r.width) * r.height * 4 > int64_t(width) * height) {
        glBindTexture(GL_TEXTURE_2D, name);
        glGenerateMipmap(GL_TEXTURE_2D);
        // A chain made for the first time (a prepared texture) is sampled from now on.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        return;
    }
    if (r.IsEmpty())
        return;
    GLint drawn = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    if (!state->mipRead)
        glGenFramebuffers(1, &state->mipRead);
    if (!state->mipDraw)
        glGenFramebuffers(1, &state->mipDraw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, state->mipRead);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, state->mipDraw);
    // Each texel of a level is the mean of the 2 x 2 texels above it (a linear blit at half size
    // samples exactly between them): the box filter a whole chain is made with.
    int w = width, h = height, x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    for (GLint level = 1; w > 1 || h > 1; ++level) {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        const int sx = w > 1 ? 2 : 1, sy = h > 1 ? 2 : 1;
        const int nx0 = x0 / sx, ny0 = y0 / sy;
        const int nx1 = std::min(nw, (x1 + sx - 1) / sx), ny1 = std::min(nh, (y1 + sy - 1) / sy);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, level - 1);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, level);
        glBlitFramebuffer(nx0 * sx, ny0 * sy, nx1 * sx, ny1 * sy, nx0, ny0, nx1, ny1, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        w = nw;
        h = nh;
        x0 = nx0;
        y0 = ny0;
        x1 = nx1;
        y1 = ny1;
    }
    // Attached, a texture that is deleted would stay alive with the framebuffer.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn));
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

void GlesDevice::ReadPixels(RectInt source, PixelImage& into, int destX, int destY)
{
    GLuint framebuffer = 0;
    int sourceWidth = 0, sourceHeight = 0;
    if (!ReadSource(framebuffer, sourceWidth, sourceHeight))
        return;
    // Only pixels inside both the source and the picture are copied.
    RectInt r = RectInt::Intersect(source, {0, 0, sourceWidth, sourceHeight});
    r = RectInt::Intersect(r, {source.x - destX, source.y - destY, into.Width(), into.Height()});
    if (r.IsEmpty())
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    const int bpp = BytesPerPixel(into.Format());
    const int dx = destX + (r.x - source.x);
    ForEachBand(r.width, r.height, [&](int y0, int rows) {
        glReadPixels(r.x, r.y + y0, r.width, rows, GL_RGBA, GL_UNSIGNED_BYTE, state->scratch.data());
        for (int row = 0; row < rows; ++row) {
            const int dy = destY + (r.y + y0 + row - source.y);
            UnpremultiplyInto(state->scratch.data() + static_cast<size_t>(row) * r.width * 4,
                              into.Data() + (static_cast<size_t>(dy) * into.Width() + dx) * bpp, r.width, into.Format());
        }
    });
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    MarkCpuChanged(into);
}

uint32_t GlesDevice::PrepareTexture(PixelImage& image, RowOrder rows)
{
    SourceOf(image).reset();
    const int w = image.Width(), h = image.Height();
    if (w <= 0 || h <= 0 || w > state->maxTextureSize || h > state->maxTextureSize ||
        image.Format() != PixelFormat::RGBA32)
        return 0;
    uint32_t& name = NameOf(image);
    if (!Owns(EpochOf(image)))
        name = 0;
    if (!name)
        glGenTextures(1, &name);
    EpochOf(image) = epoch;
    if (!state->pendingTexels.empty())
        state->pendingTexels.erase(name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Sampled without mips until its chain is made (TextureFilled leaves that for later).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    state->staleMips.erase(name);
    MarkUploaded(image);
    TopFirstOf(image) = rows == RowOrder::TopFirst;
    return name;
}

void GlesDevice::TextureFilled(PixelImage& image)
{
    const uint32_t name = NameOf(image);
    if (!name || !Owns(EpochOf(image)) || !image.HasMipChain())
        return;
    // The whole chain is due: made when the picture is first drawn smaller or larger.
    state->staleMips[name] = {{0, 0, image.Width(), image.Height()}, image.Width(), image.Height()};
}

void GlesDevice::TexelsPending(PixelImage& image, std::function<void()> complete)
{
    const uint32_t name = NameOf(image);
    if (!name || !Owns(EpochOf(image)) || !complete)
        return;
    state->pendingTexels[name] = {&image, std::move(complete)};
}

void GlesDevice::CompleteTexels(const PixelImage& image)
{
    const auto it = state->pendingTexels.find(image.GpuTexture());
    if (it == state->pendingTexels.end() || it->second.image != &image)
        return;
    const std::function<void()> complete = std::move(it->second.complete);
    PixelImage& filled = *it->second.image;
    state->pendingTexels.erase(it);
    GLint bound = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    complete();
    // A chain made for the stand-in does not fit the new level 0: sampled without one until
    // the picture's own is made.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, NameOf(filled));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    TextureFilled(filled);
}

void GlesDevice::CompletePendingTexels()
{
    while (!state->pendingTexels.empty())
        CompleteTexels(*state->pendingTexels.begin()->second.image);
}

bool GlesDevice::ReadTexture(PixelImage& image, RectInt region)
{
    // A picture sharing another's texels reads them from that one's texture.
    const PixelImage& texels = TexelsOf(image);
    if (!state->pendingTexels.empty())
        CompleteTexels(texels);
    const uint32_t name = texels.GpuTexture();
    const int w = image.Width(), h = image.Height();
    if (!name || !Owns(EpochOf(texels)) || w <= 0 || h <= 0 || texels.Width() != w || texels.Height() != h)
        return false;
    const RectInt r = RectInt::Intersect(region, {0, 0, w, h});
    if (r.IsEmpty())
        return true;
    if (!state->readFramebuffer)
        glGenFramebuffers(1, &state->readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, state->readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    const size_t bpp = static_cast<size_t>(BytesPerPixel(image.Format()));
    const bool topFirst = texels.GpuRowsTopFirst();
    uint8_t* pixels = RawBytes(image);
    ForEachBand(r.width, r.height, [&](int y0, int rows) {
        // Texture row t is the picture's row t, or h - 1 - t for rows held top first.
        const int first = r.y + y0;
        glReadPixels(r.x, topFirst ? h - first - rows : first, r.width, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                     state->scratch.data());
        if (!topFirst && r.x == 0 && r.width == w) {
            UnpremultiplyInto(state->scratch.data(), pixels + static_cast<size_t>(first) * w * bpp, w * rows, image.Format());
            return;
        }
        for (int row = 0; row < rows; ++row) {
            const int pictureRow = topFirst ? first + rows - 1 - row : first + row;
            UnpremultiplyInto(state->scratch.data() + static_cast<size_t>(row) * r.width * 4,
                              pixels + (static_cast<size_t>(pictureRow) * w + r.x) * bpp, r.width, image.Format());
        }
    });
    // Attached, a texture that is deleted would stay alive with the framebuffer.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

void GlesDevice::OwnTexels(PixelImage& image)
{
    // Held through the copy: the picture may be the last to hold its source.
    const std::shared_ptr<const PixelImage> source = std::move(SourceOf(image));
    if (!source)
        return;
    CompleteTexels(*source);
    const int w = image.Width(), h = image.Height();
    if (!source->GpuTexture() || !Owns(EpochOf(*source)) || source->Width() != w || source->Height() != h ||
        image.Format() != PixelFormat::RGBA32) {
        // Nothing on the GPU to copy: its CPU pixels (from the source's) go up instead.
        SourceOf(image) = source;
        Upload(image);
        return;
    }
    // Drawn texel for texel (level 0 only, rows turned the usual way up): the texels exactly.
    RenderTarget copy(w, h, PixelFormat::RGBA32, DepthBuffer::None);
    Blit(*source, &copy, nullptr);
    if (!TextureOf(copy) || !FramebufferOf(copy)) {
        SourceOf(image) = source;
        Upload(image);
        return;
    }
    Release(image);
    uint32_t& name = NameOf(image);
    name = std::exchange(TextureOf(copy), 0u);
    EpochOf(image) = epoch;
    glDeleteFramebuffers(1, &FramebufferOf(copy));
    FramebufferOf(copy) = 0;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Its chain is made when it is first drawn scaled, as a filled texture's is.
    if (image.HasMipChain())
        state->staleMips[name] = {{0, 0, w, h}, w, h};
    TopFirstOf(image) = false;
}

bool GlesDevice::TakeTexture(RenderTarget& from, PixelImage& into)
{
    if (!TextureOf(from) || !Owns(EpochOf(from)) || from.Width() != into.Width() || from.Height() != into.Height() ||
        from.Format() != PixelFormat::RGBA32 || into.Format() != PixelFormat::RGBA32 || into.HasCpuPixels())
        return false;
    Release(into);
    uint32_t& name = NameOf(into);
    name = std::exchange(TextureOf(from), 0u);
    EpochOf(into) = epoch;
    if (FramebufferOf(from))
        glDeleteFramebuffers(1, &FramebufferOf(from));
    if (DepthOf(from))
        glDeleteRenderbuffers(1, &DepthOf(from));
    FramebufferOf(from) = DepthOf(from) = 0;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    if (into.HasMipChain()) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    state->staleMips.erase(name);
    MarkUploaded(into);
    return true;
}

void GlesDevice::Release(PixelImage& image)
{
    SourceOf(image).reset();
    uint32_t& name = NameOf(image);
    if (name && Owns(EpochOf(image))) {
        state->staleMips.erase(name);
        if (!state->pendingTexels.empty())
            state->pendingTexels.erase(name);
        glDeleteTextures(1, &name);
    }
    name = 0;
    TopFirstOf(image) = false;
}

// ---- Render targets ----

void GlesDevice::Create(RenderTarget& target)
{
    if (FramebufferOf(target) && Owns(EpochOf(target)))
        return;
    TextureOf(target) = FramebufferOf(target) = DepthOf(target) = 0;
    const int w = target.Width(), h = target.Height();
    if (w == 0 || h == 0)
        return;
    if (w > state->maxTextureSize || h > state->maxTextureSize) {
        Log::Error("Graphics: a {}x{} render target is larger than this GPU's largest texture ({}).", w, h,
                   state->maxTextureSize);
        return;
    }
    EpochOf(target) = epoch;
    // Made on first use, possibly in the middle of drawing into another target: put that back after.
    GLint previousFramebuffer = 0, previousViewport[4] = {0, 0, 0, 0}, previousTexture = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_VIEWPORT, previousViewport);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    const bool rgba = target.Format() == PixelFormat::RGBA32;
    glActiveTexture(GL_TEXTURE0);
    glGenTextures(1, &TextureOf(target));
    glBindTexture(GL_TEXTURE_2D, TextureOf(target));
    glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA8 : GL_RGB8, w, h, 0, rgba ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &FramebufferOf(target));
    glBindFramebuffer(GL_FRAMEBUFFER, FramebufferOf(target));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, TextureOf(target), 0);
    if (target.Depth() == DepthBuffer::Depth24) {
        glGenRenderbuffers(1, &DepthOf(target));
        glBindRenderbuffer(GL_RENDERBUFFER, DepthOf(target));
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, DepthOf(target));
    }
#if !defined(__EMSCRIPTEN__)
    // In a browser the question is a round trip that waits for everything the GPU has queued (a
    // photo's upload, say); WebGL checks each draw into the target itself and says so on the
    // console.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("Graphics: a {}x{} render target is incomplete (status 0x{:x}).", w, h, status);
#endif
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
}

void GlesDevice::Release(RenderTarget& target)
{
    if (Owns(EpochOf(target))) {
        if (FramebufferOf(target))
            glDeleteFramebuffers(1, &FramebufferOf(target));
        if (TextureOf(target))
            glDeleteTextures(1, &TextureOf(target));
        if (DepthOf(target))
            glDeleteRenderbuffers(1, &DepthOf(target));
    }
    TextureOf(target) = FramebufferOf(target) = DepthOf(target) = 0;
}

// ---- Shaders ----

namespace {
GLuint CompileStage(GLenum stage, const std::string& source)
{
    const GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

// Logs why a stage did not compile; false when it did.
bool ReportStageFailure(GLuint s, GLenum stage, const std::string& shaderName)
{
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE)
        return false;
    GLint length = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(s, length, nullptr, log.data());
    Log::Error("Shader \"{}\": the {} stage does not compile: {}", shaderName,
               stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log.c_str());
    return true;
}
} // namespace

void GlesDevice::StartCompile(Shader& shader)
{
    if (state->linking.shader)
        Compile(*state->linking.shader); // one at a time
    EpochOf(shader) = epoch;
    ProgramOf(shader) = 0;
    FailedOf(shader) = false;
    const std::string vertexSource = shader.VertexSource().empty() ? Shader::DefaultVertexSource() : shader.VertexSource();
    const std::string fragmentSource = StartsWithVersion(shader.FragmentSource())
                                           ? shader.FragmentSource()
                                           : Shader::FragmentPrelude() + shader.FragmentSource();
    State::Linking& l = state->linking;
    l.shader = &shader;
    l.vs = CompileStage(GL_VERTEX_SHADER, vertexSource);
    l.fs = CompileStage(GL_FRAGMENT_SHADER, fragmentSource);
    l.program = glCreateProgram();
    glAttachShader(l.program, l.vs);
    glAttachShader(l.program, l.fs);
    glBindAttribLocation(l.program, 0, "aPosition");
    glBindAttribLocation(l.program, 1, "aUv");
    glBindAttribLocation(l.program, 2, "aColor");
    glLinkProgram(l.program);
    glFlush(); // so the GPU starts now, not at the next call that waits for it
}

bool GlesDevice::Compile(Shader& shader)
{
    if (!Owns(EpochOf(shader))) {
        ProgramOf(shader) = 0;
        FailedOf(shader) = false;
        EpochOf(shader) = epoch;
    }
    if (ProgramOf(shader))
        return true;
    if (FailedOf(shader))
        return false;
    if (state->linking.shader != &shader)
        StartCompile(shader);
    const State::Linking l = std::exchange(state->linking, {});
    // Only the link status is asked for: each status query waits for the GPU (in a browser a
    // round trip to its graphics process), and a stage that does not compile fails the link too.
    GLint ok = GL_FALSE;
    glGetProgramiv(l.program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        const bool vertexFailed = ReportStageFailure(l.vs, GL_VERTEX_SHADER, shader.Name());
        if (!vertexFailed && !ReportStageFailure(l.fs, GL_FRAGMENT_SHADER, shader.Name())) {
            GLint length = 0;
            glGetProgramiv(l.program, GL_INFO_LOG_LENGTH, &length);
            std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
            glGetProgramInfoLog(l.program, length, nullptr, log.data());
            Log::Error("Shader \"{}\": the program does not link: {}", shader.Name(), log.c_str());
        }
        glDeleteShader(l.vs);
        glDeleteShader(l.fs);
        glDeleteProgram(l.program);
        FailedOf(shader) = true;
        return false;
    }
    glDeleteShader(l.vs);
    glDeleteShader(l.fs);
    ProgramOf(shader) = l.program;
    return true;
}

void GlesDevice::Release(Shader& shader)
{
    if (state->linking.shader == &shader) {
        const State::Linking l = std::exchange(state->linking, {});
        glDeleteShader(l.vs);
        glDeleteShader(l.fs);
        glDeleteProgram(l.program);
    }
    uint32_t& program = ProgramOf(shader);
    if (program && Owns(EpochOf(shader))) {
        state->uniforms.erase(program);
        glDeleteProgram(program);
    }
    program = 0;
}

// ---- Drawing ----

bool GlesDevice::BindTarget(RenderTarget* target, int& width, int& height)
{
    if (target) {
        Create(*target);
        if (!FramebufferOf(*target))
            return false;
        glBindFramebuffer(GL_FRAMEBUFFER, FramebufferOf(*target));
        width = target->Width();
        height = target->Height();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, state->screenFramebuffer);
        width = state->screenWidth;
        height = state->screenHeight;
    }
    if (width <= 0 || height <= 0)
        return false;
    glViewport(0, 0, width, height);
    return true;
}

uint32_t GlesDevice::SampleName(const Texture* texture, Sampling use)
{
    if (!texture)
        return state->whiteTexture;
    if (auto* image = dynamic_cast<const PixelImage*>(texture)) {
        if (const PixelImage& texels = TexelsOf(*image); &texels != image)
            return SampleName(&texels, use);
        // A stand-in is only ever drawn to the screen, scaled as it is shown.
        if (!state->pendingTexels.empty() && (!state->drawingToScreen || use != Sampling::Scaled))
            CompleteTexels(*image);
        // First use on this device (never uploaded, or uploaded by a device now gone): upload.
        // A texture that exists but is stale waits for Apply, as the caller asked.
        const bool fromThisDevice = Owns(EpochOf(*image));
        if (!fromThisDevice || (!image->GpuTexture() && image->GpuStale()))
            Upload(*const_cast<PixelImage*>(image));
        if (use == Sampling::Upright && TopFirstOf(image) && Owns(EpochOf(*image))) {
            // A sampler that cannot turn the rows over: the picture goes up again the usual way.
            auto& upright = const_cast<PixelImage&>(*image);
            upright.Data();
            Upload(upright);
        }
        const GLuint name = image->GpuTexture() && Owns(EpochOf(*image)) ? image->GpuTexture() : 0;
        if (name && !state->staleMips.empty() && use != Sampling::TexelForTexel) {
            if (const auto it = state->staleMips.find(name); it != state->staleMips.end()) {
                const State::StaleChain stale = it->second;
                state->staleMips.erase(it);
                UpdateMips(name, stale.region, stale.width, stale.height);
            }
        }
        return name;
    }
    if (auto* target = dynamic_cast<const RenderTarget*>(texture)) {
        Create(*const_cast<RenderTarget*>(target));
        return target->GpuTexture();
    }
    return texture->GpuTexture();
}

void GlesDevice::UseProgram(const Material* material, const Texture* mainTexture, int targetWidth, int targetHeight)
{
    Shader* shader = state->plainShader.get();
    if (material && material->GetShader() && Compile(*material->GetShader()))
        shader = material->GetShader().get();
    else
        Compile(*shader); // waits for the plain shader's link the first time
    const GLuint program = ProgramOf(*shader);
    glUseProgram(program);
    auto& cache = state->uniforms[program];
    auto location = [&](const std::string& uniform) {
        auto it = cache.find(uniform);
        if (it == cache.end())
            it = cache.emplace(uniform, glGetUniformLocation(program, uniform.c_str())).first;
        return it->second;
    };
    glUniform2f(location("_TargetSize"), static_cast<float>(targetWidth), static_cast<float>(targetHeight));
    glUniform1i(location("_MainTex"), 0);
    const float tw = mainTexture ? static_cast<float>(std::max(mainTexture->Width(), 1)) : 1.0f;
    const float th = mainTexture ? static_cast<float>(std::max(mainTexture->Height(), 1)) : 1.0f;
    glUniform4f(location("_MainTex_TexelSize"), 1.0f / tw, 1.0f / th, tw, th);
    if (!material || shader == state->plainShader.get())
        return;
    for (const auto& [uniform, value] : material->Floats())
        if (const GLint at = location(uniform); at >= 0)
            glUniform1f(at, value);
    for (const auto& [uniform, value] : material->Vectors())
        if (const GLint at = location(uniform); at >= 0)
            glUniform4f(at, value.x, value.y, value.z, value.w);
    GLint unit = 1;
    for (const auto& [uniform, texture] : material->Textures()) {
        const GLint at = location(uniform);
        if (at < 0)
            continue;
        const GLuint name = SampleName(texture.get(), Sampling::Upright);
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, name ? name : state->whiteTexture);
        glUniform1i(at, unit);
        ++unit;
    }
    glActiveTexture(GL_TEXTURE0);
}

void GlesDevice::Clear(RenderTarget* target, Color color)
{
    int w = 0, h = 0;
    if (!BindTarget(target, w, h))
        return;
    glDisable(GL_SCISSOR_TEST);
    glClearColor(color.r * color.a, color.g * color.a, color.b * color.a, color.a);
    glClearDepthf(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlesDevice::Blit(const Texture& source, RenderTarget* target, const Material* material)
{
    // Texel for texel (same size, no shader): level 0 is all that is read.
    const int targetWidth = target ? target->Width() : state->screenWidth;
    const int targetHeight = target ? target->Height() : state->screenHeight;
    const bool exact = !material && source.Width() == targetWidth && source.Height() == targetHeight;
    state->drawingToScreen = target == nullptr;
    // A shader may read other textures at the same coordinates: its picture cannot be turned over
    // by the coordinates alone.
    const GLuint name =
        SampleName(&source, material ? Sampling::Upright : exact ? Sampling::TexelForTexel : Sampling::Scaled);
    int w = 0, h = 0;
    if (!BindTarget(target, w, h))
        return;
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    if (!name) {
        // A source with no pixels copies as nothing at all.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    UseProgram(material, &source, w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float v0 = TopFirstOf(&source) ? 1.0f : 0.0f, v1 = 1.0f - v0;
    const Vertex quad[4] = {{0, 0, 0, v0, 1, 1, 1, 1}, {fw, 0, 1, v0, 1, 1, 1, 1}, {fw, fh, 1, v1, 1, 1, 1, 1},
                            {0, fh, 0, v1, 1, 1, 1, 1}};
    glBindVertexArray(state->vao);
    glBindBuffer(GL_ARRAY_BUFFER, state->vbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof quad, quad);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
}

void GlesDevice::DrawQuads(std::span<const DrawQuad> quads, RenderTarget* target)
{
    state->drawingToScreen = target == nullptr;
    int w = 0, h = 0;
    if (!BindTarget(target, w, h))
        return;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // premultiplied "over"
    glBindVertexArray(state->vao);
    glBindBuffer(GL_ARRAY_BUFFER, state->vbo);

    auto& vertices = state->vertices;
    vertices.clear();
    GLuint batchTexture = 0;
    const Texture* batchSource = nullptr;
    const Material* batchMaterial = nullptr;
    std::optional<RectInt> batchScissor;
    auto flush = [&] {
        if (vertices.empty())
            return;
        UseProgram(batchMaterial, batchSource, w, h);
        if (batchScissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(batchScissor->x, batchScissor->y, std::max(batchScissor->width, 0),
                      std::max(batchScissor->height, 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, batchTexture);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
        vertices.clear();
    };

    for (const DrawQuad& q : quads) {
        const GLuint name = SampleName(q.texture, q.material ? Sampling::Upright : Sampling::Scaled);
        if (!name || (q.color.a <= 0.0f && !q.material))
            continue;
        if (name != batchTexture || q.material != batchMaterial || q.scissor != batchScissor ||
            vertices.size() >= kMaxQuadsPerBatch * 4) {
            flush();
            batchTexture = name;
            batchSource = q.texture;
            batchMaterial = q.material;
            batchScissor = q.scissor;
        }
        const float a = std::clamp(q.color.a, 0.0f, 1.0f);
        const float r = std::clamp(q.color.r, 0.0f, 1.0f) * a, g = std::clamp(q.color.g, 0.0f, 1.0f) * a,
                    b = std::clamp(q.color.b, 0.0f, 1.0f) * a;
        const Vector2 corners[4] = {{q.rect.x, q.rect.y},
                                    {q.rect.x + q.rect.width, q.rect.y},
                                    {q.rect.x + q.rect.width, q.rect.y + q.rect.height},
                                    {q.rect.x, q.rect.y + q.rect.height}};
        const Vector2 uvs[4] = {{q.uv.x, q.uv.y},
                                {q.uv.x + q.uv.width, q.uv.y},
                                {q.uv.x + q.uv.width, q.uv.y + q.uv.height},
                                {q.uv.x, q.uv.y + q.uv.height}};
        const bool topFirst = TopFirstOf(q.texture);
        for (int i = 0; i < 4; ++i) {
            Vector4 p = q.transform * Vector4(corners[i], 0.0f, 1.0f);
            if (p.w != 0.0f && p.w != 1.0f)
                p /= p.w;
            vertices.push_back({p.x, p.y, uvs[i].x, topFirst ? 1.0f - uvs[i].y : uvs[i].y, r, g, b, a});
        }
    }
    flush();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

void GlesDevice::SetScreen(uint32_t framebuffer, int width, int height)
{
    state->screenFramebuffer = framebuffer;
    state->screenWidth = std::max(width, 0);
    state->screenHeight = std::max(height, 0);
}

int GlesDevice::ScreenWidth() const { return state->screenWidth; }
int GlesDevice::ScreenHeight() const { return state->screenHeight; }

void GlesDevice::Finish() { glFinish(); }

} // namespace studio
