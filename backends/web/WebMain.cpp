// The web app's entry point: the page calls main with the scene named in its address (?scene=NAME).
#include "Scene/Scenes.h"
#include "backends/web/WebApp.h"

#include <string>

int main(int argc, char** argv)
{
    studio::WebOptions options;
    if (argc > 1)
        options.sceneName = argv[1];
    // The editor once it is registered at build index 0; until then the demo scene.
    options.defaultScene = -1;
    for (const auto& entry : studio::AllScenes()) {
        if (entry.buildIndex == 0)
            options.defaultScene = 0;
        else if (entry.name == "demo" && options.defaultScene != 0)
            options.defaultScene = entry.buildIndex;
    }
    const bool started =
        studio::StartWebApp(options, [](studio::Engine& engine) { studio::RegisterScenes(engine); });
    return started ? 0 : 1;
}
