// The product's web server: serves the web build and its assets on loopback.
//
// Correct MIME types (WebAssembly must be application/wasm to stream-compile), long caching for
// content-hashed file names, gzip for text and wasm, and the sample promotion files at fixed
// paths. Only files under the site root are served; nothing runs on request.
#define CPPHTTPLIB_ZLIB_SUPPORT
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

httplib::Server* gServer = nullptr;

void OnSignal(int) {
    if (gServer)
        gServer->stop();
}

struct Options {
    std::string address = "127.0.0.1";
    int port = 8080;
    fs::path root = "build/web/site";
};

bool ParseArgs(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--root" && next(v))
            o.root = v;
        else if (a == "--address" && next(v))
            o.address = v;
        else if (a == "--port" && next(v)) {
            try {
                o.port = std::stoi(v);
            } catch (...) {
                return false;
            }
            if (o.port < 0 || o.port > 65535)
                return false;
        } else
            return false;
    }
    return true;
}

// Names like app.3f9a2c1d.wasm never change content, so browsers may keep them for a year.
bool IsContentHashed(const std::string& path)
{
    static const std::regex hashed(R"(\.[0-9a-f]{8,}\.[A-Za-z0-9]+$)");
    return std::regex_search(path, hashed);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArgs(argc, argv, options)) {
        std::fprintf(stderr, "usage: studio-serve [--root DIR] [--address ADDR] [--port N]\n");
        return 2;
    }
    if (!fs::is_directory(options.root)) {
        std::fprintf(stderr, "studio-serve: the site folder %s does not exist; build the web target first.\n",
            options.root.string().c_str());
        return 1;
    }

    httplib::Server server;
    gServer = &server;
    server.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    server.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
    server.set_file_extension_and_mimetype_mapping("json", "application/json");
    server.set_file_extension_and_mimetype_mapping("txt", "text/plain; charset=utf-8");
    server.set_file_extension_and_mimetype_mapping("ttf", "font/ttf");
    server.set_file_extension_and_mimetype_mapping("webp", "image/webp");
    if (!server.set_mount_point("/", options.root.string())) {
        std::fprintf(stderr, "studio-serve: cannot serve %s\n", options.root.string().c_str());
        return 1;
    }
    server.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (IsContentHashed(req.path))
            res.set_header("Cache-Control", "public, max-age=31536000, immutable");
        else
            res.set_header("Cache-Control", "no-cache");
        res.set_header("X-Content-Type-Options", "nosniff");
    });

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (!server.bind_to_port(options.address, options.port)) {
        std::fprintf(stderr, "studio-serve: cannot listen on %s:%d (in use?)\n", options.address.c_str(), options.port);
        return 1;
    }
    std::printf("Montage Studio is at http://%s:%d/  (Ctrl-C stops)\n", options.address.c_str(), options.port);
    std::fflush(stdout);
    server.listen_after_bind();
    std::printf("stopped\n");
    return 0;
}
