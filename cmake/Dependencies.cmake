# Third-party pieces. The web build reaches only header-only libraries, through a staging folder
# holding just them: adding /usr/include itself would pull glibc's headers into the wasm build.
if(EMSCRIPTEN)
  set(STUDIO_STAGING "${CMAKE_BINARY_DIR}/staging-include")
  file(MAKE_DIRECTORY "${STUDIO_STAGING}")
  foreach(lib glm fmt nlohmann)
    if(EXISTS "/usr/include/${lib}" AND NOT EXISTS "${STUDIO_STAGING}/${lib}")
      file(CREATE_LINK "/usr/include/${lib}" "${STUDIO_STAGING}/${lib}" SYMBOLIC)
    endif()
  endforeach()
  add_library(studio_thirdparty INTERFACE)
  target_include_directories(studio_thirdparty SYSTEM INTERFACE "${STUDIO_STAGING}")
  # No locale in {fmt}: nothing formats with "L", and std::locale would bring every facet of the
  # C++ library into the download. Nor 128-bit integers, which nothing formats either.
  target_compile_definitions(studio_thirdparty INTERFACE FMT_HEADER_ONLY "FMT_STATIC_THOUSANDS_SEPARATOR=','"
    FMT_USE_INT128=0 GLM_FORCE_SILENT_WARNINGS)
else()
  find_package(fmt REQUIRED)
  add_library(studio_thirdparty INTERFACE)
  target_link_libraries(studio_thirdparty INTERFACE fmt::fmt)
  target_compile_definitions(studio_thirdparty INTERFACE GLM_FORCE_SILENT_WARNINGS)
endif()
