// Named moments of long jobs (an export's phases), for profiling: a backend may turn them into
// its platform's timeline marks (the web page's performance marks); without a sink a mark is a
// null check.
#pragma once

namespace studio::Trace {

using Sink = void (*)(const char* name);
void SetSink(Sink sink);
void Mark(const char* name);

} // namespace studio::Trace
