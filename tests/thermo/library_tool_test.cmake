# Runs tools/make_system_library.py on the public data and compares its output with the
# shipped library: the committed file is what the tool makes. Skipped without the data.
if(NOT EXISTS "${DATA}/chemsep1.xml")
  message("no public data at ${DATA}")
  return()
endif()
execute_process(COMMAND python3 "${TOOL}" "${DATA}" "${OUT}" RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the tool failed (${rc})")
endif()
file(READ "${OUT}" made)
file(READ "${SHIPPED}" shipped)
if(NOT made STREQUAL shipped)
  message(FATAL_ERROR "data/systems/library.vsys differs from the tool's output ${OUT}: "
                      "run tools/make_system_library.py and commit the result")
endif()
