// studio-desktop [--scene NAME] [--size WxH] [--frames N]: the editor in a desktop window.
#include "Scene/Scenes.h"
#include "Scripts/MainMenu.h"
#include "backends/desktop/DesktopApp.h"

#include <cstdio>
#include <string>

// Reads the options and hands over to RunDesktop, whose result becomes the exit code.
int main(int argc, char** argv)
{
    studio::DesktopOptions options;
    options.storePageUrl = studio::StorePageUrl;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--scene" && i + 1 < argc) {
            options.sceneName = argv[++i];
        } else if (a == "--size" && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &options.width, &options.height) == 2) {
            // The condition has already parsed both numbers into the options, so "800x600" only
            // needs skipping here.
            ++i;
        } else if (a == "--frames" && i + 1 < argc) {
            options.frames = std::atoi(argv[++i]);
        } else {
            // Unknown options, missing values and malformed sizes end here with code 2, distinct
            // from the 1 of a failed start.
            std::fprintf(stderr, "usage: studio-desktop [--scene NAME] [--size WxH] [--frames N]\n");
            return 2;
        }
    }
    return studio::RunDesktop(options, [](studio::Engine& engine) { studio::RegisterScenes(engine); });
}
