# Targets built one source at a time even in a unity build, because two of
# their sources define the same file-local name (or need another fix before
# they fit into one translation unit). Give the names their own meaning or
# fold the copies instead of adding a target here.
set(CORVANE_UNITY_EXCEPTIONS)
foreach(target ${CORVANE_UNITY_EXCEPTIONS})
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  endif()
endforeach()
