# The browser build (tools/web/build.sh configures it with emcmake): the app's own sources
# for WebAssembly, linked with the libraries built from Debian's sources into
# SU_WEB_PREFIX, and the static site around them in site/.
set(SU_WEB_PREFIX "" CACHE PATH "Where tools/web/libs.sh installed the libraries")
if(NOT EXISTS "${SU_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No web libraries in SU_WEB_PREFIX=\"${SU_WEB_PREFIX}\": build with tools/web/build.sh")
endif()

# Exceptions are caught as on the desktop (emcc's default is to abort on every throw).
add_compile_options(-sDISABLE_EXCEPTION_CATCHING=0)
add_link_options(-sDISABLE_EXCEPTION_CATCHING=0)

add_library(su_web_libs INTERFACE)
target_include_directories(su_web_libs SYSTEM INTERFACE "${SU_WEB_PREFIX}/include")
# By path: emcc turns -lSDL2_mixer and the like into its own ports, which download.
target_link_libraries(su_web_libs INTERFACE
  "${SU_WEB_PREFIX}/lib/libSDL2_ttf.a" "${SU_WEB_PREFIX}/lib/libSDL2_image.a"
  "${SU_WEB_PREFIX}/lib/libfreetype.a" "${SU_WEB_PREFIX}/lib/libpng16.a"
  "${SU_WEB_PREFIX}/lib/libz.a" "${SU_WEB_PREFIX}/lib/libSDL2.a")
