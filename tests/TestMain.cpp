// The main of every test executable. Mesa's llvmpipe starts rasteriser threads, and its shader
// disk cache a queue thread, unless told otherwise. LeakSanitizer's exit-time check stops every
// thread with a ptrace tracer, which can crash on a thread that is exiting at that moment (seen
// under load as "Tracer caught signal 11" after a test that passed). With both off, the GL
// stack draws on the calling thread and starts none, so the check sees only our own threads.
// Set here rather than by the caller, so ctest, a direct run and a debugger all get the same.
#include <gtest/gtest.h>

#include <cstdlib>

// The tracer also walks the dynamic TLS blocks of the GL driver that EGL loads, and with some
// layouts it finds a stale entry there and crashes the same way; it has no need to track them,
// since no leak of ours lives only in that TLS. Read by the sanitizer runtime before main.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv)
{
    setenv("LP_NUM_THREADS", "0", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
