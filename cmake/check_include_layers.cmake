# cmake -DROOT=<source root> -DLAYERS=<layer file> [-DSTAMP=<file>] -P check_include_layers.cmake
# Fails when a source file of a library includes a header of the project that lies in no folder
# the library may use: its own folders and those of the libraries it links, directly or through
# others.  The layer file (written by the configuration, see ravlen_check_include_layers) sets
# LIBRARY, FOLDERS (the library's own folders), ALLOWED (the folders below it) and PROJECT_FOLDERS
# (every folder of the project's code); paths are relative to ROOT.  Both forms of include are
# read: "..." as the compiler looks for it (beside the including file, then from the root) and
# <...> from the root only, since the project's root is on every target's include path, so that
# <app/...> is as much an upward include as "app/...".  Headers outside the project's folders
# (the system's, Qt's, third-party ones) are not looked at.
include(${LAYERS})
set(problems "")
foreach(folder ${FOLDERS})
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(file ${files})
    get_filename_component(dir ${file} DIRECTORY)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${lines})
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
        set(header "${CMAKE_MATCH_1}")
        set(quoted FALSE)
      elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
        set(header "${CMAKE_MATCH_1}")
        set(quoted TRUE)
      else()
        continue()
      endif()
      # As the compiler looks: a quoted header beside the including file first, then from the
      # root; a quoted path that climbs out of the including file's folder is meant from there.
      # An angle-bracket header only from the root.
      if(quoted AND (EXISTS ${dir}/${header} OR header MATCHES "^\\.\\./"))
        get_filename_component(path ${dir}/${header} ABSOLUTE)
      else()
        get_filename_component(path ${ROOT}/${header} ABSOLUTE)
      endif()
      file(RELATIVE_PATH path ${ROOT} ${path})
      set(in_project FALSE)
      foreach(top ${PROJECT_FOLDERS})
        if(path MATCHES "^${top}/")
          set(in_project TRUE)
        endif()
      endforeach()
      if(NOT in_project)
        continue()
      endif()
      set(allowed FALSE)
      foreach(below ${FOLDERS} ${ALLOWED})
        if(path MATCHES "^${below}/")
          set(allowed TRUE)
        endif()
      endforeach()
      if(NOT allowed)
        file(RELATIVE_PATH shown ${ROOT} ${file})
        if(quoted)
          string(APPEND problems "\n  ${shown} includes \"${header}\"")
        else()
          string(APPEND problems "\n  ${shown} includes <${header}>")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  string(REPLACE ";" ", " below "${ALLOWED}")
  message(FATAL_ERROR "${LIBRARY} includes headers of a layer above it or beside it; it may include "
                      "only its own and those of ${below}:${problems}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
