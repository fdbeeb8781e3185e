// The main of every test executable, and its sanitizer settings.
//
// LeakSanitizer checks for leaks at exit with a tracer that stops every thread and scans their
// stacks and thread-local storage. Two things made that tracer crash now and then after a test
// that passed ("Tracer caught signal 11"), more often under load:
//  - GCC 12's runtime follows dynamic TLS through its __tls_get_addr interceptor and takes a
//    block whose address happens to be 16 past a page boundary for an old-glibc block with a
//    header, reading a made-up range from before it. Mesa's driver and LLVM, loaded with the
//    EGL context, allocate such blocks, so it struck the GL tests by chance. The interceptor is
//    off here (set before start-up, where only this hook can set it); our own thread-locals are
//    static TLS, which the check still scans.
//  - Mesa starts llvmpipe's rasteriser threads and a shader-cache queue thread, the latter joined
//    by Mesa's exit handler while the exit sequence runs. With both off the GL stack starts no
//    threads, so the check sees only our own.
// Set here rather than by the caller, so ctest, a direct run and a debugger all behave the same.
#include <gtest/gtest.h>

#include <cstdlib>

extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

int main(int argc, char** argv)
{
    setenv("LP_NUM_THREADS", "0", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
