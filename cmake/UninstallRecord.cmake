# The last install rule (see cmake/Uninstall.cmake): writes what this install put where,
# unless it went into a staging folder.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    set(record \"\")
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      string(APPEND record \"file \${file}\\n\")
    endforeach()
    foreach(dir IN LISTS SU_CREATED_DIRS)
      string(APPEND record \"dir \${dir}\\n\")
    endforeach()
    file(WRITE \"${SU_INSTALL_RECORD}\" \"\${record}\")
  endif()
")
