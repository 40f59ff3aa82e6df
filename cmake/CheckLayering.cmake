# Checks the one-way order of the engine folders and of the setup: a source file (tests and test
# kits aside) includes only from its own folder, the folders below it, and the platform libraries
# it may use. Run as a test: cmake -DROOT=<source dir> -P CheckLayering.cmake
#
# Each rule: folder | the project folders its files may include from (prefixes).
set(rules
  "logic_engine/base|logic_engine/base platform/error platform/script"
  "logic_engine/consolidation|logic_engine/base logic_engine/consolidation platform/error platform/script platform/db platform/dataobjects"
  "logic_engine/directives|logic_engine/base logic_engine/consolidation logic_engine/directives platform/error platform/script platform/db platform/dataobjects"
  "logic_engine/interface|logic_engine/base logic_engine/consolidation logic_engine/directives logic_engine/interface platform/error platform/script platform/db platform/dataobjects platform/customlogic"
  "edits_engine/base|edits_engine/base"
  "edits_engine/logic|edits_engine/logic"
  "edits_engine/storage|edits_engine/base edits_engine/storage"
  "edits_engine/runs|edits_engine/base edits_engine/logic edits_engine/storage edits_engine/runs"
  "edits_engine/frame|edits_engine/base edits_engine/runs edits_engine/frame"
  "setup/lib|setup/lib platform")

set(failures "")
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  separate_arguments(allowed)
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  list(FILTER files EXCLUDE REGEX "/(tests|testkit)/")
  foreach(f ${files})
    file(STRINGS ${f} includes REGEX "^#include \"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" inc "${line}")
      set(ok FALSE)
      foreach(prefix ${allowed})
        if(inc MATCHES "^${prefix}/")
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        file(RELATIVE_PATH rel ${ROOT} ${f})
        string(APPEND failures "  ${rel} includes ${inc}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes against the layering order:\n${failures}")
endif()
