# Settings every target of the project shares: Unicode Win32, warnings, and a
# static runtime so the programs need no MinGW DLL next to them.
add_library(project_options INTERFACE)
target_compile_definitions(project_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
  _WIN32_WINNT=0x0601)
target_compile_options(project_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-missing-field-initializers>)
target_link_options(project_options INTERFACE -static -static-libgcc -static-libstdc++ -municode -Wl,--gc-sections)
target_include_directories(project_options INTERFACE ${CMAKE_SOURCE_DIR})

# split_debug_data(TARGET): the linked program is stripped of its symbols and
# debugging data, which move to <program>.debug beside it; the program keeps
# a link to that file (with its checksum), which gdb and winedbg follow. What
# ships is the stripped program; the .debug file stays in the build folder.
function(split_debug_data target)
  set(program $<TARGET_FILE:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${program} ${program}.debug
    COMMAND ${CMAKE_STRIP} --strip-all ${program}
    COMMAND ${CMAKE_COMMAND} -E chdir $<TARGET_FILE_DIR:${target}>
      ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug $<TARGET_FILE_NAME:${target}>
    VERBATIM)
endfunction()

# add_windows_program(NAME GUI|CONSOLE SOURCES...)
function(add_windows_program name kind)
  add_executable(${name} ${ARGN})
  split_debug_data(${name})
  target_link_libraries(${name} PRIVATE project_options)
  if(kind STREQUAL "GUI")
    target_link_options(${name} PRIVATE -mwindows)
  else()
    target_link_options(${name} PRIVATE -mconsole)
  endif()
  # A 32-bit program gets the whole 4 GiB address space on 64-bit Windows.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${name} PRIVATE -Wl,--large-address-aware)
  endif()
endfunction()
