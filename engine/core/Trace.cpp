/*
 * Passes marks to one process-wide sink; setting null turns them off.
 */
#include "engine/core/Trace.h"

namespace studio::Trace {

namespace {
Sink sink = nullptr;
}

void SetSink(Sink s) { sink = s; }

void Mark(const char* name)
{
    if (sink)
        sink(name);
}

} // namespace studio::Trace
