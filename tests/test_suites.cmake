# Writes a ctest file that runs the suites of the test program that the filter keeps in a
# few processes: each ctest test runs a group of neighbouring suites, one test after the
# other. A start of the test program and its read of the course cost about as much as a
# small suite's tests, so one process for each suite spent a third of these tests' time
# starting; a few groups still run side by side.
#
#   cmake -D TEST_EXECUTABLE=... -D TEST_FILTER=... -D TEST_CACHE=... -D GROUPS=N -D OUT=...
#         -P test_suites.cmake
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests "--gtest_filter=${TEST_FILTER}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} does not list its tests (${status}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(total 0)
foreach(line IN LISTS lines)
  # A suite's line is its name and a dot, then the type of a typed suite after a "#"; its
  # tests follow, indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
    math(EXPR count_${suite} "${count_${suite}} + 1")
    math(EXPR total "${total} + 1")
  endif()
endforeach()

# Neighbouring suites go together until a group holds its share of the tests.
set(content "")
set(group 0)
set(filter "")
set(first "")
set(held 0)
list(LENGTH suites left)
foreach(suite IN LISTS suites)
  if(filter STREQUAL "")
    set(first "${suite}")
    math(EXPR group "${group} + 1")
    math(EXPR share "(${total} * ${group} + ${GROUPS} - 1) / ${GROUPS}")
  else()
    string(APPEND filter ":")
  endif()
  string(APPEND filter "${suite}.*")
  math(EXPR held "${held} + ${count_${suite}}")
  math(EXPR left "${left} - 1")
  if(held GREATER_EQUAL share OR left EQUAL 0)
    set(name "suites.${first}..${suite}")
    string(APPEND content
           "add_test([=[${name}]=] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
           "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT "
           "[==[SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;XDG_CACHE_HOME=${TEST_CACHE}]==])\n")
    set(filter "")
  endif()
endforeach()
file(WRITE "${OUT}" "${content}")
