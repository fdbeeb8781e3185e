# Assembles the site folder from the built app: cmake -DAPP_JS=... -P assemble.cmake
# Content-hashed names for everything the shell loads by name, so browsers and the server may
# cache them for good; the shell, the manifest and the service worker keep fixed names.
foreach(v APP_JS FFLATE_JS BANDS_WASM SOURCE_DIR PICTURES_DIR ASSETS_DIR FONTS SITE_DIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "assemble.cmake needs -D${v}=...")
  endif()
endforeach()

# FONTS: the font files the app names (by their path on a Debian machine), ";"-separated. Each
# goes to fonts/ under its own name; the page loads them before the app starts, and the text
# engine finds each by either path. LAZY_FONTS (optional) are listed the same way but marked
# lazy: the page fetches one when text first uses it.
string(REPLACE "," ";" fonts "${FONTS}")
set(lazy_fonts "")
if(DEFINED LAZY_FONTS)
  string(REPLACE "," ";" lazy_fonts "${LAZY_FONTS}")
endif()

file(REMOVE_RECURSE "${SITE_DIR}")
file(MAKE_DIRECTORY "${SITE_DIR}/fonts" "${SITE_DIR}/icons")

set(precache "./" "index.html" "manifest.webmanifest")
set(all_hashes "")

# copy_hashed(SOURCE STEM EXT OUT_NAME): SITE_DIR/STEM.<12 hex>.EXT
function(copy_hashed source stem ext out)
  file(SHA256 "${source}" hash)
  string(SUBSTRING "${hash}" 0 12 short)
  set(name "${stem}.${short}.${ext}")
  file(COPY_FILE "${source}" "${SITE_DIR}/${name}")
  set(${out} "${name}" PARENT_SCOPE)
  set(all_hashes "${all_hashes}${short}" PARENT_SCOPE)
endfunction()

# APP_WASM is the first screen's part of the app and APP_REST_WASM the rest (split_wasm.py);
# without them the linked wasm beside APP_JS is the whole app.
if(DEFINED APP_WASM)
  set(app_wasm "${APP_WASM}")
else()
  string(REGEX REPLACE "\\.js$" ".wasm" app_wasm "${APP_JS}")
endif()
copy_hashed("${APP_JS}" studio js js_name)
copy_hashed("${app_wasm}" studio wasm wasm_name)
set(rest_name "")
if(DEFINED APP_REST_WASM)
  copy_hashed("${APP_REST_WASM}" studio-rest wasm rest_name)
  list(APPEND precache "${rest_name}")
endif()
copy_hashed("${FFLATE_JS}" fflate js fflate_name)
copy_hashed("${BANDS_WASM}" png-bands wasm bands_name)
list(APPEND precache "${js_name}" "${wasm_name}" "${fflate_name}" "${bands_name}")
# Brotli of the code the first screen waits for, beside each file (studio-serve sends it).
if(DEFINED PYTHON AND DEFINED BROTLI_CACHE)
  execute_process(COMMAND "${PYTHON}" "${SOURCE_DIR}/precompress.py" "${BROTLI_CACHE}" "${SITE_DIR}"
      "${js_name}" "${wasm_name}" ${rest_name} "${fflate_name}"
    RESULT_VARIABLE precompressed)
  if(NOT precompressed EQUAL 0)
    message(FATAL_ERROR "precompress.py failed: install python3-brotli (./studio lists it).")
  endif()
endif()

set(font_json "")
set(font_preloads "")
foreach(native IN LISTS fonts lazy_fonts)
  get_filename_component(file "${native}" NAME)
  get_filename_component(family "${native}" NAME_WE)
  if(NOT EXISTS "${native}")
    message(FATAL_ERROR "The font ${native} is missing: install the font packages ./studio lists.")
  endif()
  file(COPY_FILE "${native}" "${SITE_DIR}/fonts/${file}")
  list(APPEND precache "fonts/${file}")
  if(font_json)
    string(APPEND font_json ",")
  endif()
  list(FIND lazy_fonts "${native}" lazy_index)
  set(url "fonts/${file}")
  set(full "")
  if(lazy_index LESS 0 AND DEFINED SUBSET_DIR AND EXISTS "${SUBSET_DIR}/${family}.woff2")
    # The cut face is what the page waits for; the whole file is its fallback, fetched on need.
    copy_hashed("${SUBSET_DIR}/${family}.woff2" "fonts/${family}" woff2 cut_name)
    list(APPEND precache "${cut_name}")
    set(full ",\"full\":\"fonts/${file}\"")
    set(url "${cut_name}")
    # Asked for by the shell itself, before the page's script runs and loads the face.
    string(APPEND font_preloads "<link rel=\"preload\" href=\"${cut_name}\" as=\"font\" type=\"font/woff2\" crossorigin>\n")
  endif()
  set(lazy "false")
  if(lazy_index GREATER_EQUAL 0)
    set(lazy "true")
  endif()
  string(APPEND font_json
    "{\"path\":\"fonts/${file}\",\"native\":\"${native}\",\"family\":\"${family}\",\"url\":\"${url}\",\"lazy\":${lazy}${full}}")
