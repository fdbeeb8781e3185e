/*
 * Prints each line to standard error and passes it to the attached sinks under one lock, so
 * threads take turns. The lock is recursive because a sink may log, or change the sinks, from
 * inside its own call. LogCapture uses this to collect lines for as long as it lives.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace studio {

namespace {
struct SinkEntry {
    int id;
    Log::Sink sink;
};
struct LogState {
    std::recursive_mutex mutex;
    std::vector<SinkEntry> sinks;
    int nextId = 1;
    bool console = true;
};
LogState& State()
{
    static LogState state;
    return state;
}
} // namespace

const char* LogLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text)
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // The text is a view that need not end in a null, so its length bounds the print.
    if (s.console)
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
    // Copy so a sink may attach or detach sinks while it runs.
    const auto sinks = s.sinks;
    for (const auto& entry : sinks)
        entry.sink(level, text);
}

int Log::AddSink(Sink sink)
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Ids only count up, so removing an old id again cannot detach a newer sink.
    s.sinks.push_back({s.nextId, std::move(sink)});
    return s.nextId++;
}

void Log::RemoveSink(int id)
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const SinkEntry& e) { return e.id == id; });
}

void Log::SetConsoleEnabled(bool enabled)
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.console = enabled;
}

LogCapture::LogCapture()
    : sinkId(Log::AddSink([this](LogLevel level, std::string_view text) { lines.push_back({level, std::string(text)}); }))
{
}

// RemoveSink waits for the lock Write holds while calling sinks, so no other thread is still
// appending when the lines are destroyed.
LogCapture::~LogCapture() { Log::RemoveSink(sinkId); }

bool LogCapture::Contains(LogLevel level, std::string_view text) const
{
    for (const auto& line : lines)
        if (line.level == level && line.text.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace studio
