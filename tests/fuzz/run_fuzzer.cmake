# Runs one fuzzer briefly: its corpus is copied to a scratch folder first, so
# new inputs and crash files land in the build tree, not in the repository.
# Arguments: FUZZER (the program), CORPUS (may be missing), WORK (scratch folder).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
if(IS_DIRECTORY ${CORPUS})
  file(GLOB seeds ${CORPUS}/*)
  if(seeds)
    file(COPY ${seeds} DESTINATION ${WORK}/corpus)
  endif()
endif()
execute_process(
  COMMAND ${FUZZER} -max_total_time=20 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1
          -artifact_prefix=${WORK}/ ${WORK}/corpus
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}); the failing input is in ${WORK}/. "
                      "Once fixed, save it under regressions/<target>/ named after what broke, "
                      "and in the target's corpus folder (see regressions/README.md).")
endif()
