// studio-serve [--root DIR] [--pack DIR] [--address ADDR] [--port N]: the web editor on http://127.0.0.1:8080,
// and with --pack a catalogue content pack under /pack/.
#include "backends/web/serve/SiteServer.h"

#include <csignal>
#include <cstdio>

namespace {

studio::SiteServer* gServer = nullptr;

void OnSignal(int)
{
    // httplib's stop only flips a flag and shuts the listening socket: safe from a signal handler.
    if (gServer)
        gServer->Stop();
}

} // namespace

int main(int argc, char** argv)
{
    studio::ServeOptions options;
    if (auto error = studio::ParseServeArguments(argc, argv, options)) {
        if (*error != "usage")
            std::fprintf(stderr, "studio-serve: %s\n", error->c_str());
        std::fprintf(stderr, "usage: studio-serve [--root DIR] [--pack DIR] [--address ADDR] [--port N]\n");
        return 2;
    }
    studio::SiteServer server(options);
    if (!server.Bind())
        return 1;
    gServer = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    const bool ipv6 = options.address.find(':') != std::string::npos;
    std::printf("Montage Studio is at http://%s%s%s:%d/  (Ctrl-C stops)\n", ipv6 ? "[" : "", options.address.c_str(),
        ipv6 ? "]" : "", server.Port());
    std::fflush(stdout);
    server.Listen();
    gServer = nullptr;
    std::printf("\nstopped\n");
    return 0;
}
