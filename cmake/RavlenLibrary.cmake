# Shared compile settings and the helpers that define Ravlen's libraries and tests.

function(ravlen_compile_settings target)
  # -Wrestrict: GCC 12 reports false positives inside std::string concatenation.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wno-restrict)
  if(RAVLEN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(RAVLEN_SANITIZE)
    # float-cast-overflow is not part of GCC's "undefined": a float too large for its integer.
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow
                                             -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow)
  endif()
  if(RAVLEN_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()

# ravlen_add_library(<name> [QT] [SOURCE_DIR <dir>] [EXCLUDE <sub-folders...>] DEPS <libs...>)
# Builds every .cpp of the calling folder (or of SOURCE_DIR) into the static library
# ravlen_<name>.  Sources in sub-folders are picked up too, except those of the EXCLUDE folders.
function(ravlen_add_library name)
  cmake_parse_arguments(ARG "QT" "SOURCE_DIR" "DEPS;EXCLUDE" ${ARGN})
  if(NOT ARG_SOURCE_DIR)
    set(ARG_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_SOURCE_DIR}/*.cpp)
  foreach(sub ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${ARG_SOURCE_DIR}/${sub}/")
  endforeach()
  if(NOT sources)
    # An empty subsystem still yields a target so that others can link to it.
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(ravlen_${name} STATIC ${sources})
  target_include_directories(ravlen_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(ravlen_${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  if(ARG_QT)
    set_target_properties(ravlen_${name} PROPERTIES AUTOMOC ON)
  endif()
  ravlen_compile_settings(ravlen_${name})
endfunction()

# ravlen_add_test_suite(<name> DEPS <libs...>)
# Builds every .cpp of the calling folder into one GoogleTest program and registers its tests.
function(ravlen_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} ravlen_testkit GTest::gtest GTest::gmock)
  ravlen_compile_settings(test_${name})
  # RAVLEN_CTEST first: a test run by CTest can tell that the rest of the list must be there too.
  set(env "RAVLEN_CTEST=1" "QT_QPA_PLATFORM=offscreen" "RAVLEN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(RAVLEN_SANITIZE)
    # Tests of allocation failure ask for impossible blocks and expect a null pointer back.
    list(APPEND env "ASAN_OPTIONS=allocator_may_return_null=1")
    # Undefined behaviour fails the test that meets it instead of scrolling past in its output.
    list(APPEND env "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  endif()
  if(RAVLEN_TSAN)
    # Races inside Qt's own libraries (its painting threads) are not Ravlen's; tests of allocation
    # failure expect a null pointer back here too.
    list(APPEND env
      "TSAN_OPTIONS=suppressions='${PROJECT_SOURCE_DIR}/cmake/tsan-qt.supp':allocator_may_return_null=1")
  endif()
  gtest_discover_tests(test_${name}
    TEST_LIST test_${name}_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
  # The environment is a list: handed through gtest_discover_tests' PROPERTIES it loses every
  # entry but the first.  A script that CTest reads after the discovered tests sets it whole.
  set(env_script ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_environment.cmake)
  file(WRITE ${env_script}
    "if(test_${name}_tests)\n"
    "  set_tests_properties(\${test_${name}_tests} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
endfunction()
