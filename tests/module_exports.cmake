# The module's defined dynamic symbols must be exactly the C names it exports: a stray
# export (a template instance or type information from a library header, a helper that
# lost its hidden visibility, a name put into the version script by mistake) fails, and
# so does an expected name the module does not define.
#   cmake -DNM=<nm> -DMODULE=<vesk.tsx> -DEXPECTED=name,name... -P module_exports.cmake
foreach(var NM MODULE EXPECTED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "module_exports: ${var} is not set")
  endif()
endforeach()
string(REPLACE "," ";" EXPECTED "${EXPECTED}")

execute_process(COMMAND "${NM}" -D --defined-only "${MODULE}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "module_exports: ${NM} failed on ${MODULE} (${rc}): ${errors}")
endif()
# "address type name[@version]" per line.
set(defined "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "([^ \t@]+)(@[^ \t]*)?[ \t]*$")
    list(APPEND defined "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES defined)
list(SORT defined)

set(stray ${defined})
list(REMOVE_ITEM stray ${EXPECTED})
set(missing ${EXPECTED})
if(defined)
  list(REMOVE_ITEM missing ${defined})
endif()

if(stray OR missing)
  set(report "")
  foreach(name IN LISTS stray)
    string(APPEND report "\n  exported, not expected: ${name}")
  endforeach()
  foreach(name IN LISTS missing)
    string(APPEND report "\n  expected, not exported: ${name}")
  endforeach()
  message(FATAL_ERROR "module_exports: ${MODULE} does not export exactly its C names${report}")
endif()
list(JOIN defined " " definedText)
message(STATUS "module_exports: ${definedText}")
