// The GLES device on the headless context: what is drawn, blitted, uploaded and read back.
#include "backends/headless/HeadlessContext.h"
#include "engine/core/Log.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/Renderer.h"

#include <GLES3/gl3.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace studio {
namespace {

constexpr int kScreen = 100;

class GlesDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Log::SetConsoleEnabled(false);
        context = HeadlessContext::Create(kScreen, kScreen, &whyNot).release();
        Log::SetConsoleEnabled(true);
    }
    static void TearDownTestSuite()
    {
        delete context;
        context = nullptr;
    }
    void SetUp() override
    {
        if (!context) {
            if (!HeadlessContext::DisplayAvailable())
                GTEST_SKIP() << "No EGL display can be created here: " << whyNot;
            FAIL() << "An EGL display exists but the headless context failed: " << whyNot;
        }
        context->Device().Clear(nullptr, Color::Black());
        RenderTarget::SetActive(nullptr);
    }

    static std::shared_ptr<PixelImage> Solid(int w, int h, Color32 c, PixelFormat f = PixelFormat::RGBA32,
                                             MipChain mips = MipChain::None)
    {
        auto image = std::make_shared<PixelImage>(w, h, f, mips);
        std::vector<Color32> pixels(static_cast<size_t>(w) * h, c);
        image->SetPixels(pixels);
        image->Apply();
        return image;
    }
    static Color32 ScreenPixel(int x, int y)
    {
        auto shot = Graphics::CaptureScreen({x, y, 1, 1}, PixelFormat::RGBA32);
        return shot->GetPixel(0, 0);
    }
    static DrawQuad Quad(const Texture* texture, Rect rect, Matrix4 transform = Matrix4(1.0f))
    {
        DrawQuad q;
        q.texture = texture;
        q.rect = rect;
        q.transform = transform;
        return q;
    }

    static inline HeadlessContext* context = nullptr;
    static inline std::string whyNot;
};

::testing::AssertionResult Near(Color32 actual, Color32 expected, int tolerance = 2)
{
    auto off = [&](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) || off(actual.a, expected.a))
        return ::testing::AssertionFailure() << "got (" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b)
                                             << "," << int(actual.a) << ") expected (" << int(expected.r) << ","
                                             << int(expected.g) << "," << int(expected.b) << "," << int(expected.a) << ")";
    return ::testing::AssertionSuccess();
}

constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

// LeakSanitizer's exit-time check can crash on a driver thread that is exiting as it stops the
// world: the test main keeps Mesa from starting any (rasteriser pool, shader cache queue).
TEST_F(GlesDeviceTest, DrawingStartsNoThreadsBesideTheCallingOne)
{
    auto picture = Solid(4, 4, kRed);
    const DrawQuad q = Quad(picture.get(), {10, 10, 20, 20});
    Renderer::Draw(std::span(&q, 1));
    EXPECT_TRUE(Near(ScreenPixel(20, 20), kRed));
    const auto tasks = std::distance(std::filesystem::directory_iterator("/proc/self/task"), {});
    EXPECT_EQ(tasks, 1) << "threads running in the test process after drawing";
}

TEST_F(GlesDeviceTest, RotatedScaledPictureLandsOnExpectedPixels)
{
    // Left half red, right half blue, so the turn's direction shows.
    auto picture = std::make_shared<PixelImage>(8, 1);
    for (int x = 0; x < 8; ++x)
        picture->SetPixel(x, 0, x < 4 ? kRed : kBlue);
    picture->Apply();
    // Local rect 20 x 10 about the origin, turned 90 degrees anticlockwise, doubled, centred at (50, 40):
    // it covers x 40..60 and y 20..60 on screen; local +x points up.
    Matrix4 m = glm::translate(Matrix4(1.0f), Vector3(50, 40, 0));
    m = m * glm::mat4_cast(QuaternionFromEuler({0, 0, 90}));
    m = glm::scale(m, Vector3(2, 2, 1));
    const DrawQuad q = Quad(picture.get(), {-10, -5, 20, 10}, m);
    Renderer::Draw(std::span(&q, 1));

    struct Case {
        int x, y;
        Color32 expected;
    } cases[] = {
        {50, 22, kRed}, {45, 35, kRed}, {50, 58, kBlue}, {55, 45, kBlue},  // inside, by half
        {50, 62, kBlack}, {50, 18, kBlack}, {38, 40, kBlack}, {62, 40, kBlack}, // just outside
        {65, 40, kBlack}, // inside the unturned rectangle only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel " << c.x << "," << c.y);
        EXPECT_TRUE(Near(ScreenPixel(c.x, c.y), c.expected, 40));
    }
}

TEST_F(GlesDeviceTest, TransparentTexelsShowTheLayerBehindWithoutDarkFringe)
{
    auto green = Solid(1, 1, kGreen);
    // Opaque red beside transparent black, stretched so the filter blends them over many pixels.
    auto edge = std::make_shared<PixelImage>(2, 1);
    edge->SetPixel(0, 0, kRed);
    edge->SetPixel(1, 0, {0, 0, 0, 0});
    edge->Apply();
    auto half = Solid(1, 1, {255, 0, 0, 128});
    const DrawQuad quads[] = {Quad(green.get(), {0, 0, 100, 100}), Quad(edge.get(), {0, 0, 100, 50}),
                              Quad(half.get(), {0, 50, 100, 50})};
    Renderer::Draw(quads);

    auto row = Graphics::CaptureScreen({0, 25, 100, 1}, PixelFormat::RGBA32);
    EXPECT_TRUE(Near(row->GetPixel(5, 0), kRed, 3));
    EXPECT_TRUE(Near(row->GetPixel(95, 0), kGreen, 3));
    for (int x = 0; x < 100; ++x) {
        const Color32 c = row->GetPixel(x, 0);
        SCOPED_TRACE(testing::Message() << "x " << x);
        // Red over green by coverage: the two always add up to full; a straight-alpha filter darkens the seam.
        EXPECT_NEAR(int(c.r) + int(c.g), 255, 3);
        EXPECT_EQ(c.b, 0);
    }
    EXPECT_TRUE(Near(ScreenPixel(50, 75), {128, 127, 0, 255}, 2));
}

