// What a desktop paste makes of the clipboard's text.
#include "backends/desktop/DesktopClipboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace studio {
namespace {

// Text holding several URIs gives only its first: the second row decodes %20 and the two bytes
// %C3%A9, then stops at the line break. An incomplete escape such as the closing "%2" is kept as
// it stands.
TEST(DesktopClipboard, TextNamesALocalFileOrNothing)
{
    struct Case {
        const char* text;
        std::optional<std::string> path;
    } cases[] = {
        {"/home/me/Pictures/a.png", "/home/me/Pictures/a.png"},
        {"file:///home/me/My%20Photos/b%C3%A9.jpg\r\nfile:///other.png", "/home/me/My Photos/b\xC3\xA9.jpg"},
        {"file://localhost/tmp/c.png", "/tmp/c.png"},
        {"file://server/share/d.png", std::nullopt}, // another machine's
        {"file:///bad%00name.png", std::nullopt},
        {"file:///trailing%2", "/trailing%2"},
        {"http://127.0.0.1/e.png", std::nullopt},
        {"just some words", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathFromClipboardText(c.text), c.path) << c.text;
}

TEST(DesktopClipboard, APasteTakesTheNamedFileAndNothingElseWithoutAClipboard)
{
    // mkdtemp writes the folder's real name over the six X's, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/studio-paste-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string photo = std::string(folder) + "/photo one.png";
    // The unnamed stream closes at the end of this statement, so the file is on disk before the
    // paste looks for it.
    std::ofstream(photo) << "x";
    EXPECT_EQ(PastedPictureFile("file://" + std::string(folder) + "/photo%20one.png", folder), photo);
    // No display to ask for image data: nothing, and no file left behind.
    const char* display = std::getenv("DISPLAY");
    // Copied because the pointer from getenv may not outlive the unsetenv below.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(PastedPictureFile("not a path", folder), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(std::string(folder) + "/pasted-picture"));
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace studio
