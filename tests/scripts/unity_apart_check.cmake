# The grouping of program sources into batches (ravlen_unity_group), on scratch sources: a source
# must not share a batch with one that uses a name it keeps to itself, and a source that leaks
# into what follows it must be compiled alone.  Run: cmake -DROOT=<source dir> -DWORK=<folder> -P
cmake_minimum_required(VERSION 3.25)
include(${ROOT}/cmake/RavlenLibrary.cmake)
set(RAVLEN_UNITY_BATCH 8)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# a.cpp keeps a Format of its own; b.cpp calls the Format of a header: in one unit the call could
# pick a.cpp's overload.
file(WRITE ${WORK}/a.cpp "#include \"x.h\"\nnamespace {\n\nvoid Format(char (&field)[15], const char* format, double value) {\n  Put(field, format, value);\n}\n\n}  // namespace\n")
file(WRITE ${WORK}/b.cpp "#include \"x.h\"\nvoid Show() { Note(Format(\"%d\", 1)); }\n")
# c.cpp and d.cpp both keep a helper called Count, one static, one in the anonymous namespace.
file(WRITE ${WORK}/c.cpp "static int Count() { return 1; }\nint UseC() { return Count(); }\n")
file(WRITE ${WORK}/d.cpp "namespace {\nstruct Count {\n  int n;\n};\n}  // namespace\nint UseD() { return Count{2}.n; }\n")
# e.cpp opens a namespace for everything after it, f.cpp defines a macro.
file(WRITE ${WORK}/e.cpp "#include \"y.h\"\nusing namespace helpers;\nint UseE() { return Twice(2); }\n")
file(WRITE ${WORK}/f.cpp "#define LIMIT 3\nint UseF() { return LIMIT; }\n")
# g.cpp and h.cpp share no name of their own with anything: they join the first batch with room.
file(WRITE ${WORK}/g.cpp "namespace {\n\nconstexpr double kScale = 2.0;\n\n}  // namespace\ndouble UseG() { return kScale; }\n")
file(WRITE ${WORK}/h.cpp "double UseH() { return 3.0; }\n")
ravlen_unity_group(batches ${WORK}/a.cpp ${WORK}/b.cpp ${WORK}/c.cpp ${WORK}/d.cpp ${WORK}/e.cpp
  ${WORK}/f.cpp ${WORK}/g.cpp ${WORK}/h.cpp)
string(REPLACE "${WORK}/" "" batches "${batches}")
set(expected "a.cpp|c.cpp|g.cpp|h.cpp;b.cpp|d.cpp")
if(NOT batches STREQUAL expected)
  message(FATAL_ERROR "batches: ${batches}\nexpected: ${expected}")
endif()
message(STATUS "batches: ${batches}")
