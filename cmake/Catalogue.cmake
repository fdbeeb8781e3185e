# The catalogue's pictures: every SVG the manifest names becomes a full-size PNG and a
# thumbnail (rsvg-convert, Debian's librsvg2-bin), and the manifest is rewritten to name them.
# Each picture is rendered again only when its SVG changed; the manifest is read when CMake
# configures (a change to it re-configures), so the list of pictures follows it.
#
# studio_catalogue(TARGET SOURCE_DIR OUT_DIR): OUT_DIR/catalogue.json, OUT_DIR/<id>.png and
# OUT_DIR/<id>.thumb.png. Items the manifest gets wrong are passed through as they are: the app
# logs them with their file and item and leaves them out, so one bad item never stops a build.
find_program(STUDIO_RSVG_CONVERT rsvg-convert)

# Rendered sizes, width then height, of stickers and of every other kind; the built manifest
# states the full size, so both come from here.
set(STUDIO_CATALOGUE_STICKER_SIZE 300 300)
set(STUDIO_CATALOGUE_STICKER_THUMB 128 128)
set(STUDIO_CATALOGUE_PICTURE_SIZE 1536 2048)
set(STUDIO_CATALOGUE_PICTURE_THUMB 192 256)

function(studio_catalogue target source_dir out_dir)
  set(manifest "${source_dir}/catalogue.json")
  set(built "${out_dir}/catalogue.json")
  set(outputs "")
  if(NOT EXISTS "${manifest}")
    message(WARNING "No catalogue manifest at ${manifest}: the app's catalogue is empty.")
    add_custom_command(OUTPUT "${built}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
      COMMAND "${CMAKE_COMMAND}" -E echo "{\"format\":\"montage-catalogue\",\"version\":1,\"groups\":[]}" > "${built}"
      VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${built}")
    return()
  endif()
  if(NOT STUDIO_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert is missing: install librsvg2-bin (./studio installs it).")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${manifest}")
  file(READ "${manifest}" text)
  string(JSON group_count ERROR_VARIABLE error LENGTH "${text}" groups)
  if(error)
    message(WARNING "${manifest} has no readable groups (${error}); the app will say why.")
    set(group_count 0)
  endif()
  file(MAKE_DIRECTORY "${out_dir}")
  set(g 0)
  while(g LESS group_count)
    string(JSON kind ERROR_VARIABLE error GET "${text}" groups ${g} kind)
    string(JSON item_count ERROR_VARIABLE error2 LENGTH "${text}" groups ${g} items)
    if(error OR error2)
      set(item_count 0)
    endif()
    if(kind STREQUAL "sticker")
      set(size ${STUDIO_CATALOGUE_STICKER_SIZE})
      set(thumb ${STUDIO_CATALOGUE_STICKER_THUMB})
    else()
      set(size ${STUDIO_CATALOGUE_PICTURE_SIZE})
      set(thumb ${STUDIO_CATALOGUE_PICTURE_THUMB})
    endif()
    set(i 0)
    while(i LESS item_count)
      string(JSON id ERROR_VARIABLE e1 GET "${text}" groups ${g} items ${i} id)
      string(JSON svg ERROR_VARIABLE e2 GET "${text}" groups ${g} items ${i} source)
      math(EXPR i "${i} + 1")
      # The same checks the app makes, so nothing is written outside OUT_DIR or read from
      # outside the catalogue's folder.
      if(e1 OR e2 OR NOT id MATCHES "^[a-z0-9-]+$" OR NOT svg MATCHES "^[A-Za-z0-9._-]+(/[A-Za-z0-9._-]+)*$"
         OR svg MATCHES "(^|/)\\.\\.?(/|$)")
        continue()
      endif()
      if(NOT EXISTS "${source_dir}/${svg}")
        message(WARNING "The catalogue item \"${id}\" names ${svg}, which is missing; the app leaves it out.")
        continue()
      endif()
      list(GET size 0 w)
      list(GET size 1 h)
      list(GET thumb 0 tw)
      list(GET thumb 1 th)
      add_custom_command(OUTPUT "${out_dir}/${id}.png" "${out_dir}/${id}.thumb.png"
        COMMAND "${STUDIO_RSVG_CONVERT}" -w ${w} -h ${h} -f png -o "${out_dir}/${id}.png" "${source_dir}/${svg}"
        COMMAND "${STUDIO_RSVG_CONVERT}" -w ${tw} -h ${th} -f png -o "${out_dir}/${id}.thumb.png" "${source_dir}/${svg}"
        DEPENDS "${source_dir}/${svg}"
        COMMENT "Rendering the catalogue picture ${id}"
        VERBATIM)
      list(APPEND outputs "${out_dir}/${id}.png" "${out_dir}/${id}.thumb.png")
    endwhile()
    math(EXPR g "${g} + 1")
  endwhile()
  list(GET STUDIO_CATALOGUE_STICKER_SIZE 0 sticker_w)
  list(GET STUDIO_CATALOGUE_STICKER_SIZE 1 sticker_h)
  list(GET STUDIO_CATALOGUE_PICTURE_SIZE 0 picture_w)
  list(GET STUDIO_CATALOGUE_PICTURE_SIZE 1 picture_h)
  add_custom_command(OUTPUT "${built}"
    COMMAND "${CMAKE_COMMAND}" -DSOURCE=${manifest} -DOUTPUT=${built}
      -DSTICKER_W=${sticker_w} -DSTICKER_H=${sticker_h} -DPICTURE_W=${picture_w} -DPICTURE_H=${picture_h} -P "${PROJECT_SOURCE_DIR}/cmake/WriteBuiltCatalogue.cmake"
    DEPENDS "${manifest}" "${PROJECT_SOURCE_DIR}/cmake/WriteBuiltCatalogue.cmake"
    COMMENT "Writing the built catalogue manifest"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${built}" ${outputs})
endfunction()

# studio_start_sample(TARGET SOURCE_DIR OUT_DIR OUTFIT BACKDROP): OUT_DIR/start-sample.png, the
# start screen's sample montage: SOURCE_DIR/sample/start-sample.svg drawn with the named costume
# and backdrop of the catalogue and the sample face. librsvg reads only files beside or under the
# SVG it draws, so the parts are copied together first. Without the parts (the test catalogue)
# nothing is made, and the start screen shows an empty card.
function(studio_start_sample target source_dir out_dir outfit backdrop)
  set(parts "${source_dir}/sample/start-sample.svg" "${source_dir}/sample/face.jpg"
            "${source_dir}/outfits/${outfit}.svg" "${source_dir}/backdrops/${backdrop}.svg")
  foreach(part IN LISTS parts)
    if(NOT EXISTS "${part}")
      add_custom_target(${target})
      return()
    endif()
  endforeach()
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(png "${out_dir}/start-sample.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${work}" "${out_dir}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source_dir}/sample/start-sample.svg" "${work}/start-sample.svg"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source_dir}/sample/face.jpg" "${work}/face.jpg"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source_dir}/outfits/${outfit}.svg" "${work}/outfit.svg"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source_dir}/backdrops/${backdrop}.svg" "${work}/backdrop.svg"
    COMMAND "${STUDIO_RSVG_CONVERT}" -w 960 -h 1280 -f png -o "${png}" "${work}/start-sample.svg"
    DEPENDS ${parts}
    COMMENT "Composing the start screen's sample"
    VERBATIM)
  add_custom_target(${target} DEPENDS "${png}")
endfunction()
