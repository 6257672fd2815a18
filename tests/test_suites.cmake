# Writes a ctest file with one test for each suite of the test program that the filter
# keeps: the suite's tests run one after the other in one process.
#
#   cmake -D TEST_EXECUTABLE=... -D TEST_FILTER=... -D TEST_CACHE=... -D OUT=... -P test_suites.cmake
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests "--gtest_filter=${TEST_FILTER}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} does not list its tests (${status}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  # A suite's line is its name and a dot, then the type of a typed suite after a "#".
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND content
           "add_test([=[${suite}]=] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
           "set_tests_properties([=[${suite}]=] PROPERTIES ENVIRONMENT "
           "[==[SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;XDG_CACHE_HOME=${TEST_CACHE}]==])\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${content}")
