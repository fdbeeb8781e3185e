// The main of every test executable. Mesa's llvmpipe starts rasteriser threads, and its shader
// disk cache a queue thread, unless told otherwise. LeakSanitizer's exit-time check stops every
// thread with a ptrace tracer, which can crash on a thread that is exiting at that moment (seen
// under load as "Tracer caught signal 11" after a test that passed). With both off, the GL
// stack draws on the calling thread and starts none, so the check sees only our own threads.
// Set here rather than by the caller, so ctest, a direct run and a debugger all get the same.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("LP_NUM_THREADS", "0", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
