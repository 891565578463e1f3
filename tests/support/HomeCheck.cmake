# Runs a whole test program under a home and configuration folders of the
# check's own, as a user would run it from their desktop session, and fails
# when the program left anything there or changed what the user had: every
# test program keeps to folders it makes for itself.
#   cmake -DPROGRAM=<test program> -DFOLDER=<scratch folder> -P HomeCheck.cmake
foreach(variable PROGRAM FOLDER)
  if(NOT ${variable})
    message(FATAL_ERROR "HomeCheck.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${FOLDER})
set(home ${FOLDER}/home)
set(config ${FOLDER}/config)
file(MAKE_DIRECTORY ${home}/.config ${config} ${FOLDER}/data ${FOLDER}/cache ${FOLDER}/runtime)
file(CHMOD ${FOLDER}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
# What the user had: a file in each configuration folder.
file(WRITE ${home}/.config/QtProject.conf "[FileDialog]\nlastVisited=file:///left/by/the/user\n")
file(WRITE ${config}/QtProject.conf "[FileDialog]\nlastVisited=file:///left/by/the/user\n")

function(snapshot result)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${FOLDER} ${FOLDER}/*)
  list(SORT entries)
  set(listing "")
  foreach(entry ${entries})
    if(IS_DIRECTORY ${FOLDER}/${entry})
      string(APPEND listing "${entry}/\n")
    else()
      file(MD5 ${FOLDER}/${entry} hash)
      string(APPEND listing "${entry} ${hash}\n")
    endif()
  endforeach()
  set(${result} "${listing}" PARENT_SCOPE)
endfunction()

snapshot(before)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env HOME=${home} XDG_CONFIG_HOME=${config} XDG_DATA_HOME=${FOLDER}/data
          XDG_CACHE_HOME=${FOLDER}/cache XDG_RUNTIME_DIR=${FOLDER}/runtime --unset=XDG_STATE_HOME
          ${PROGRAM}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
snapshot(after)

if(NOT result EQUAL 0)
  message("${output}")
  message(FATAL_ERROR "${PROGRAM} failed (${result}) under the check's home")
endif()
if(NOT before STREQUAL after)
  message(FATAL_ERROR "${PROGRAM} changed the user's folders.\nBefore:\n${before}\nAfter:\n${after}")
endif()
file(REMOVE_RECURSE ${FOLDER})
message(STATUS "${PROGRAM} left the user's folders as they were")
