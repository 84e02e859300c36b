# Targets built one source at a time even in a unity build. Two sources of
# one target must not define the same file-local name: give the names their
# own meaning or fold the copies instead of adding a target here for that.
# A static library listed here is one whose programs link only some of its
# objects and must stay so.
set(CORVANE_UNITY_EXCEPTIONS
  # corvane-files-tool's diff links only the diff's objects of the file
  # module, none of which uses the tool calls' libraries (ICU, re2, SQLite).
  corvane_files
)
foreach(target ${CORVANE_UNITY_EXCEPTIONS})
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  endif()
endforeach()
