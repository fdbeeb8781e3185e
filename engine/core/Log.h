// The development log: information, warning and error lines, fanned out to attachable sinks.
//
// Every line goes to every sink in the order sinks were attached. The default sink writes to
// standard error; tests and the scenario runner attach their own to read each line.
#pragma once

#include "engine/core/Compat.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace studio {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Write(LogLevel level, std::string_view text);
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    template <typename... Args>
    static void Info(fmt::format_string<Args...> f, Args&&... args)
    {
        Write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Warning(fmt::format_string<Args...> f, Args&&... args)
    {
        Write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Error(fmt::format_string<Args...> f, Args&&... args)
    {
        Write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
    }

    // Returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    // Turns the standard-error sink off (tests keep their output readable) or on.
    static void SetConsoleEnabled(bool enabled);
};

// Attaches a sink for the lifetime of this object; keeps the lines it saw.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return lines; }
    bool Contains(LogLevel level, std::string_view text) const;
    void Clear() { lines.clear(); }

private:
    int sinkId;
    std::vector<Line> lines;
};

} // namespace studio