TEST_F(GlesDeviceTest, TintMultipliesTheTextureAndItsAlpha)
{
    auto white = Solid(1, 1, {255, 255, 255, 255});
    DrawQuad q = Quad(white.get(), {0, 0, 100, 100});
    q.color = Color(1, 0.5f, 0, 0.5f);
    context->Device().Clear(nullptr, Color(0, 0, 1, 1));
    Renderer::Draw(std::span(&q, 1));
    EXPECT_TRUE(Near(ScreenPixel(50, 50), {128, 64, 128, 255}, 2));
}

TEST_F(GlesDeviceTest, ReadPixelsOfRenderTargetAndScreenComeBottomRowFirst)
{
    auto picture = std::make_shared<PixelImage>(4, 4);
    for (int x = 0; x < 4; ++x) {
        picture->SetPixel(x, 0, kRed);
        picture->SetPixel(x, 3, kBlue);
        picture->SetPixel(x, 1, {10, 20, 30, 255});
        picture->SetPixel(x, 2, {200, 100, 50, 128}); // half alpha survives the round trip
    }
    picture->Apply();
    RenderTarget target(4, 4);
    Graphics::Blit(*picture, &target);

    PixelImage back(4, 4);
    RenderTarget::SetActive(&target);
    back.ReadPixels({0, 0, 4, 4}, 0, 0);
    RenderTarget::SetActive(nullptr);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            EXPECT_TRUE(Near(back.GetPixel(x, y), picture->GetPixel(x, y), 2)) << x << "," << y;

    // The screen: red drawn over the bottom 10 rows only.
    auto red = Solid(1, 1, kRed);
    const DrawQuad q = Quad(red.get(), {0, 0, 100, 10});
    Renderer::Draw(std::span(&q, 1));
    PixelImage shot(100, 100);
    shot.ReadPixels({0, 0, 100, 100}, 0, 0);
    EXPECT_EQ(shot.GetPixels()[5 * 100 + 50], kRed);
    EXPECT_EQ(shot.GetPixels()[50 * 100 + 50], kBlack);
}

// A photo the platform decoded straight into a texture, its rows in either order: it draws the
// right way up with no CPU copy, Apply has nothing to send over it, a copy at its own size, a
// sampler that cannot turn rows over and the read-back (straight alpha, bottom row first, the
// first time its pixels are asked for) all see the same picture, and CPU edits upload as usual.
TEST_F(GlesDeviceTest, APictureFilledOnTheGpuIsReadBackOnlyWhenItsPixelsAreAskedFor)
{
    for (RowOrder order : {RowOrder::BottomFirst, RowOrder::TopFirst}) {
        SCOPED_TRACE(order == RowOrder::TopFirst ? "rows top first" : "rows bottom first");
        std::shared_ptr<PixelImage> image = PixelImage::OnGpu(4, 4, MipChain::Full, Readable::No);
        const uint32_t name = context->Device().PrepareTexture(*image, order);
        ASSERT_NE(name, 0u);
        // What the browser hands the texture: premultiplied rows; picture rows bottom up.
        const Color32 rows[4] = {kRed, {10, 20, 30, 255}, {100, 50, 25, 128}, kBlue};
        std::vector<uint8_t> texels;
        for (int row = 0; row < 4; ++row)
            for (int x = 0; x < 4; ++x) {
                const Color32& c = rows[order == RowOrder::TopFirst ? 3 - row : row];
                texels.insert(texels.end(), {c.r, c.g, c.b, c.a});
            }
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        context->Device().TextureFilled(*image);
        image->Apply();
        EXPECT_FALSE(image->HasCpuPixels());
        EXPECT_FALSE(image->GpuStale());

        // Copied texel for texel (as the eraser makes its working copy), before any mip chain.
        RenderTarget copy(4, 4);
        Graphics::Blit(*image, &copy);
        PixelImage copied(4, 4);
        RenderTarget::SetActive(&copy);
        copied.ReadPixels({0, 0, 4, 4}, 0, 0);
        RenderTarget::SetActive(nullptr);
        for (int y = 0; y < 4; ++y)
            EXPECT_TRUE(Near(copied.GetPixel(y, y), y == 2 ? Color32{200, 100, 50, 128} : rows[y])) << "copied row " << y;

        context->Device().Clear(nullptr, Color::Black());
        const DrawQuad q = Quad(image.get(), {0, 0, 40, 40});
        Renderer::Draw(std::span(&q, 1));
        EXPECT_TRUE(Near(ScreenPixel(20, 4), kRed));
        EXPECT_TRUE(Near(ScreenPixel(20, 35), kBlue));
        EXPECT_FALSE(image->HasCpuPixels()) << "drawing needs no CPU copy";

        // Through a shader that reads a second picture at the same coordinates: both the right
        // way up (turning the coordinates over would turn the second picture over too).
        auto shader = std::make_shared<Shader>("Second", R"(
            uniform sampler2D _Other;
            void main() { fragColor = vec4(texture(_MainTex, vUv).r, texture(_Other, vUv).g, 0.0, 1.0); })");
        auto bottomGreen = std::make_shared<PixelImage>(1, 4);
        bottomGreen->SetPixels(std::vector<Color32>{kGreen, kBlack, kBlack, kBlack});
        bottomGreen->Apply();
        Material material(shader);
        material.SetTexture("_Other", bottomGreen);
        RenderTarget through(4, 4);
        Graphics::Blit(*image, &through, &material);
        PixelImage seen(4, 4);
        RenderTarget::SetActive(&through);
        seen.ReadPixels({0, 0, 4, 4}, 0, 0);
        RenderTarget::SetActive(nullptr);
        EXPECT_TRUE(Near(seen.GetPixel(0, 0), {255, 255, 0, 255})) << "red below, and the green row";
        EXPECT_TRUE(Near(seen.GetPixel(0, 3), {0, 0, 0, 255})) << "blue above: no red, no green";

        EXPECT_TRUE(Near(image->GetPixel(1, 0), kRed));
        EXPECT_TRUE(Near(image->GetPixel(2, 1), {10, 20, 30, 255}));
        EXPECT_TRUE(Near(image->GetPixel(3, 2), {200, 100, 50, 128}));
        EXPECT_TRUE(Near(image->GetPixel(0, 3), kBlue));
        EXPECT_TRUE(image->HasCpuPixels());

        for (int x = 0; x < 4; ++x)
            image->SetPixel(x, 0, kGreen);
        image->ApplyRegion({0, 0, 4, 1});
        context->Device().Clear(nullptr, Color::Black());
        Renderer::Draw(std::span(&q, 1));
        EXPECT_TRUE(Near(ScreenPixel(20, 4), kGreen));
        EXPECT_TRUE(Near(ScreenPixel(20, 35), kBlue)) << "the rest of the texture stays";
    }

    const int tooWide = context->Device().MaxTextureSize() + 1;
    EXPECT_EQ(context->Device().PrepareTexture(*PixelImage::OnGpu(tooWide, 1, MipChain::None, Readable::No), RowOrder::TopFirst), 0u);
}

