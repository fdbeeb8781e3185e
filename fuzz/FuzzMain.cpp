// One libFuzzer executable per target: STUDIO_FUZZ_ENTRY names its function.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return studio::fuzz::STUDIO_FUZZ_ENTRY(data, size);
}
