# Runs corvane-backend against a fresh data folder: put, get, query, call
# (local handler, unknown name, routed), object upload and download, and an
# app file upload whose "bestanden" record must come back processed.
#   cmake -DCLI=<corvane-backend> -DWORK=<scratch folder> -P cli_test.cmake

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(DATA ${WORK}/data)
# No keyring answers here: the application's data key is the key file of
# the data folder that holds DATA, once the environment allows it.
set(ENV{DBUS_SESSION_BUS_ADDRESS} "unix:path=${WORK}/no-bus")
unset(ENV{CORVANE_ALLOW_FILE_KEYSTORE})

# run(<expected exit code> <regex the output must match> args...)
function(run expect_rc pattern)
  execute_process(COMMAND ${CLI} --data ${DATA} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL expect_rc)
    message(FATAL_ERROR "corvane-backend ${ARGN}: exit ${rc}, expected ${expect_rc}\n${out}\n${err}")
  endif()
  if(NOT "${err}${out}" MATCHES "${pattern}")
    message(FATAL_ERROR "corvane-backend ${ARGN}: output does not match '${pattern}'\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

# Without a data key the folder is not opened at all, rather than opened
# where its sealed fields cannot be read and a token secret would be
# written in the clear.
run(1 "no data key.*CORVANE_ALLOW_FILE_KEYSTORE=1" put notes/a [=[{"kind": "x"}]=])
run(1 "no data key" --uid dev-1 call echo)
if(EXISTS ${DATA}/backend/backend.sqlite OR EXISTS ${DATA}/backend/secret.key)
  message(FATAL_ERROR "the folder was opened without a data key")
endif()
set(ENV{CORVANE_ALLOW_FILE_KEYSTORE} 1)

run(0 "committed at" put notes/a [=[{"kind": "x", "n": 1}]=])
run(0 "committed at" put notes/b [=[{"kind": "y", "n": 2}]=])
run(0 "committed at" put notes/c [=[{"kind": "x", "n": 3}]=])
run(0 "\"n\" : 1.*\"exists\" : true" get notes/a)
run(0 "\"exists\" : false" get notes/missing)
run(0 "notes/c.*notes/a" query notes --where [=[kind="x"]=] --order n:desc)
if(last_output MATCHES "notes/b")
  message(FATAL_ERROR "the equality query returned notes/b:\n${last_output}")
endif()

run(0 "\"hello\" : \"world\"" call echo [=[{"hello": "world"}]=])
run(1 "unimplemented.*noSuchFunction" call noSuchFunction)
run(1 "unauthenticated" call verwerkBestand [=[{"fileId": "nothing"}]=])
run(1 "invalid-argument" --uid dev-1 call verwerkBestand [=[{"fileId": "../x"}]=])
run(1 "not-found" --uid dev-1 call verwerkBestand [=[{"fileId": "nothing"}]=])
run(0 "routed to echo.*\"a\" : 1" call-routed echo [=[{"a": 1}]=])
run(1 "not-found" --uid dev-1 call-routed verwerkBestand [=[{"fileId": "nothing"}]=])

file(WRITE ${WORK}/object.txt "object contents")
run(0 "uploaded docs/object.txt \\(15 bytes, text/plain\\)" upload docs/object.txt ${WORK}/object.txt text/plain)
run(0 "downloaded docs/object.txt" download docs/object.txt ${WORK}/back.txt)
file(READ ${WORK}/back.txt back)
if(NOT back STREQUAL "object contents")
  message(FATAL_ERROR "download returned '${back}'")
endif()
run(1 "error" download ../escape ${WORK}/escape.txt)

file(WRITE ${WORK}/Verslag.txt "a report")
run(0 "\"originalFileName\" : \"Verslag.txt\"" --uid user-1 --tenant school1 upload-file ${WORK}/Verslag.txt)
foreach(expected "\"path\" : \"bestanden/" "\"ownerUid\" : \"user-1\"" "\"tenant\" : \"school1\""
                 "\"status\" : \"afgerond\"" "\"verwerkt\" : true" "\"contentType\" : \"text/plain\"")
  string(FIND "${last_output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the stored record lacks ${expected}:\n${last_output}")
  endif()
endforeach()
run(1 "error" --uid ../user --tenant school1 upload-file ${WORK}/Verslag.txt)
run(2 "usage" upload-file ${WORK}/Verslag.txt)

# Signed in through a token of the installation: its signing secret is kept
# sealed with the application's key, never in the clear.
if(NOT EXISTS ${DATA}/backend/secret.sealed OR EXISTS ${DATA}/backend/secret.key)
  message(FATAL_ERROR "the token secret is not sealed")
endif()
if(NOT EXISTS ${WORK}/keys)
  message(FATAL_ERROR "the data key was not kept in the data folder's key file")
endif()

file(REMOVE_RECURSE ${WORK})