// The CPU pixels of a picture on the GPU come back a block at a time, each block once, when
// something asks for pixels inside it (a brush stamp), or ahead of time a band at a time: a block
// read stays as read (so CPU edits in it are never overwritten), the others are read from the
// texture as it is when they are first asked for, with either row order and blocks cut off at
// the picture's edges.
TEST_F(GlesDeviceTest, CpuPixelsOfAPictureOnTheGpuComeBackBlockByBlockWhenAskedFor)
{
    constexpr int kW = 150, kH = 140, kBlock = PixelImage::kFetchBlock;
    static_assert(kW > 2 * kBlock && kW < 3 * kBlock && kH > 2 * kBlock && kH < 3 * kBlock);
    // Picture texel (x, y), opaque or half transparent, in generation g; premultiplied for the GPU.
    auto texel = [](int x, int y, int g) {
        return Color32{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(40 * g), y % 2 ? uint8_t(255) : uint8_t(128)};
    };
    auto fill = [&](uint32_t name, RowOrder order, int g) {
        std::vector<uint8_t> texels;
        for (int row = 0; row < kH; ++row)
            for (int x = 0; x < kW; ++x) {
                const Color32 c = texel(x, order == RowOrder::TopFirst ? kH - 1 - row : row, g);
                texels.insert(texels.end(), {static_cast<uint8_t>((c.r * c.a + 127) / 255), static_cast<uint8_t>((c.g * c.a + 127) / 255),
                                             static_cast<uint8_t>((c.b * c.a + 127) / 255), c.a});
            }
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    };
    for (RowOrder order : {RowOrder::BottomFirst, RowOrder::TopFirst})
        for (bool ahead : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (order == RowOrder::TopFirst ? "rows top first" : "rows bottom first")
                                              << (ahead ? ", the first band read ahead" : ", one block asked for"));
            std::shared_ptr<PixelImage> image = PixelImage::OnGpu(kW, kH, MipChain::None, Readable::Yes);
            const uint32_t name = context->Device().PrepareTexture(*image, order);
            ASSERT_NE(name, 0u);
            fill(name, order, 1);
            context->Device().TextureFilled(*image);

            // What is read now comes from generation 1; what is still on the GPU, from 2.
            RectInt first;
            if (ahead) {
                EXPECT_TRUE(image->FetchMoreCpuPixels(kBlock));
                EXPECT_FALSE(image->HasCpuPixels()) << "read ahead only: nothing asked for, nothing changed";
                image->Apply(); // nothing to send
                first = {0, 0, kW, kBlock};
            } else {
                image->DataIn({kBlock + 3, kBlock + 5, 2, 2});
                EXPECT_TRUE(image->HasCpuPixels());
                first = {kBlock, kBlock, kBlock, kBlock};
                // Edited in the CPU copy and uploaded as a stamp is (a texture held top first
                // is put the usual way up by a whole upload instead, which reads all of it).
                if (order == RowOrder::BottomFirst) {
                    image->SetPixel(kBlock + 4, kBlock + 6, kGreen);
                    image->ApplyRegion({kBlock + 4, kBlock + 6, 1, 1});
                }
            }
            const bool edited = !ahead && order == RowOrder::BottomFirst;
            EXPECT_TRUE(image->CpuPixelsPending());
            fill(name, order, 2);
            const uint8_t* all = image->Data();
            EXPECT_FALSE(image->CpuPixelsPending());
            int wrong = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const bool read = x >= first.x && x < first.x + first.width && y >= first.y && y < first.y + first.height;
                    Color32 want = texel(x, y, read ? 1 : 2);
                    if (edited && x == kBlock + 4 && y == kBlock + 6)
                        want = kGreen;
                    const uint8_t* p = all + (static_cast<size_t>(y) * kW + x) * 4;
                    if (!Near(Color32{p[0], p[1], p[2], p[3]}, want, want.a == 255 ? 0 : 2) && wrong++ < 5)
                        ADD_FAILURE() << "texel " << x << ", " << y << (read ? " (read first)" : "");
                }
            EXPECT_EQ(wrong, 0);
        }
}

