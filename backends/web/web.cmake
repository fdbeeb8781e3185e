# The app as WebAssembly, and the site around it. Included from CMakeLists.txt under Emscripten.
set(STUDIO_SITE "${CMAKE_BINARY_DIR}/site")
set(web_dir "${CMAKE_CURRENT_SOURCE_DIR}")

file(GLOB web_sources CONFIGURE_DEPENDS "${web_dir}/*.cpp")
list(REMOVE_ITEM web_sources "${web_dir}/WebMain.cpp")
add_library(backend_web STATIC ${web_sources})
target_include_directories(backend_web PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(backend_web PUBLIC engine_ui engine_gfx engine_input engine_core)
if(TARGET engine_services)
  target_link_libraries(backend_web PUBLIC engine_services)
endif()
studio_warnings(backend_web)

# The app target comes after the backends; its name resolves when the build is generated.
add_executable(studio-web WebMain.cpp)
target_link_libraries(studio-web PRIVATE backend_web app)
studio_warnings(studio-web)
set_target_properties(studio-web PROPERTIES SUFFIX ".js")
target_link_options(studio-web PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sGL_PREINITIALIZED_CONTEXT=1
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_studio_encode_png_for_measurement,_studio_picked,_studio_pick_buffer,_studio_pick_fit,_studio_pick_texture,_studio_pick_texture_filled,_studio_pick_settle,_studio_shared,_studio_toast,_studio_fetched_text,_studio_fetched_image,_studio_fetched_texture,_studio_fetched_texture_filled,_studio_locate,_studio_text_pens,_studio_screen_dpi,_studio_keyboard_text,_studio_keyboard_key,_studio_fonts_changed,_studio_idle,_studio_draft_saved,_studio_draft_loaded,_studio_project_opened,_studio_picture_arrived,_studio_wake,_studio_heap_top
  -sEXPORTED_RUNTIME_METHODS=addRunDependency,removeRunDependency,HEAPU8
  -sFORCE_FILESYSTEM=1
  # The module comes in two parts (below): Emscripten's loader for a second part, and the names
  # the cut goes by (only in the .wasm.orig it keeps; the parts have none).
  -sSPLIT_MODULE=1 -Wno-experimental --profiling-funcs
  "--js-library=${web_dir}/js/library_studio.js")
set_property(TARGET studio-web APPEND PROPERTY LINK_DEPENDS "${web_dir}/js/library_studio.js")

# The app in two parts: the functions the first screen runs (first-screen.txt, written by
# e2e/first-screen-profile.mjs) and the rest, which the page fetches after the first frame and
# which fills in the first part's placeholders. wasm-split is binaryen's (Debian's binaryen).
find_program(STUDIO_PYTHON NAMES python3 REQUIRED)
find_program(STUDIO_WASM_SPLIT wasm-split REQUIRED)
set(app_first "${CMAKE_CURRENT_BINARY_DIR}/studio-first.wasm")
set(app_rest "${CMAKE_CURRENT_BINARY_DIR}/studio-rest.wasm")
add_custom_command(OUTPUT "${app_first}" "${app_rest}"
  COMMAND "${CMAKE_COMMAND}" -E env "WASM_SPLIT=${STUDIO_WASM_SPLIT}"
    "${STUDIO_PYTHON}" "${web_dir}/site/split_wasm.py" split "$<TARGET_FILE_DIR:studio-web>/studio-web.wasm.orig"
    "${web_dir}/site/first-screen.txt" "${app_first}" "${app_rest}"
  DEPENDS studio-web "${web_dir}/site/split_wasm.py" "${web_dir}/site/first-screen.txt"
  COMMENT "Cutting the app in two: the first screen's part and the rest"
  VERBATIM)

# The PNG band workers' WebAssembly: the band filter and deflate alone, without the app or any
# JavaScript of its own; the page fetches it when an export first needs it. Built for speed:
# its loops are all it is.
add_executable(studio-png-bands band/PngBandWorker.cpp "${PROJECT_SOURCE_DIR}/engine/gfx/FastDeflate.cpp"
  "${PROJECT_SOURCE_DIR}/engine/gfx/PngBand.cpp" "${PROJECT_SOURCE_DIR}/engine/gfx/Checksums.cpp")
target_include_directories(studio-png-bands PRIVATE "${PROJECT_SOURCE_DIR}")
studio_warnings(studio-png-bands)
set_target_properties(studio-png-bands PROPERTIES SUFFIX ".wasm")
target_compile_options(studio-png-bands PRIVATE -O3 -finline-functions)
target_link_options(studio-png-bands PRIVATE -O3 -sSTANDALONE_WASM --no-entry -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=1MB -sTOTAL_STACK=64KB
  -sEXPORTED_FUNCTIONS=_png_band_input,_png_band_encode,_png_band_chunk,_png_band_adler,_png_band_filtered_size)

# For bench/web: the floor of a first frame, an Emscripten page that only clears a WebGL2 canvas
# (not part of the site).
add_executable(bench-floor "${PROJECT_SOURCE_DIR}/bench/web/floor/floor.c")
set_target_properties(bench-floor PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench-floor")
target_link_options(bench-floor PRIVATE -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

# fflate, the page's deflate, from the npm lockfile beside this file, installed in the build tree.
set(npm_dir "${CMAKE_BINARY_DIR}/npm")
set(fflate_js "${npm_dir}/node_modules/fflate/umd/index.js")
find_program(STUDIO_NPM npm REQUIRED)
add_custom_command(OUTPUT "${fflate_js}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${npm_dir}"
  COMMAND "${CMAKE_COMMAND}" -E copy "${web_dir}/package.json" "${web_dir}/package-lock.json" "${npm_dir}"
  COMMAND "${STUDIO_NPM}" ci --ignore-scripts --no-audit --no-fund --loglevel=error
  COMMAND "${CMAKE_COMMAND}" -E touch "${fflate_js}"
  WORKING_DIRECTORY "${npm_dir}"
  DEPENDS "${web_dir}/package.json" "${web_dir}/package-lock.json"
  COMMENT "Installing the site's npm packages (fflate)"
  VERBATIM)

set(pictures_stamp "${CMAKE_BINARY_DIR}/site-pictures/.stamp")
add_custom_command(OUTPUT "${pictures_stamp}"
  COMMAND "${STUDIO_PYTHON}" "${web_dir}/site/make_pictures.py" "${CMAKE_BINARY_DIR}/site-pictures"
  COMMAND "${CMAKE_COMMAND}" -E touch "${pictures_stamp}"
  DEPENDS "${web_dir}/site/make_pictures.py"
  COMMENT "Drawing the site's icons"
  VERBATIM)

# The fonts the app loads, by their Debian paths (see app/Scene/AppFonts.cpp); the page carries them.
set(STUDIO_WEB_FONTS
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  /usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf)
# The text tool's font list (app/Scene/ToolsUi.cpp, TextToolFonts): fetched when text first uses
# one, so start-up does not wait for them.
set(STUDIO_WEB_LAZY_FONTS
  /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf
  /usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf
  /usr/share/fonts/truetype/lato/Lato-Black.ttf
  /usr/share/fonts/truetype/lato/Lato-BoldItalic.ttf
  /usr/share/fonts/opentype/inter/Inter-Medium.otf
  /usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf)
# The first screen's fonts, cut to what it draws (Debian's fontTools, python3-fonttools); the
# page keeps each whole font as a face it fetches only for a character the cut lacks.
find_program(STUDIO_FONT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT STUDIO_FONT_PYTHON)
  set(STUDIO_FONT_PYTHON "${STUDIO_PYTHON}")
endif()
set(subset_dir "${CMAKE_BINARY_DIR}/site-fonts")
set(subset_stamp "${subset_dir}/.stamp")
file(GLOB_RECURSE subset_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/app/*.cpp" "${PROJECT_SOURCE_DIR}/app/*.h"
  "${PROJECT_SOURCE_DIR}/engine/*.cpp" "${PROJECT_SOURCE_DIR}/engine/*.h")
add_custom_command(OUTPUT "${subset_stamp}"
  COMMAND "${STUDIO_FONT_PYTHON}" "${web_dir}/site/subset_fonts.py" "${subset_dir}"
    "${PROJECT_SOURCE_DIR}/app" "${PROJECT_SOURCE_DIR}/engine" -- ${STUDIO_WEB_FONTS}
  COMMAND "${CMAKE_COMMAND}" -E touch "${subset_stamp}"
  DEPENDS "${web_dir}/site/subset_fonts.py" ${subset_sources}
  COMMENT "Cutting the first screen's fonts down"
  VERBATIM)
string(REPLACE ";" "," STUDIO_WEB_FONTS "${STUDIO_WEB_FONTS}")
string(REPLACE ";" "," STUDIO_WEB_LAZY_FONTS "${STUDIO_WEB_LAZY_FONTS}")

# The site: hashed copies of the app and scripts, the shell, the service worker's list, fonts,
# icons, the sample promotion and the catalogue assets. Always re-run; it rewrites only what changed.
file(GLOB_RECURSE site_inputs CONFIGURE_DEPENDS "${web_dir}/site/*" "${PROJECT_SOURCE_DIR}/assets/*")
add_custom_target(site ALL
  COMMAND "${CMAKE_COMMAND}"
    -DAPP_JS=$<TARGET_FILE:studio-web>
    -DAPP_WASM=${app_first}
    -DAPP_REST_WASM=${app_rest}
    -DFFLATE_JS=${fflate_js}
    -DBANDS_WASM=$<TARGET_FILE:studio-png-bands>
    -DSOURCE_DIR=${web_dir}/site
    -DPICTURES_DIR=${CMAKE_BINARY_DIR}/site-pictures
    -DASSETS_DIR=${PROJECT_SOURCE_DIR}/assets
    -DFONTS=${STUDIO_WEB_FONTS}
    -DLAZY_FONTS=${STUDIO_WEB_LAZY_FONTS}
    -DSUBSET_DIR=${subset_dir}
    -DSITE_DIR=${STUDIO_SITE}
    -DPYTHON=${STUDIO_FONT_PYTHON}
    -DBROTLI_CACHE=${CMAKE_BINARY_DIR}/site-brotli
    -DFACE_MODEL=${STUDIO_FACE_MODEL}
    -DCATALOGUE_DIR=${STUDIO_CATALOGUE_DIR}
    -P "${web_dir}/site/assemble.cmake"
  DEPENDS studio-web studio-png-bands "${app_first}" "${app_rest}" "${fflate_js}" "${pictures_stamp}" "${subset_stamp}" ${site_inputs}
  COMMENT "Assembling the site in ${STUDIO_SITE}"
  VERBATIM)
add_dependencies(site face_model catalogue)
