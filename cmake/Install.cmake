# Installing the app as a desktop program: the program, its content, the launcher's
# desktop entry and icons, and the software centres' metainfo, each where the desktop
# looks for it. The Debian package (debian/, dpkg-buildpackage) makes the same install.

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

# Before anything is installed, which folders of the install are not there yet: the
# uninstall target removes those again (when empty), and no folder that was there before.
include(cmake/Uninstall.cmake)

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
            "changelog.gz:${PROJECT_SOURCE_DIR}/debian/changelog")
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
install(FILES "${PROJECT_BINARY_DIR}/changelog.gz" "${PROJECT_SOURCE_DIR}/debian/copyright"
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
# The README as installed: its pictures from the release's tag, and its links to the drive
# protocol to the copy installed beside it.
set(SU_RELEASE_TAG "v${PROJECT_VERSION}")
add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/README.md"
                   COMMAND "${CMAKE_COMMAND}" -DIN=${PROJECT_SOURCE_DIR}/README.md
                           -DOUT=${PROJECT_BINARY_DIR}/README.md
                           "-DPICTURES=https://raw.githubusercontent.com/spanishunit1/spanish-unit1/${SU_RELEASE_TAG}/"
                           -P "${PROJECT_SOURCE_DIR}/cmake/InstalledReadme.cmake"
                   DEPENDS "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/cmake/InstalledReadme.cmake"
                   VERBATIM)
add_custom_target(installed_readme ALL DEPENDS "${PROJECT_BINARY_DIR}/README.md")
install(FILES "${PROJECT_BINARY_DIR}/README.md" "${PROJECT_SOURCE_DIR}/NEWS"
              "${PROJECT_SOURCE_DIR}/docs/drive-protocol.md"
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What this install put where, for the uninstall target; last, after every other rule.
include(cmake/UninstallRecord.cmake)

# An install into a scratch prefix, run there: quick, offline, and it checks that the
# installed program finds its own content rather than the source tree's.
if(SU_BUILD_TESTS)
  add_test(NAME install_test
           COMMAND bash "${PROJECT_SOURCE_DIR}/tests/install_test.sh" "${PROJECT_BINARY_DIR}")
  set_tests_properties(install_test PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy"
    TIMEOUT 120)
endif()

# The source tarball: the committed tree under spanish-unit1-VERSION/, without the build
# folders or the repository itself (`cmake --build build --target dist`).
find_program(SU_GIT git)
if(SU_GIT)
  add_custom_target(dist
    COMMAND "${SU_GIT}" -C "${PROJECT_SOURCE_DIR}" archive --format=tar.gz
            --prefix=spanish-unit1-${PROJECT_VERSION}/
            -o "${PROJECT_BINARY_DIR}/spanish-unit1-${PROJECT_VERSION}.tar.gz" HEAD
    COMMENT "Writing spanish-unit1-${PROJECT_VERSION}.tar.gz from the committed tree"
    VERBATIM)
endif()