# Debian's nlohmann-json headers, seen through a folder of their own: /usr/include itself
# holds the system's C headers, which must not mix with emcc's.
set(SU_WEB_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${SU_WEB_HEADERS}")
file(CREATE_LINK /usr/include/nlohmann "${SU_WEB_HEADERS}/nlohmann" SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE "${SU_WEB_HEADERS}")
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

set(SU_SRC "${PROJECT_SOURCE_DIR}/src")
file(GLOB_RECURSE SU_CORE_SOURCES CONFIGURE_DEPENDS
  ${SU_SRC}/runtime/*.cpp ${SU_SRC}/platform/*.cpp ${SU_SRC}/storage/*.cpp
  ${SU_SRC}/content/*.cpp ${SU_SRC}/lesson/*.cpp ${SU_SRC}/course/*.cpp
  ${SU_SRC}/screens/*.cpp ${SU_SRC}/shell/*.cpp)
add_library(su_core STATIC ${SU_CORE_SOURCES})
target_include_directories(su_core PUBLIC ${SU_SRC})
target_link_libraries(su_core PUBLIC nlohmann_json::nlohmann_json)
file(GLOB SU_HEADLESS_SOURCES CONFIGURE_DEPENDS ${SU_SRC}/backends/headless/*.cpp)
add_library(su_headless STATIC ${SU_HEADLESS_SOURCES})
target_link_libraries(su_headless PUBLIC su_core)
file(GLOB SU_SDL_SOURCES CONFIGURE_DEPENDS ${SU_SRC}/backends/sdl/*.cpp)
file(GLOB SU_WEB_SOURCES CONFIGURE_DEPENDS ${SU_SRC}/backends/web/*.cpp)
add_library(su_sdl STATIC ${SU_SDL_SOURCES} ${SU_WEB_SOURCES})
target_link_libraries(su_sdl PUBLIC su_core su_web_libs)

# Of the app: the drive mode, the headless session and the page's entry point; not the
# desktop's command line, window session, instance lock or store-link look-up.
set(SU_APP "${PROJECT_SOURCE_DIR}/app")
add_executable(spanish-unit1
  ${SU_APP}/web_main.cpp ${SU_APP}/drive.cpp ${SU_APP}/drive_command.cpp
  ${SU_APP}/drive_executor.cpp ${SU_APP}/drive_state.cpp ${SU_APP}/headless_session.cpp
  ${SU_APP}/market_link.cpp)
target_include_directories(spanish-unit1 PRIVATE ${SU_APP})
target_compile_definitions(spanish-unit1 PRIVATE SU_VERSION="${PROJECT_VERSION}")
target_link_libraries(spanish-unit1 PRIVATE su_headless su_sdl)
set(SU_WEB_DIR "${SU_SRC}/backends/web")
set(SU_WEB_CONTENT "${CMAKE_BINARY_DIR}/content")
# The JavaScript functions SDL's audio and timers call, which emcc includes only for its own
# SDL port; in a file, since a "$" would not survive the build tool's quoting.
set(SU_WEB_FUNCS "${CMAKE_BINARY_DIR}/library-functions.json")
file(WRITE "${SU_WEB_FUNCS}" "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(spanish-unit1 PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sMINIFY_HTML=0 -sENVIRONMENT=web
  -lidbfs.js -sFORCE_FILESYSTEM=1
  "-sEXPORTED_FUNCTIONS=['_main','_su_web_step','_su_web_drive','_su_web_write_back_failed','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','UTF8ToString','stringToNewUTF8','ccall','addRunDependency','removeRunDependency']"
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${SU_WEB_FUNCS}"
  # One option each: CMake would otherwise merge the repeated option names.
  "SHELL:--pre-js ${SU_WEB_DIR}/shell.js"
  "SHELL:--preload-file ${SU_WEB_CONTENT}@/content")
# The course as the page downloads it: the content folder with its fonts cut down to the
# characters the course uses (tools/web/web_content.py).
file(GLOB_RECURSE SU_CONTENT_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/content/*")
add_custom_command(OUTPUT "${SU_WEB_CONTENT}/assets.json"
  COMMAND /usr/bin/python3 "${PROJECT_SOURCE_DIR}/tools/web/web_content.py"
          "${PROJECT_SOURCE_DIR}/content" "${SU_WEB_CONTENT}"
  DEPENDS ${SU_CONTENT_FILES} "${PROJECT_SOURCE_DIR}/tools/web/web_content.py"
  VERBATIM)
add_custom_target(spanish-unit1-content DEPENDS "${SU_WEB_CONTENT}/assets.json")
add_dependencies(spanish-unit1 spanish-unit1-content)
set_target_properties(spanish-unit1 PROPERTIES OUTPUT_NAME spanish-unit1 SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LINK_DEPENDS "${SU_WEB_DIR}/shell.js;${SU_WEB_CONTENT}/assets.json")

# The site: the page, the program, the course data, the manifest, icons and service worker.
set(SU_SITE "${CMAKE_BINARY_DIR}/site")
add_custom_target(spanish-unit1-site ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${SU_SITE}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${SU_SITE}/icons"
  COMMAND ${CMAKE_COMMAND} -E copy "${SU_WEB_DIR}/index.html" "${SU_WEB_DIR}/manifest.webmanifest"
          "${CMAKE_BINARY_DIR}/spanish-unit1.js" "${CMAKE_BINARY_DIR}/spanish-unit1.wasm"
          "${CMAKE_BINARY_DIR}/spanish-unit1.data" "${SU_SITE}/"
  COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/content/pictures/splash.svg"
          "${PROJECT_SOURCE_DIR}/packaging/icons/io.github.spanishunit1.SpanishUnit1-128.png"
          "${PROJECT_SOURCE_DIR}/packaging/icons/io.github.spanishunit1.SpanishUnit1-256.png"
          "${SU_SITE}/icons/"
  COMMAND python3 "${SU_WEB_DIR}/make_service_worker.py" "${SU_WEB_DIR}/sw.js" "${SU_SITE}"
  DEPENDS spanish-unit1 "${SU_WEB_DIR}/index.html" "${SU_WEB_DIR}/manifest.webmanifest"
          "${SU_WEB_DIR}/sw.js" "${SU_WEB_DIR}/make_service_worker.py"
  VERBATIM)
