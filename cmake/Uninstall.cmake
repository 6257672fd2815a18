# The uninstall target, `cmake --build build --target uninstall`: removes what the last
# `cmake --install` of this build folder put in its prefix, then the folders that install
# created, where they are left empty. Its record, build/install-record.txt, is written only
# by an install straight into a prefix: an install into a staging folder (DESTDIR, as a
# package build makes) leaves it alone, and so does an install into another build folder.
#
# This file's rule runs first, before anything is installed, and notes which folders of
# the install are not there yet; cmake/UninstallRecord.cmake's runs last and writes the
# record.

set(SU_INSTALL_RECORD "${PROJECT_BINARY_DIR}/install-record.txt")

# Every folder the install puts files in, relative to the prefix, and each folder above
# them, outermost first.
file(GLOB_RECURSE su_content_files RELATIVE "${PROJECT_SOURCE_DIR}/content"
     "${PROJECT_SOURCE_DIR}/content/*")
set(su_leaf_dirs
    ${CMAKE_INSTALL_BINDIR}
    ${CMAKE_INSTALL_DATADIR}/spanish-unit1
    ${CMAKE_INSTALL_DATADIR}/applications
    ${CMAKE_INSTALL_DATADIR}/metainfo
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
    ${CMAKE_INSTALL_MANDIR}/man1
    ${CMAKE_INSTALL_DOCDIR})
foreach(file IN LISTS su_content_files)
  get_filename_component(dir "${file}" DIRECTORY)
  if(dir)
    list(APPEND su_leaf_dirs "${CMAKE_INSTALL_DATADIR}/spanish-unit1/${dir}")
  endif()
endforeach()
set(SU_INSTALL_DIRS "")
foreach(dir IN LISTS su_leaf_dirs)
  set(chain "")
  while(dir AND NOT dir STREQUAL ".")
    list(PREPEND chain "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
  list(APPEND SU_INSTALL_DIRS ${chain})
endforeach()
list(REMOVE_DUPLICATES SU_INSTALL_DIRS)

install(CODE "
  set(SU_CREATED_DIRS \"\")
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    if(NOT EXISTS \"\${CMAKE_INSTALL_PREFIX}\")
      list(APPEND SU_CREATED_DIRS \"\${CMAKE_INSTALL_PREFIX}\")
    endif()
    foreach(dir ${SU_INSTALL_DIRS})
      if(NOT EXISTS \"\${CMAKE_INSTALL_PREFIX}/\${dir}\")
        list(APPEND SU_CREATED_DIRS \"\${CMAKE_INSTALL_PREFIX}/\${dir}\")
      endif()
    endforeach()
  endif()
")

add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" -DRECORD=${SU_INSTALL_RECORD}
          -P "${PROJECT_SOURCE_DIR}/cmake/RunUninstall.cmake"
  COMMENT "Removing what the last install of this build put in its prefix"
  VERBATIM)