endforeach()

foreach(icon icon-192.png icon-512.png icon-maskable-512.png)
  file(COPY_FILE "${PICTURES_DIR}/icons/${icon}" "${SITE_DIR}/icons/${icon}")
  list(APPEND precache "icons/${icon}")
endforeach()
# The sample promotion, at the fixed paths the promotion box asks for by default.
file(MAKE_DIRECTORY "${SITE_DIR}/promotion")
foreach(f promotion.txt promotion.png)
  file(COPY_FILE "${ASSETS_DIR}/promotion/${f}" "${SITE_DIR}/promotion/${f}")
endforeach()
file(COPY_FILE "${SOURCE_DIR}/manifest.webmanifest" "${SITE_DIR}/manifest.webmanifest")

# Other assets, same origin, under assets/. The catalogue's sources (SVG) and the sample content
# pack are not the site's: the built catalogue goes to catalogue/ below.
if(IS_DIRECTORY "${ASSETS_DIR}")
  file(GLOB_RECURSE assets RELATIVE "${ASSETS_DIR}" "${ASSETS_DIR}/*")
  list(FILTER assets EXCLUDE REGEX "^catalogue")
  foreach(a IN LISTS assets)
    get_filename_component(dir "${SITE_DIR}/assets/${a}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    file(COPY_FILE "${ASSETS_DIR}/${a}" "${SITE_DIR}/assets/${a}")
    list(APPEND precache "assets/${a}")
  endforeach()
endif()

# The built catalogue (manifest, pictures, thumbnails): fetched by the app when a sheet opens or
# an item is chosen, so none of it is precached and the first visit downloads only what is shown.
if(DEFINED CATALOGUE_DIR AND IS_DIRECTORY "${CATALOGUE_DIR}")
  file(MAKE_DIRECTORY "${SITE_DIR}/catalogue")
  file(GLOB catalogue_files "${CATALOGUE_DIR}/*.png" "${CATALOGUE_DIR}/catalogue.json")
  foreach(f IN LISTS catalogue_files)
    get_filename_component(name "${f}" NAME)
    file(COPY_FILE "${f}" "${SITE_DIR}/catalogue/${name}")
  endforeach()
endif()

# The face detector's model, fetched when the fit is first used; not precached, so a first visit
# does not download it unasked.
if(FACE_MODEL AND EXISTS "${FACE_MODEL}")
  file(MAKE_DIRECTORY "${SITE_DIR}/assets/models")
  file(COPY_FILE "${FACE_MODEL}" "${SITE_DIR}/assets/models/face_detection_back_256x256.onnx" ONLY_IF_DIFFERENT)
endif()

set(STUDIO_BUILD_JSON "{\"js\":\"${js_name}\",\"wasm\":\"${wasm_name}\",\"rest\":\"${rest_name}\",\"fflate\":\"${fflate_name}\",\"pngBands\":\"${bands_name}\",\"fonts\":[${font_json}]}")
# The page's start-up script is written into the shell: it starts the app's compile, its
# graphics context and its fonts, so a request of its own would only delay all three.
file(READ "${SOURCE_DIR}/boot.js" STUDIO_BOOT_SCRIPT)
file(SHA256 "${SOURCE_DIR}/boot.js" boot_hash)
string(APPEND all_hashes "${boot_hash}")
if(STUDIO_BOOT_SCRIPT MATCHES "</script|@")
  message(FATAL_ERROR "boot.js cannot hold \"</script\" or \"@\": it is written into index.html")
endif()
set(STUDIO_WASM "${wasm_name}")
set(STUDIO_JS "${js_name}")
set(STUDIO_FONT_PRELOADS "${font_preloads}")
configure_file("${SOURCE_DIR}/index.html" "${SITE_DIR}/index.html" @ONLY)

string(SHA256 site_hash "${all_hashes}")
string(SUBSTRING "${site_hash}" 0 12 STUDIO_SITE_HASH)
list(JOIN precache "\",\"" joined)
set(STUDIO_PRECACHE_JSON "[\"${joined}\"]")
configure_file("${SOURCE_DIR}/sw.js" "${SITE_DIR}/sw.js" @ONLY)
message(STATUS "Site: ${SITE_DIR} (app ${js_name}, ${wasm_name})")
