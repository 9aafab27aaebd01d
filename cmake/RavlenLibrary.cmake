# Shared compile settings and the helpers that define Ravlen's libraries and tests.

function(ravlen_compile_settings target)
  # -Wrestrict: GCC 12 reports false positives inside std::string concatenation (clang has no
  # such warning and would warn about the unknown option instead).
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
                                           $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
  # The arithmetic is what the code says, at every optimisation level and for every instruction
  # set a function is compiled for: a product and a sum are fused only where the code asks for it
  # (std::fma, the fused intrinsics), never on the compiler's own choice.
  target_compile_options(${target} PRIVATE -ffp-contract=off)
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

# ravlen_hot_sources(<sources...>)
# Sources of the calling folder whose loops gain from -O3's vectorisation and unrolling: the
# optimised builds compile them with it instead of the build type's -O2.  (Only these few: -O3
# costs about a fifth more compile time.)
function(ravlen_hot_sources)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo,Release>:-O3>")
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

# ravlen_add_test_suite(<name> [CORE] DEPS <libs...> [SECOND_FONT_SET <gtest filter>]
#                       [WHOLE_EXCLUDE <gtest filter>])
# Builds every .cpp of the calling folder into one GoogleTest program and registers its tests.
# CORE: the program runs on the Qt-free test kit (no QApplication), as the engines' suites do;
# otherwise on the full test kit, whose main() runs the tests in a Qt application.
# SECOND_FONT_SET: the tests that render text, registered once more as "SecondFontSet.<test>" to
# run with the second font set (tests/CMakeLists.txt) when it is installed.
# Besides one process per test, the program runs once whole as "Whole.test_<name>": every test in
# one process, in a shuffled order of a fixed seed, so that state one test leaves behind cannot
# reach another unseen.  WHOLE_EXCLUDE: the few long tests left out of that run (they still run
# one per process).
function(ravlen_add_test_suite name)
  cmake_parse_arguments(ARG "CORE" "SECOND_FONT_SET;WHOLE_EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  if(ARG_CORE)
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} ravlen_testkit_core_main GTest::gtest GTest::gmock)
  else()
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} ravlen_testkit GTest::gtest GTest::gmock)
  endif()
  ravlen_compile_settings(test_${name})
  # A test's own code is set-up and checks, which run in no time next to the engines it calls
  # (built with the project's optimization); full optimization and debug information tripled its
  # compile time.  Line tables are kept for the sanitizers' stack traces.
  target_compile_options(test_${name} PRIVATE -O1 -g1)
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
  set(whole_filter "")
  if(ARG_WHOLE_EXCLUDE)
    set(whole_filter "--gtest_filter=-${ARG_WHOLE_EXCLUDE}")
  endif()
  # Not under ThreadSanitizer: it ends a process that starts threads after a fork, which a program
  # whose earlier tests have started threads does when a later one launches an outside program.
  if(NOT RAVLEN_TSAN)
  add_test(NAME Whole.test_${name}
    COMMAND test_${name} --gtest_shuffle --gtest_random_seed=${RAVLEN_WHOLE_SEED} ${whole_filter})
  # Its images go beside the others', not over the ones the per-test run is writing.
  # Started early (a high cost), so that the longest of them do not end the run alone.
  set_tests_properties(Whole.test_${name} PROPERTIES TIMEOUT 900 COST 1000
    ENVIRONMENT "${env};RAVLEN_TEST_IMAGES=${CMAKE_BINARY_DIR}/test-images/whole")
  endif()
  if(ARG_SECOND_FONT_SET AND RAVLEN_SECOND_FONT_SET_ENV)
    gtest_discover_tests(test_${name}
      TEST_PREFIX "SecondFontSet."
      TEST_FILTER "${ARG_SECOND_FONT_SET}"
      TEST_LIST test_${name}_font_tests
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 600)
    set(font_env ${env} ${RAVLEN_SECOND_FONT_SET_ENV})
    set(font_script ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_font_environment.cmake)
    file(WRITE ${font_script}
      "if(test_${name}_font_tests)\n"
      "  set_tests_properties(\${test_${name}_font_tests} PROPERTIES ENVIRONMENT [==[${font_env}]==])\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${font_script})
  endif()
endfunction()

# ravlen_linked_libraries(<target> <out-var>)
# Every library the target links, directly or through the libraries it links, the target itself
# included; aliases are followed to the target they name.  Names that are no CMake target (plain
# library names, generator expressions) are listed as they stand.
function(ravlen_linked_libraries target out)
  set(seen "")
  set(linked "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    # A private dependency of a static library appears as $<LINK_ONLY:name>.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" current "${current}")
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      list(APPEND linked ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    list(APPEND linked ${current})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${current} ${property})
      if(libs)
        list(APPEND queue ${libs})
      endif()
    endforeach()
  endwhile()
  set(${out} ${linked} PARENT_SCOPE)
endfunction()

# ravlen_forbid_qt(<targets...>)
# Fails the configuration when one of the targets links a Qt module, directly or through the
# libraries it links (targets that do not exist are skipped).
function(ravlen_forbid_qt)
  foreach(target ${ARGN})
    if(NOT TARGET ${target})
      continue()
    endif()
    ravlen_linked_libraries(${target} linked)
    foreach(current ${linked})
      if(current MATCHES "^Qt[0-9]*::")
        message(FATAL_ERROR "${target} links ${current}: the engines and their tests must build without Qt")
      endif()
    endforeach()
  endforeach()
endfunction()

# ravlen_check_include_layers(<targets...>)
# Every build of one of the libraries first checks that its sources include no header of a layer
# above it or beside it: only its own folder's and those of the libraries it links, directly or
# through others (cmake/check_include_layers.cmake).  Each library's folder is its RAVLEN_FOLDER
# property, or the folder of its CMakeLists.txt.
function(ravlen_check_include_layers)
  set(project_folders "")
  foreach(target ${ARGN})
    ravlen_library_folder(${target} folder)
    list(APPEND project_folders ${folder})
  endforeach()
  list(APPEND project_folders platform app tests bench)
  list(REMOVE_DUPLICATES project_folders)
  foreach(target ${ARGN})
    ravlen_library_folder(${target} own)
    # The libraries below: every ravlen_ library it links, directly or through another.
    ravlen_linked_libraries(${target} linked)
    set(below "")
    foreach(current ${linked})
      if(NOT current STREQUAL target AND TARGET ${current} AND current MATCHES "^ravlen_")
        ravlen_library_folder(${current} folder)
        list(APPEND below ${folder})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES below)
    list(REMOVE_ITEM below ${own})
    set(layers ${CMAKE_BINARY_DIR}/include-layers/${target}.cmake)
    file(WRITE ${layers}
      "set(LIBRARY ${target})\nset(FOLDERS ${own})\nset(ALLOWED ${below})\nset(PROJECT_FOLDERS ${project_folders})\n")
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${own}/*.h ${PROJECT_SOURCE_DIR}/${own}/*.cpp)
    set(stamp ${CMAKE_BINARY_DIR}/include-layers/${target}.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DLAYERS=${layers} -DSTAMP=${stamp}
              -P ${PROJECT_SOURCE_DIR}/cmake/check_include_layers.cmake
      DEPENDS ${files} ${layers} ${PROJECT_SOURCE_DIR}/cmake/check_include_layers.cmake
      COMMENT "Checking the include layers of ${target}"
      VERBATIM)
    add_custom_target(${target}_include_layers DEPENDS ${stamp})
    add_dependencies(${target} ${target}_include_layers)
  endforeach()
endfunction()

# The folder of a library's sources, relative to the project's root.
function(ravlen_library_folder target out)
  get_target_property(folder ${target} RAVLEN_FOLDER)
  if(NOT folder)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# ravlen_unity_sources(<target> <out>)
# The target's .cpp sources that may join a batch, by absolute path in the target's order: those
# inside the project and without SKIP_UNITY_BUILD_INCLUSION.
function(ravlen_unity_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(eligible "")
  foreach(src ${sources})
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${src})
      set(src ${source_dir}/${src})
    endif()
    cmake_path(NORMAL_PATH src)
    get_source_file_property(skip ${src} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${src} NORMALIZE inside)
    if(NOT skip AND inside)
      list(APPEND eligible ${src})
    endif()
  endforeach()
  set(${out} "${eligible}" PARENT_SCOPE)
endfunction()

# ravlen_unity_build(<targets...>)
# Compiles the sources of each target in batches of RAVLEN_UNITY_BATCH, one unit per batch: the
# test programs spend most of their compile time parsing the same GoogleTest and Qt headers again
# for every file.  CMake's own unity build names each source by its absolute path, which gives
# every clone different unit texts and __FILE__ strings and so loses the compiler cache's hits of
# earlier clones; these batches name each source relative to the project's root (found through
# the root's include directory, which ccache's base directory makes relative too).  A source
# that cannot share a unit (it defines what another file also defines) has the source property
# SKIP_UNITY_BUILD_INCLUSION and is compiled alone.
set(RAVLEN_UNITY ON CACHE BOOL "Compile the test programs and the application's libraries in batches of sources")
set(RAVLEN_UNITY_BATCH 8 CACHE STRING "Sources per batch of a unity build")
function(ravlen_unity_build)
  if(NOT RAVLEN_UNITY)
    return()
  endif()
  foreach(target ${ARGN})
    ravlen_unity_sources(${target} sources)
    set(batch "")
    set(batch_sources "")
    set(batches "")
    set(count 0)
    set(index 0)
    foreach(src ${sources})
      cmake_path(RELATIVE_PATH src BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
      string(APPEND batch "#include \"${relative}\"\n")
      list(APPEND batch_sources ${src})
      math(EXPR count "${count} + 1")
      if(count EQUAL RAVLEN_UNITY_BATCH)
        list(APPEND batches "${index}")
        set(content_${index} "${batch}")
        set(sources_${index} ${batch_sources})
        math(EXPR index "${index} + 1")
        set(batch "")
        set(batch_sources "")
        set(count 0)
      endif()
    endforeach()
    if(count GREATER 0)
      list(APPEND batches "${index}")
      set(content_${index} "${batch}")
      set(sources_${index} ${batch_sources})
    endif()
    foreach(i ${batches})
      # Written only when the text changes, so that an unchanged batch is not compiled again.
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${i}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "// Generated: a batch of ${target}'s sources.\n${content_${i}}" @ONLY)
      # Each included source is a main file of its own: types of its anonymous namespace are meant
      # to be local to it, which GCC would otherwise take for a header's mistake.
      set_source_files_properties(${unit} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
      set_source_files_properties(${sources_${i}} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
      # A change of an included source rebuilds the batch through the compiler's dependencies.
      target_sources(${target} PRIVATE ${unit})
    endforeach()
  endforeach()
endfunction()

# ravlen_unity_names(<source> <out-defined> <out-words> <out-alone>)
# What a source defines for itself alone (in its anonymous namespace or as static: functions,
# types, constants), and every word it uses, read from the file's text: the sources are
# clang-formatted, so every definition at namespace scope starts in the first column.  A source
# whose own names another source of its batch uses is kept out of that batch: the names would
# clash, or worse, a file-local overload of one file could silently win a call in the other.  A
# source that leaks into whatever follows it in a unit (a using-directive or -declaration, or a
# macro of its own) is compiled alone.
function(ravlen_unity_names src out_defined out_words out_alone)
  file(READ ${src} text)
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" words "${text}")
  list(REMOVE_DUPLICATES words)
  string(REPLACE ";" "<sc>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(defined "")
  set(alone FALSE)
  set(local FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^(using [A-Za-z_:]+<sc>|using namespace |#define )")
      set(alone TRUE)
      continue()
    elseif(line MATCHES "^namespace {")
      set(local TRUE)
      continue()
    elseif(line MATCHES "^}  // namespace")
      set(local FALSE)
      continue()
    endif()
    if(NOT local AND NOT line MATCHES "^static ")
      continue()
    endif()
    if(line MATCHES "^(struct|class|union|enum class|enum) ([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND defined ${CMAKE_MATCH_2})
    elseif(line MATCHES "^using ([A-Za-z_][A-Za-z0-9_]*) =")
      list(APPEND defined ${CMAKE_MATCH_1})
    elseif(line MATCHES "^[A-Za-z_][^=(]*[ *&]([A-Za-z_][A-Za-z0-9_]*)(\\[[^]]*\\])*( = | {|<sc>$| =$|\\()")
      list(APPEND defined ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES defined)
  set(${out_defined} "${defined}" PARENT_SCOPE)
  set(${out_words} "${words}" PARENT_SCOPE)
  set(${out_alone} ${alone} PARENT_SCOPE)
endfunction()

# ravlen_unity_group(<out> <sources...>)
# The batches of program code: a source joins the first batch that has room and none of whose
# sources it clashes with (ravlen_unity_names); a source that must stand alone is in no batch.  The
# order of the sources decides, so a batch changes only when its own sources do.  <out> is a list
# of batches, each its sources joined by "|".
function(ravlen_unity_group out)
  set(batches "")
  foreach(src ${ARGN})
    ravlen_unity_names(${src} defined words alone)
    if(alone)
      continue()
    endif()
    set(chosen "")
    foreach(i ${batches})
      list(LENGTH sources_${i} size)
      if(size GREATER_EQUAL RAVLEN_UNITY_BATCH)
        continue()
      endif()
      set(clash FALSE)
      foreach(name ${defined})
        if(name IN_LIST words_${i})
          set(clash TRUE)
          break()
        endif()
      endforeach()
      if(NOT clash)
        foreach(name ${defined_${i}})
          if(name IN_LIST words)
            set(clash TRUE)
            break()
          endif()
        endforeach()
      endif()
      if(NOT clash)
        set(chosen ${i})
        break()
      endif()
    endforeach()
    if(chosen STREQUAL "")
      list(LENGTH batches chosen)
      list(APPEND batches ${chosen})
      set(sources_${chosen} "")
      set(defined_${chosen} "")
      set(words_${chosen} "")
    endif()
    list(APPEND sources_${chosen} ${src})
    list(APPEND defined_${chosen} ${defined})
    list(APPEND words_${chosen} ${words})
    list(REMOVE_DUPLICATES words_${chosen})
  endforeach()
  set(result "")
  foreach(i ${batches})
    list(JOIN sources_${i} "|" joined)
    list(APPEND result "${joined}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# ravlen_unity_build_apart(<targets...>)
# ravlen_unity_build for program code, with the batches of ravlen_unity_group.
function(ravlen_unity_build_apart)
  if(NOT RAVLEN_UNITY)
    return()
  endif()
  foreach(target ${ARGN})
    ravlen_unity_sources(${target} eligible)
    ravlen_unity_group(batches ${eligible})
    set(index 0)
    foreach(batch ${batches})
      string(REPLACE "|" ";" members "${batch}")
      list(LENGTH members size)
      if(size LESS 2)
        continue()  # a batch of one is the source itself
      endif()
      set(content "")
      foreach(src ${members})
        cmake_path(RELATIVE_PATH src BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
        string(APPEND content "#include \"${relative}\"\n")
      endforeach()
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp)
      math(EXPR index "${index} + 1")
      file(CONFIGURE OUTPUT ${unit} CONTENT "// Generated: a batch of ${target}'s sources.\n${content}" @ONLY)
      set_source_files_properties(${unit} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
      set_source_files_properties(${members} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
      target_sources(${target} PRIVATE ${unit})
    endforeach()
  endforeach()
endfunction()
