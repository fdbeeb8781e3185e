// The one place that papers over toolchain differences.
//
// Emscripten 3.1.6 ships libc++ 13, whose coroutines live in <experimental/coroutine>; GCC 12 and
// current libc++ have <coroutine>. GCC 12 has no <format>: {fmt} stands in (header-only on the web).
#pragma once

#if __has_include(<coroutine>) && !defined(__EMSCRIPTEN__)
#include <coroutine>
namespace studio::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
} // namespace studio::coro
#else
#include <experimental/coroutine>
namespace studio::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace studio::coro
#endif

#include <fmt/format.h>
