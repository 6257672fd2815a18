# Installing the app as a desktop program: the program, its content, the launcher's
# desktop entry and icons, and the software centres' metainfo, each where the desktop
# looks for it. CPack turns the same install into a Debian package.

include(GNUInstallDirs)

set(SU_APP_ID io.github.spanishunit1.SpanishUnit1)
set(SU_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

# The program looks for its content at ../share/spanish-unit1 beside its own folder, so
# the two must keep that shape under whatever prefix the install goes to.
if(NOT CMAKE_INSTALL_BINDIR STREQUAL "bin" OR NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
  message(WARNING "The installed program finds its content only under bin/../share: "
                  "CMAKE_INSTALL_BINDIR=${CMAKE_INSTALL_BINDIR} and "
                  "CMAKE_INSTALL_DATADIR=${CMAKE_INSTALL_DATADIR} need "
                  "SPANISH_UNIT1_CONTENT set at run time.")
endif()

install(TARGETS spanish-unit1 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The fonts are the system's (Debian's fonts-dejavu-core, which the package depends on):
# the program asks fontconfig for DejaVu Sans when the content folder has no fonts of its
# own. A system without DejaVu may have the bundled copies installed instead.
option(SU_INSTALL_FONTS "Install the bundled DejaVu fonts, for systems without them" OFF)
if(SU_INSTALL_FONTS)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/content/"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/spanish-unit1)
else()
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/content/"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/spanish-unit1
          PATTERN fonts EXCLUDE)
endif()

# The manual page and Debian's changelog, compressed as Debian expects them; the same
# files serve a plain `cmake --install`.
find_program(SU_GZIP gzip REQUIRED)
foreach(doc "spanish-unit1.1:${SU_PACKAGING_DIR}/spanish-unit1.1"
            "changelog.gz:${SU_PACKAGING_DIR}/debian/changelog")
  string(REPLACE ":" ";" doc "${doc}")
  list(GET doc 0 name)
  list(GET doc 1 source)
  string(REGEX REPLACE "\\.gz$" "" name "${name}")
  add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/${name}.gz"
                     COMMAND "${SU_GZIP}" -9nc "${source}" > "${PROJECT_BINARY_DIR}/${name}.gz"
                     DEPENDS "${source}" VERBATIM)
  list(APPEND SU_COMPRESSED_DOCS "${PROJECT_BINARY_DIR}/${name}.gz")
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${SU_COMPRESSED_DOCS})
install(FILES "${PROJECT_BINARY_DIR}/spanish-unit1.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${PROJECT_BINARY_DIR}/changelog.gz" "${SU_PACKAGING_DIR}/debian/copyright"
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(FILES "${SU_PACKAGING_DIR}/${SU_APP_ID}.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${SU_PACKAGING_DIR}/${SU_APP_ID}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The launcher shows the window's own icon: the splash screen's speech balloon.
install(FILES "${PROJECT_SOURCE_DIR}/content/pictures/splash.svg"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${SU_APP_ID}.svg)
foreach(size 48 128 256)
  install(FILES "${SU_PACKAGING_DIR}/icons/${SU_APP_ID}-${size}.png"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${SU_APP_ID}.png)
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/NEWS"
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# An install into a scratch prefix, run there: quick, offline, and it checks that the
# installed program finds its own content rather than the source tree's.
if(SU_BUILD_TESTS)
  add_test(NAME install_test
           COMMAND bash "${PROJECT_SOURCE_DIR}/tests/install_test.sh" "${PROJECT_BINARY_DIR}")
  set_tests_properties(install_test PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy"
    TIMEOUT 120)
endif()

# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_PACKAGE_NAME spanish-unit1)
set(CPACK_PACKAGE_VENDOR "The Spanish Unit 1 maintainers")
set(CPACK_PACKAGE_CONTACT "The Spanish Unit 1 maintainers <maintainers@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Greetings and basic statements in spoken Spanish")
# Debian wants the extended description in lines of at most 80 columns; CPack puts
# the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A short course that teaches one unit of spoken Spanish to English\n"
    "speakers. Five lessons of four phrases each: listen and read, a picture\n"
    "quiz, a listening-only pass and a reading quiz, with a rating of each\n"
    "lesson kept as stars. It runs in a window of its own and can be used with\n"
    "the mouse, a touch screen or the keyboard alone.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY spanish-unit1)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the libraries the program links (SDL2 and its font library, the
# C++ runtime) with the versions it needs; SDL_image, which the program loads when it
# first draws a picture, is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libsdl2-image-2.0-0 (>= 2.6)")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/spanishunit1/spanish-unit1)
# The link opener hands addresses to xdg-open; without it the links do nothing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
include(CPack)
