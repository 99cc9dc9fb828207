# Third-party code: fetched by tools/bootstrap.sh from Debian source packages
# into DEPS_DIR and built here, never committed.
set(DEPS_DIR "${CMAKE_SOURCE_DIR}/.deps" CACHE PATH "Folder with the unpacked third-party sources")

set(LIBPNG_EXPECTED_VERSION "1.6.39")
set(LZMA_EXPECTED_VERSION "26.01")

function(require_dependency what file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${what} not found (${file}). Run: bash tools/bootstrap.sh")
  endif()
endfunction()

# require_version(WHAT FOLDER HEADER DEFINE EXPECTED): the header's #define
# DEFINE must name version EXPECTED.
function(require_version what folder header define expected)
  require_dependency("${what} ${expected}" "${folder}/${header}")
  file(STRINGS "${folder}/${header}" _line REGEX "#define ${define} ")
  if(NOT _line MATCHES "\"${expected}\"")
    message(FATAL_ERROR "${what} in ${folder} is not version ${expected} (${_line}). "
      "Remove ${folder} and run: bash tools/bootstrap.sh")
  endif()
endfunction()

# --- zlib: Debian's mingw build -------------------------------------------------
find_library(ZLIB_STATIC NAMES libz.a z)
find_path(ZLIB_HEADERS zlib.h)
if(NOT ZLIB_STATIC OR NOT ZLIB_HEADERS)
  message(FATAL_ERROR "zlib for mingw-w64 not found. Run: bash tools/bootstrap.sh")
endif()
add_library(zlib_mingw STATIC IMPORTED GLOBAL)
set_target_properties(zlib_mingw PROPERTIES IMPORTED_LOCATION "${ZLIB_STATIC}"
  INTERFACE_INCLUDE_DIRECTORIES "${ZLIB_HEADERS}")

# --- LZMA SDK: 7z reader and LZMA encoder ---------------------------------------
set(LZMA_DIR "${DEPS_DIR}/lzma/C")
require_version("LZMA SDK" "${LZMA_DIR}" 7zVersion.h MY_VERSION_NUMBERS "${LZMA_EXPECTED_VERSION}")
set(_lzma_sources
  7zAlloc.c 7zArcIn.c 7zBuf.c 7zCrc.c 7zCrcOpt.c 7zDec.c 7zStream.c Bcj2.c Bra.c
  Bra86.c CpuArch.c Delta.c Lzma2Dec.c LzmaDec.c
  LzmaEnc.c Lzma2Enc.c MtCoder.c MtDec.c LzFind.c LzFindOpt.c LzFindMt.c Threads.c)
list(TRANSFORM _lzma_sources PREPEND "${LZMA_DIR}/")
add_library(lzmasdk STATIC ${_lzma_sources})
target_include_directories(lzmasdk SYSTEM PUBLIC "${LZMA_DIR}")
target_compile_options(lzmasdk PRIVATE -w -O3)

# --- libpng ---------------------------------------------------------------------
set(LIBPNG_DIR "${DEPS_DIR}/libpng")
require_version("libpng" "${LIBPNG_DIR}" png.h PNG_LIBPNG_VER_STRING "${LIBPNG_EXPECTED_VERSION}")
set(ZLIB_LIBRARY "${ZLIB_STATIC}" CACHE FILEPATH "" FORCE)
set(ZLIB_INCLUDE_DIR "${ZLIB_HEADERS}" CACHE PATH "" FORCE)
set(PNG_SHARED OFF CACHE BOOL "" FORCE)
set(PNG_STATIC ON CACHE BOOL "" FORCE)
set(PNG_TESTS OFF CACHE BOOL "" FORCE)
set(PNG_EXECUTABLES OFF CACHE BOOL "" FORCE)
set(PNG_BUILD_ZLIB OFF CACHE BOOL "" FORCE)
set(SKIP_INSTALL_ALL ON CACHE BOOL "" FORCE)
add_subdirectory("${LIBPNG_DIR}" "${CMAKE_BINARY_DIR}/third_party/libpng" EXCLUDE_FROM_ALL)
# Each function in a section of its own: the linker drops what the programs
# never call (the setup program reads PNG files and writes none).
target_compile_options(png_static PRIVATE -w -ffunction-sections -fdata-sections)
target_include_directories(png_static SYSTEM INTERFACE "${LIBPNG_DIR}" "${CMAKE_BINARY_DIR}/third_party/libpng")

# --- GoogleTest: Debian ships its sources ----------------------------------------
set(GOOGLETEST_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources")
require_dependency("GoogleTest sources (Debian package googletest)" "${GOOGLETEST_DIR}/CMakeLists.txt")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory("${GOOGLETEST_DIR}" "${CMAKE_BINARY_DIR}/third_party/googletest" EXCLUDE_FROM_ALL)
