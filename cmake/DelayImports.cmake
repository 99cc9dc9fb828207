# Import libraries whose functions are bound on their first call instead of
# when the program is loaded. A library the loader resolves at start-up is
# searched for beside the program first (a DLL planted next to a downloaded
# setup would be loaded); bound later, it is found through the search path the
# program has restricted to the system folder by then. The programs' import
# tables then name only libraries Windows always takes from the system folder.
#
# add_delay_import_library(TARGET DLL-NAME MINGW-LIBRARY)
#   TARGET is an imported static library to link instead of MINGW-LIBRARY.
function(add_delay_import_library target dll library)
  set(import_library ${CMAKE_FIND_ROOT_PATH}/lib/lib${library}.a)
  if(NOT EXISTS ${import_library})
    message(FATAL_ERROR "${import_library} not found. Run: bash tools/bootstrap.sh")
  endif()
  execute_process(COMMAND ${CMAKE_NM} ${import_library} OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_result)
  if(NOT nm_result EQUAL 0)
    message(FATAL_ERROR "${CMAKE_NM} could not read ${import_library}")
  endif()
  # Every function the import library names; a 32-bit name keeps its
  # argument size (_Name@8), which the linker matches and dlltool drops again.
  string(REGEX MATCHALL " I __imp_[^\n]+" imports "${symbols}")
  set(definition "LIBRARY ${dll}\nEXPORTS\n")
  foreach(import IN LISTS imports)
    string(REGEX REPLACE "^ I __imp_" "" name "${import}")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      string(REGEX REPLACE "^_" "" name "${name}")
    endif()
    string(APPEND definition "${name}\n")
  endforeach()
  set(def_file ${CMAKE_BINARY_DIR}/delay/${library}.def)
  set(delay_library ${CMAKE_BINARY_DIR}/delay/lib${library}_delayed.a)
  file(WRITE ${def_file} "${definition}")
  set(kill_at)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kill_at --kill-at)
  endif()
  add_custom_command(OUTPUT ${delay_library}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def_file} --dllname ${dll} ${kill_at} --output-delaylib ${delay_library}
    DEPENDS ${def_file}
    COMMENT "Making the delay-load library for ${dll}")
  add_custom_target(${target}_build DEPENDS ${delay_library})
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${delay_library}
    INTERFACE_LINK_LIBRARIES delayimp)
  add_dependencies(${target} ${target}_build)
endfunction()
