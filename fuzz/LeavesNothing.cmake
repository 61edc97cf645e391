# Runs PROGRAM with ARGS (a list) and a temporary folder of its own, TEMP,
# made empty first. Fails when the program fails or leaves anything there.
#   cmake -DPROGRAM=... -DTEMP=... "-DARGS=a;b" -P LeavesNothing.cmake
file(REMOVE_RECURSE "${TEMP}")
file(MAKE_DIRECTORY "${TEMP}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "TMPDIR=${TEMP}" "${PROGRAM}" ${ARGS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${result}")
endif()
# Hidden names too: a folder Qt or a library makes may start with a dot.
file(GLOB left LIST_DIRECTORIES true RELATIVE "${TEMP}" "${TEMP}/*" "${TEMP}/.*")
list(REMOVE_ITEM left "." "..")
file(REMOVE_RECURSE "${TEMP}")
if(left)
  message(FATAL_ERROR "${PROGRAM} left in its temporary folder: ${left}")
endif()
