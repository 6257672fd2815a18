# Debian's hardening for every optimised build that is not a sanitizer or fuzz build:
# fortified C library calls, stack protection, control-flow protection, and a read-only,
# immediately bound relocation table. Each is added only where neither the flags given
# (CXXFLAGS, CPPFLAGS, LDFLAGS, as a distribution's build passes them) nor the compiler's
# own defaults already set it, so that a distribution's choice, such as
# -D_FORTIFY_SOURCE=3, is kept rather than redefined.

option(SU_HARDENING "Add the hardening flags that the build's own flags leave out" ON)

include(CheckCXXSourceCompiles)

# Whether the compiler, with the flags this build compiles with, defines `macro`.
function(su_compiler_defines macro result)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  set(CMAKE_REQUIRED_FLAGS "${CMAKE_CXX_FLAGS_${type}} $ENV{CPPFLAGS}")
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("#include <cstdio>
#ifndef ${macro}
#error ${macro} is not defined
#endif
int main() { return 0; }" ${result})
  set(${result} ${${result}} PARENT_SCOPE)
endfunction()

if(SU_HARDENING AND NOT SU_SANITIZE AND NOT SU_FUZZ AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  string(TOUPPER "${CMAKE_BUILD_TYPE}" su_type)
  set(su_given "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${su_type}} $ENV{CPPFLAGS}")
  set(su_given_link "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${su_type}}")

  su_compiler_defines(_FORTIFY_SOURCE SU_HAS_FORTIFY)
  if(NOT SU_HAS_FORTIFY AND NOT su_given MATCHES "_FORTIFY_SOURCE")
    add_compile_options(-D_FORTIFY_SOURCE=2)
  endif()
  su_compiler_defines(__SSP_STRONG__ SU_HAS_SSP_STRONG)
  su_compiler_defines(__SSP_ALL__ SU_HAS_SSP_ALL)
  if(NOT SU_HAS_SSP_STRONG AND NOT SU_HAS_SSP_ALL AND NOT su_given MATCHES "-f(no-)?stack-protector")
    add_compile_options(-fstack-protector-strong)
  endif()
  if(NOT su_given MATCHES "-f(no-)?stack-clash-protection")
    add_compile_options(-fstack-clash-protection)
  endif()
  su_compiler_defines(__CET__ SU_HAS_CET)
  if(NOT SU_HAS_CET AND NOT su_given MATCHES "-f(no-)?cf-protection"
     AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
    add_compile_options(-fcf-protection)
  endif()
  if(NOT su_given MATCHES "format-security")
    add_compile_options(-Wformat -Werror=format-security)
  endif()
  if(NOT su_given_link MATCHES "-z,relro")
    add_link_options(-Wl,-z,relro)
  endif()
  if(NOT su_given_link MATCHES "-z,now")
    add_link_options(-Wl,-z,now)
  endif()
endif()
