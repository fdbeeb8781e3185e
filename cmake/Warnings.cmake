# studio_warnings(target): the project's warning set, errors in CI.
function(studio_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
                         -Wno-missing-field-initializers)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Wno-shadow-field-in-constructor -Wno-unknown-warning-option
                           # Emscripten's libc++ has only the experimental coroutines (see Compat.h).
                           -Wno-deprecated-experimental-coroutine)
  endif()
  if(STUDIO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# studio_no_platform_headers(target): only the backends and engine/gfx may reach the platform.
# The check is a compile-time guard: the forbidden headers are shadowed by files that #error.
function(studio_no_platform_headers target)
  target_include_directories(${target} BEFORE PRIVATE "${PROJECT_SOURCE_DIR}/cmake/forbidden")
endfunction()