// A picture sharing a decoded photo's texels (the eraser's untouched working copy): it draws and
// reads back as the photo does, holding no texture of its own and keeping the photo alive, and it
// gets its own texels the first time it changes (by a region upload or a whole one) or when told
// to, with the photo left as it was.
TEST_F(GlesDeviceTest, APictureSharingAnothersTexelsTakesItsOwnOnlyWhenItChanges)
{
    enum class Own { ByRegionUpload, ByWholeUpload, WhenTold };
    for (RowOrder order : {RowOrder::BottomFirst, RowOrder::TopFirst})
        for (Own own : {Own::ByRegionUpload, Own::ByWholeUpload, Own::WhenTold}) {
            SCOPED_TRACE(::testing::Message() << (order == RowOrder::TopFirst ? "rows top first" : "rows bottom first")
                                              << ", own texels case " << static_cast<int>(own));
            // Rows bottom up: red, dark blue-grey, half transparent orange, blue.
            const Color32 rows[4] = {kRed, {10, 20, 30, 255}, {200, 100, 50, 128}, kBlue};
            std::shared_ptr<PixelImage> photo = PixelImage::OnGpu(4, 4, MipChain::Full, Readable::No);
            const uint32_t photoName = context->Device().PrepareTexture(*photo, order);
            ASSERT_NE(photoName, 0u);
            std::vector<uint8_t> texels;
            for (int row = 0; row < 4; ++row)
                for (int x = 0; x < 4; ++x) {
                    Color32 c = rows[order == RowOrder::TopFirst ? 3 - row : row];
                    c = {static_cast<uint8_t>(c.r * c.a / 255), static_cast<uint8_t>(c.g * c.a / 255),
                         static_cast<uint8_t>(c.b * c.a / 255), c.a};
                    texels.insert(texels.end(), {c.r, c.g, c.b, c.a});
                }
            glBindTexture(GL_TEXTURE_2D, photoName);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            context->Device().TextureFilled(*photo);

            std::shared_ptr<PixelImage> working = PixelImage::SharingTexels(photo);
            EXPECT_EQ(working->TexelSource(), photo.get());
            EXPECT_EQ(working->GpuTexture(), photoName) << "no texture of its own";
            EXPECT_TRUE(working->IsReadable());
            const std::weak_ptr<PixelImage> photoAlive = photo;
            photo.reset();
            ASSERT_FALSE(photoAlive.expired()) << "the sharer keeps its source";

            auto drawn = [&](const PixelImage& picture, int x, int y) {
                context->Device().Clear(nullptr, Color::Black());
                const DrawQuad q = Quad(&picture, {0, 0, 40, 40});
                Renderer::Draw(std::span(&q, 1));
                return ScreenPixel(x, y);
            };
            EXPECT_TRUE(Near(drawn(*working, 20, 4), kRed)) << "drawn the right way up";
            EXPECT_TRUE(Near(drawn(*working, 20, 35), kBlue));
            EXPECT_FALSE(working->HasCpuPixels()) << "drawing needs no CPU copy";
            EXPECT_TRUE(Near(working->GetPixel(2, 2), rows[2])) << "read back straight, from the photo's texels";
            EXPECT_TRUE(Near(working->GetPixel(1, 3), kBlue));

            for (int x = 0; x < 4; ++x)
                working->SetPixel(x, 0, kGreen);
            if (own == Own::ByRegionUpload) {
                working->ApplyRegion({0, 0, 4, 1});
            } else if (own == Own::ByWholeUpload) {
                working->Apply();
            } else {
                working->OwnTexels();
                EXPECT_EQ(working->TexelSource(), nullptr);
                EXPECT_TRUE(Near(drawn(*working, 20, 4), kRed)) << "its own texels are the photo's until uploaded";
                working->ApplyRegion({0, 0, 4, 1});
            }
            EXPECT_EQ(working->TexelSource(), nullptr);
            EXPECT_NE(working->GpuTexture(), 0u);
            EXPECT_NE(working->GpuTexture(), photoName);
            EXPECT_TRUE(photoAlive.expired()) << "the photo goes with its last holder";
            EXPECT_TRUE(Near(drawn(*working, 20, 4), kGreen));
            EXPECT_TRUE(Near(drawn(*working, 20, 15), {10, 20, 30, 255}, 8)) << "the rest is the photo's, upright";
            EXPECT_TRUE(Near(drawn(*working, 20, 35), kBlue));
            // Drawn at a quarter of its size, through the mip chain made for its own texture.
            context->Device().Clear(nullptr, Color::Black());
            const DrawQuad small = Quad(working.get(), {0, 0, 1, 1});
            Renderer::Draw(std::span(&small, 1));
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
}

// A prepared texture holding a small stand-in until the backend puts the picture's own texels in:
// drawing it to the screen shows the stand-in, while every use that needs its texels (a copy into
// a target, a shader, a read-back, a sharer taking its own texels, the backend's own time) puts
// them in first, once; a picture let go never asks for them.
TEST_F(GlesDeviceTest, PendingTexelsArePutInBeforeAnythingButTheScreenUsesThem)
{
    enum class Use { DrawToScreen, CopyIntoTarget, ThroughAShader, ReadBack, SharerOwnsTexels, BackendsTime, LetGo };
    const Color32 bottom = kRed, top = kBlue;
    for (Use use : {Use::DrawToScreen, Use::CopyIntoTarget, Use::ThroughAShader, Use::ReadBack, Use::SharerOwnsTexels,
                    Use::BackendsTime, Use::LetGo}) {
        SCOPED_TRACE(::testing::Message() << "use " << static_cast<int>(use));
        std::shared_ptr<PixelImage> photo = PixelImage::OnGpu(4, 4, MipChain::Full, Readable::No);
        const uint32_t name = context->Device().PrepareTexture(*photo, RowOrder::BottomFirst);
        ASSERT_NE(name, 0u);
        // The stand-in: one green texel.
        const uint8_t green[4] = {0, 255, 0, 255};
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
        context->Device().TextureFilled(*photo);
        int completed = 0;
        context->Device().TexelsPending(*photo, [&completed, name, bottom, top] {
            ++completed;
            std::vector<uint8_t> texels;
            for (int row = 0; row < 4; ++row)
                for (int x = 0; x < 4; ++x) {
                    const Color32 c = row < 2 ? bottom : top;
                    texels.insert(texels.end(), {c.r, c.g, c.b, c.a});
                }
            glBindTexture(GL_TEXTURE_2D, name);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            glBindTexture(GL_TEXTURE_2D, 0);
        });
        // The stand-in is drawn to the screen through its mip chain, which must not outlive it.
        context->Device().Clear(nullptr, Color::Black());
        const DrawQuad q = Quad(photo.get(), {0, 0, 40, 40});
        Renderer::Draw(std::span(&q, 1));
        EXPECT_TRUE(Near(ScreenPixel(20, 35), kGreen)) << "the stand-in shows";
        EXPECT_EQ(completed, 0);

        Color32 seenBottom {}, seenTop {};
        auto readTarget = [&](RenderTarget& target) {
            PixelImage seen(4, 4);
            RenderTarget::SetActive(&target);
            seen.ReadPixels({0, 0, 4, 4}, 0, 0);
            RenderTarget::SetActive(nullptr);
            seenBottom = seen.GetPixel(1, 0);
            seenTop = seen.GetPixel(1, 3);
        };
        switch (use) {
        case Use::DrawToScreen:
            break;
        case Use::CopyIntoTarget: {
            RenderTarget target(4, 4);
            Graphics::Blit(*photo, &target);
            readTarget(target);
            break;
        }
        case Use::ThroughAShader: {
            auto shader = std::make_shared<Shader>("Plain", "void main() { fragColor = texture(_MainTex, vUv); }");
            Material material(shader);
            RenderTarget target(4, 4);
            Graphics::Blit(*photo, &target, &material);
            readTarget(target);
            break;
        }
        case Use::ReadBack:
            seenBottom = photo->GetPixel(1, 0);
            seenTop = photo->GetPixel(1, 3);
            break;
        case Use::SharerOwnsTexels: {
            auto working = PixelImage::SharingTexels(photo);
            working->OwnTexels();
            RenderTarget target(4, 4);
            Graphics::Blit(*working, &target);
            readTarget(target);
            break;
        }
        case Use::BackendsTime:
        case Use::LetGo:
            if (use == Use::LetGo)
                photo.reset();
            context->Device().CompletePendingTexels();
            break;
        }
        const bool needsTexels = use != Use::DrawToScreen && use != Use::LetGo && use != Use::BackendsTime;
        EXPECT_EQ(completed, use == Use::DrawToScreen || use == Use::LetGo ? 0 : 1);
        if (needsTexels) {
            EXPECT_TRUE(Near(seenBottom, bottom));
            EXPECT_TRUE(Near(seenTop, top));
        }
        if (photo) {
            context->Device().CompletePendingTexels();
            EXPECT_LE(completed, 1) << "put in once";
            // Drawn smaller than itself: its own mip chain, not the stand-in's.
            context->Device().Clear(nullptr, Color::Black());
            const DrawQuad small = Quad(photo.get(), {0, 0, 2, 2});
            Renderer::Draw(std::span(&small, 1));
            EXPECT_TRUE(Near(ScreenPixel(0, 0), bottom, 40));
            EXPECT_TRUE(Near(ScreenPixel(1, 1), top, 40));
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// What is drawn into a target becomes a picture without a read-back: the picture draws it, the
// target's end leaves it alone, and its pixels read back straight when asked for.
TEST_F(GlesDeviceTest, ATargetsTextureBecomesAPictureWithoutAReadBack)
{
    auto source = std::make_shared<PixelImage>(4, 4);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            source->SetPixel(x, y, y < 2 ? kRed : Color32{200, 100, 50, 128});
    source->Apply();
    auto picture = PixelImage::OnGpu(4, 4, MipChain::Full, Readable::Yes);
    {
        RenderTarget target(4, 4);
        Graphics::Blit(*source, &target);
        ASSERT_TRUE(context->Device().TakeTexture(target, *picture));
        EXPECT_EQ(target.GpuTexture(), 0u);
    }
    EXPECT_FALSE(picture->HasCpuPixels());
    const DrawQuad q = Quad(picture.get(), {0, 0, 40, 40});
    Renderer::Draw(std::span(&q, 1));
    EXPECT_TRUE(Near(ScreenPixel(20, 4), kRed)) << "the texture outlived its target";
    EXPECT_TRUE(Near(picture->GetPixel(1, 3), {200, 100, 50, 128}));

    RenderTarget other(4, 4);
    Graphics::Blit(*source, &other);
    EXPECT_FALSE(context->Device().TakeTexture(other, *picture)) << "a picture with CPU pixels keeps them";
    EXPECT_FALSE(context->Device().TakeTexture(other, *PixelImage::OnGpu(2, 4, MipChain::None, Readable::Yes)));
    EXPECT_NE(other.GpuTexture(), 0u);
}

// The magnifier's copy: a screen rectangle enlarged into a target on the GPU, each screen pixel
// a block, as a read-back and pixel replication would give.
TEST_F(GlesDeviceTest, CopyScreenRepeatsEachScreenPixelAsABlock)
{
    auto pattern = std::make_shared<PixelImage>(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pattern->SetPixel(x, y, {static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16), 90, 255});
    pattern->Apply();
    const DrawQuad q = Quad(pattern.get(), {20, 30, 16, 16});
    Renderer::Draw(std::span(&q, 1));
    const auto screen = Graphics::CaptureScreen({20, 30, 8, 8}, PixelFormat::RGBA32);

    RenderTarget zoomed(24, 24); // 8 x 8 screen pixels, three times enlarged
    ASSERT_TRUE(Graphics::CopyScreen({20, 30, 8, 8}, zoomed));
    PixelImage back(24, 24);
    RenderTarget::SetActive(&zoomed);
    back.ReadPixels({0, 0, 24, 24}, 0, 0);
    RenderTarget::SetActive(nullptr);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(back.GetPixel(x, y), screen->GetPixel(x / 3, y / 3)) << x << "," << y;
    EXPECT_NE(screen->GetPixel(0, 0), screen->GetPixel(7, 7)) << "the pattern shows";
}

TEST_F(GlesDeviceTest, ReadPixelsSkipsWhatLiesOutsideSourceOrPicture)
{
    auto red = Solid(1, 1, kRed);
    const DrawQuad q = Quad(red.get(), {0, 0, 100, 100});
    Renderer::Draw(std::span(&q, 1));
    PixelImage into(10, 10);
    std::vector<Color32> marker(100, Color32{1, 2, 3, 4});
    into.SetPixels(marker);
    // Half the rectangle lies left of the screen; the other half lands at x 5..9.
    into.ReadPixels({-5, 0, 10, 10}, 0, 0);
    EXPECT_EQ(into.GetPixel(2, 5), (Color32{1, 2, 3, 4}));
    EXPECT_EQ(into.GetPixel(7, 5), kRed);
    // A destination past the picture's edge writes nothing out of bounds.
    into.ReadPixels({0, 0, 10, 10}, 8, 8);
    EXPECT_EQ(into.GetPixel(9, 9), kRed);
}

// The export's read-back: copied on the GPU when started, so drawing after it does not show;
// then the same pixels, clipping and formats as ReadPixels gives.
TEST_F(GlesDeviceTest, BufferedReadBackGivesThePixelsAsTheyWereWhenStarted)
{
    auto pattern = std::make_shared<PixelImage>(12, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            pattern->SetPixel(x, y, {static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 25), 60,
                                     static_cast<uint8_t>(y == 4 ? 128 : 255)});
    pattern->Apply();
    RenderTarget target(12, 10);
    Graphics::Blit(*pattern, &target);

    for (const PixelFormat format : {PixelFormat::RGBA32, PixelFormat::RGB24}) {
        SCOPED_TRACE(format == PixelFormat::RGB24 ? "RGB24" : "RGBA32");
        // A rectangle partly outside the target, landing partly outside the picture.
        const RectInt source{3, 2, 12, 6};
        PixelImage expected(8, 6, format), got(8, 6, format);
        std::vector<Color32> marker(48, Color32{1, 2, 3, 255});
        expected.SetPixels(marker);
        got.SetPixels(marker);
        RenderTarget::SetActive(&target);
        expected.ReadPixels(source, 1, 1);
        const uint64_t read = Graphics::StartReadPixels(source);
        RenderTarget::SetActive(nullptr);
        ASSERT_NE(read, 0u);
        // Drawn over after the read started: not in what it gives.
        Graphics::Blit(*Solid(1, 1, kRed), &target);
        for (int i = 0; i < 1000 && !Graphics::ReadPixelsReady(read); ++i)
            context->Device().Finish();
        EXPECT_TRUE(Graphics::ReadPixelsReady(read));
        Graphics::FinishReadPixels(read, got, 1, 1);
        EXPECT_EQ(got.GetPixels(), expected.GetPixels());
        EXPECT_EQ(got.GetPixel(0, 0), (Color32{1, 2, 3, 255})) << "outside the rectangle: untouched";
        EXPECT_TRUE(Near(got.GetPixel(1, 1), pattern->GetPixel(3, 2), 2));
        if (format == PixelFormat::RGBA32) {
            EXPECT_TRUE(Near(got.GetPixel(4, 3), pattern->GetPixel(6, 4), 2)) << "half alpha, read as it was drawn";
        }
        Graphics::Blit(*pattern, &target);
    }
    // Nothing to read: no handle.
    RenderTarget::SetActive(&target);
    EXPECT_EQ(Graphics::StartReadPixels({20, 20, 4, 4}), 0u);
    RenderTarget::SetActive(nullptr);
}

TEST_F(GlesDeviceTest, UploadRegionChangesOnlyTheRegion)
{
    for (PixelFormat format : {PixelFormat::RGBA32, PixelFormat::RGB24}) {
        SCOPED_TRACE(format == PixelFormat::RGBA32 ? "RGBA32" : "RGB24");
        auto picture = Solid(7, 5, kRed, format);
        // Every CPU pixel turns blue, but only a 3 x 2 rectangle goes up.
        std::vector<Color32> blue(35, kBlue);
        picture->SetPixels(blue);
        picture->ApplyRegion({2, 1, 3, 2});
        RenderTarget target(7, 5);
        Graphics::Blit(*picture, &target);
        PixelImage back(7, 5);
        RenderTarget::SetActive(&target);
        back.ReadPixels({0, 0, 7, 5}, 0, 0);
        RenderTarget::SetActive(nullptr);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
                EXPECT_EQ(back.GetPixel(x, y), inside ? kBlue : kRed) << x << "," << y;
            }
    }
}

TEST_F(GlesDeviceTest, Rgb24WithOddRowLengthUploadsUnskewed)
{
    // 3 pixels a row = 9 bytes: wrong unpack alignment shears every row after the first.
    PixelImage picture(3, 3, PixelFormat::RGB24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            picture.SetPixel(x, y, {uint8_t(x * 100), uint8_t(y * 100), 7, 255});
    picture.Apply();
    RenderTarget target(3, 3);
    Graphics::Blit(picture, &target);
    PixelImage back(3, 3);
    RenderTarget::SetActive(&target);
    back.ReadPixels({0, 0, 3, 3}, 0, 0);
    RenderTarget::SetActive(nullptr);
    EXPECT_EQ(back.GetPixels(), picture.GetPixels());
}

TEST_F(GlesDeviceTest, MipChainAveragesFineDetailWhenShownSmall)
{
    // A one-texel checkerboard shown at 1/17 of its size: without mips it aliases to near black or white.
    for (MipChain mips : {MipChain::Full, MipChain::None}) {
        PixelImage checker(256, 256, PixelFormat::RGBA32, mips);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                checker.SetPixel(x, y, (x + y) % 2 ? Color32{255, 255, 255, 255} : Color32{0, 0, 0, 255});
        checker.Apply();
        context->Device().Clear(nullptr, Color::Black());
        const DrawQuad q = Quad(&checker, {0, 0, 15, 15});
        Renderer::Draw(std::span(&q, 1));
        auto shot = Graphics::CaptureScreen({0, 0, 15, 15}, PixelFormat::RGBA32);
        int worst = 0;
        for (const Color32& c : shot->GetPixels())
            worst = std::max(worst, std::abs(int(c.r) - 128));
        if (mips == MipChain::Full)
            EXPECT_LT(worst, 12);
        else
            EXPECT_GT(worst, 40) << "the check itself must tell the two apart";
    }
}

// The texels of one mip level of a picture's texture, read through a framebuffer.
std::vector<uint8_t> MipLevel(const PixelImage& picture, int level)
{
    const int w = std::max(1, picture.Width() >> level), h = std::max(1, picture.Height() >> level);
    std::vector<uint8_t> texels(static_cast<size_t>(w) * h * 4);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture.GpuTexture(), level);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return texels;
}

TEST_F(GlesDeviceTest, ARegionUploadRemakesOnlyItsPartOfTheMipChainAndItMatchesAWholeOne)
{
    // A noisy picture, then a brush-like change at odd offsets uploaded as a region: its chain
    // must come out as the chain of the same pixels uploaded whole, at every level.
    const auto pattern = [](int x, int y, bool changed) {
        if (changed && x >= 5 && x < 14 && y >= 3 && y < 10)
            return Color32{0, 0, 0, 0};
        return Color32{uint8_t(x * 37 + y * 11), uint8_t(x * 5 ^ y * 29), uint8_t((x + y) * 17), uint8_t(128 + (x * y) % 128)};
    };
    PixelImage edited(64, 32, PixelFormat::RGBA32, MipChain::Full), whole(64, 32, PixelFormat::RGBA32, MipChain::Full);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            edited.SetPixel(x, y, pattern(x, y, false));
            whole.SetPixel(x, y, pattern(x, y, true));
        }
    edited.Apply();
    whole.Apply();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            edited.SetPixel(x, y, pattern(x, y, true));
    edited.ApplyRegion({5, 3, 9, 7});
    // Drawn at a quarter of its size, with a scissor left on by the quad before: the chain is
    // brought up to date while the target is bound, and the drawing still lands in the target.
    RenderTarget a(16, 8), b(16, 8);
    for (auto [picture, target] : {std::pair{&edited, &a}, std::pair{&whole, &b}}) {
        DrawQuad clipped = Quad(nullptr, {0, 0, 1, 1});
        clipped.scissor = RectInt{0, 0, 1, 1};
        const DrawQuad quads[2] = {clipped, Quad(picture, {0, 0, 16, 8})};
        Graphics::Blit(*Solid(1, 1, {0, 0, 0, 0}), target);
        Renderer::Draw(quads, target);
    }
    PixelImage shownA(16, 8), shownB(16, 8);
    RenderTarget::SetActive(&a);
    shownA.ReadPixels({0, 0, 16, 8}, 0, 0);
    RenderTarget::SetActive(&b);
    shownB.ReadPixels({0, 0, 16, 8}, 0, 0);
    RenderTarget::SetActive(nullptr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_TRUE(Near(shownA.GetPixel(x, y), shownB.GetPixel(x, y), 1)) << "drawn at " << x << "," << y;
    for (int level = 0; level <= 6; ++level) {
        const std::vector<uint8_t> got = MipLevel(edited, level), want = MipLevel(whole, level);
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
        EXPECT_LE(worst, 1) << "level " << level;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesDeviceTest, BlitThroughMaterialRunsItsShader)
{
    auto shader = std::make_shared<Shader>("SwapRedGreen", R"(
        uniform float _Blue;
        uniform vec4 _Scale;
        void main() { vec4 c = texture(_MainTex, vUv); fragColor = vec4(c.g, c.r * _Scale.x, _Blue, 1.0); })");
    Material material(shader);
    material.SetFloat("_Blue", 0.5f);
    material.SetVector("_Scale", {0.5f, 0, 0, 0});
    auto red = Solid(2, 2, kRed);
    RenderTarget target(8, 8);
    Graphics::Blit(*red, &target, &material);
    auto copy = RenderTarget::GetTemporary(8, 8);
    Graphics::Blit(target, copy.get()); // and a plain copy of a target
    PixelImage back(8, 8);
    RenderTarget::SetActive(copy.get());
    back.ReadPixels({0, 0, 8, 8}, 0, 0);
    RenderTarget::SetActive(nullptr);
    RenderTarget::ReleaseTemporary(std::move(copy));
    EXPECT_FALSE(shader->CompileFailed());
    EXPECT_TRUE(Near(back.GetPixel(4, 4), {0, 128, 128, 255}, 1));
}

TEST_F(GlesDeviceTest, BrokenShaderIsLoggedByNameAndDrawsPlain)
{
    auto shader = std::make_shared<Shader>("Broken Eraser", "void main() { fragColor = nonsense; }");
    Material material(shader);
    auto red = Solid(1, 1, kRed);
    RenderTarget target(4, 4);
    LogCapture log;
    Graphics::Blit(*red, &target, &material);
    Graphics::Blit(*red, &target, &material); // logged once, not per draw
    EXPECT_TRUE(shader->CompileFailed());
    int lines = 0;
    for (const auto& line : log.Lines())
        lines += line.level == LogLevel::Error && line.text.find("Broken Eraser") != std::string::npos &&
                 line.text.find("fragment stage does not compile") != std::string::npos; // the stage, not just the link
    EXPECT_EQ(lines, 1);
    PixelImage back(4, 4);
    RenderTarget::SetActive(&target);
    back.ReadPixels({0, 0, 4, 4}, 0, 0);
    RenderTarget::SetActive(nullptr);
    EXPECT_EQ(back.GetPixel(1, 1), kRed);
}

// Wider than llvmpipe's largest texture (16384): drawn from a scaled-down upload, not blank,
// and a later region upload (as the eraser makes) does not fail on texel coordinates.
TEST_F(GlesDeviceTest, APictureBeyondTheLargestTextureIsDrawnScaledDown)
{
    const int wide = context->Device().MaxTextureSize() + 616;
    auto picture = std::make_shared<PixelImage>(wide, 2);
    for (int x = 0; x < wide; ++x)
        for (int y = 0; y < 2; ++y)
            picture->SetPixel(x, y, x < wide / 2 ? kRed : kBlue);
    LogCapture log;
    picture->Apply();
    const DrawQuad q = Quad(picture.get(), {0, 40, 100, 20});
    Renderer::Draw(std::span(&q, 1));
    EXPECT_TRUE(Near(ScreenPixel(10, 50), kRed));
    EXPECT_TRUE(Near(ScreenPixel(90, 50), kBlue));

    for (int x = 0; x < wide / 2; ++x)
        picture->SetPixel(x, 1, kGreen);
    picture->ApplyRegion({0, 1, wide / 2, 1});
    context->Device().Clear(nullptr, Color::Black());
    Renderer::Draw(std::span(&q, 1));
    EXPECT_TRUE(Near(ScreenPixel(10, 58), kGreen, 40));
    EXPECT_TRUE(Near(ScreenPixel(90, 58), kBlue, 40));
    for (const auto& line : log.Lines())
        EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(GlesDeviceTest, BlitIntoItselfGoesThroughACopy)
{
    auto shader = std::make_shared<Shader>("Halve", "void main() { fragColor = texture(_MainTex, vUv) * 0.5; }");
    Material material(shader);
    RenderTarget target(4, 4);
    Graphics::Blit(*Solid(1, 1, {200, 100, 0, 255}), &target);
    Graphics::Blit(target, &target, &material);
    PixelImage back(4, 4);
    RenderTarget::SetActive(&target);
    back.ReadPixels({0, 0, 4, 4}, 0, 0);
    RenderTarget::SetActive(nullptr);
    // Premultiplied halving halves alpha too; straight colour stays.
    EXPECT_TRUE(Near(back.GetPixel(2, 2), {200, 100, 0, 128}, 2));
}

TEST_F(GlesDeviceTest, ScissorClipsQuads)
{
    auto red = Solid(1, 1, kRed);
    DrawQuad q = Quad(red.get(), {0, 0, 100, 100});
    q.scissor = RectInt{10, 20, 30, 40};
    Renderer::Draw(std::span(&q, 1));
    EXPECT_EQ(ScreenPixel(15, 25), kRed);
    EXPECT_EQ(ScreenPixel(39, 59), kRed);
    EXPECT_EQ(ScreenPixel(40, 25), kBlack);
    EXPECT_EQ(ScreenPixel(15, 60), kBlack);
}

TEST_F(GlesDeviceTest, MaterialTexturesAndDepthTargetsWork)
{
    // A second texture bound by name: the output takes green from it.
    auto shader = std::make_shared<Shader>("Masked", R"(
        uniform sampler2D _Mask;
        void main() { fragColor = vec4(texture(_MainTex, vUv).r, texture(_Mask, vUv).g, 0.0, 1.0); })");
    Material material(shader);
    material.SetTexture("_Mask", Solid(1, 1, kGreen));
    RenderTarget target(5, 5, PixelFormat::RGBA32, DepthBuffer::Depth24);
    LogCapture log;
    Graphics::Blit(*Solid(1, 1, kRed), &target, &material);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    PixelImage back(5, 5);
    RenderTarget::SetActive(&target);
    back.ReadPixels({0, 0, 5, 5}, 0, 0);
    RenderTarget::SetActive(nullptr);
    EXPECT_EQ(back.GetPixel(2, 2), (Color32{255, 255, 0, 255}));
}

TEST_F(GlesDeviceTest, PicturesUploadedByAnEarlierDeviceAreUploadedAgain)
{
    auto picture = Solid(2, 2, kRed);
    ASSERT_NE(picture->GpuTexture(), 0u);
    RenderTarget oldTarget(4, 4);
    // A second context and device in the same process: the old texture name means nothing there.
    delete context;
    context = HeadlessContext::Create(kScreen, kScreen, &whyNot).release();
    ASSERT_NE(context, nullptr) << whyNot;
    context->Device().Clear(nullptr, Color::Black());
    const DrawQuad q = Quad(picture.get(), {0, 0, 10, 10});
    Renderer::Draw(std::span(&q, 1));
    EXPECT_EQ(ScreenPixel(5, 5), kRed);

    // The old target's GPU side is made again in the middle of drawing into another target;
    // the drawing must stay in that target.
    RenderTarget into(10, 10);
    const DrawQuad both[] = {Quad(&oldTarget, {0, 0, 10, 10}), Quad(picture.get(), {0, 0, 10, 10})};
    Renderer::Draw(both, &into);
    PixelImage back(10, 10);
    RenderTarget::SetActive(&into);
    back.ReadPixels({0, 0, 10, 10}, 0, 0);
    RenderTarget::SetActive(nullptr);
    EXPECT_EQ(back.GetPixel(5, 5), kRed);
    EXPECT_EQ(ScreenPixel(50, 50), kBlack);
}

TEST_F(GlesDeviceTest, ResizedScreenReadsBackAtItsNewSize)
{
    context->Resize(30, 20);
    auto shot = context->ReadScreen();
    EXPECT_EQ(shot->Width(), 30);
    EXPECT_EQ(shot->Height(), 20);
    EXPECT_EQ(shot->GetPixel(29, 19), kBlack);
    EXPECT_EQ(context->Device().ScreenWidth(), 30);
    context->Resize(kScreen, kScreen);
}

TEST_F(GlesDeviceTest, DestroyedActiveTargetLeavesScreenActive)
{
    auto target = std::make_unique<RenderTarget>(4, 4);
    RenderTarget::SetActive(target.get());
    target.reset();
    EXPECT_EQ(RenderTarget::Active(), nullptr);
}

} // namespace
} // namespace studio
