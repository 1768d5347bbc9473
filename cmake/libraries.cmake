# The archive libraries, linked statically on every target: libarchive's reading side, with zlib and
# liblzma under it, compiled here from Debian's source packages (packaging/fetch-sources puts them in
# D88_SOURCES_DIR, shared by every build directory). libarchive's own configure is not run: each
# target has a configuration header of ours (cmake/libarchive/config-*.h), and only the sources that
# reading ZIP, LHA, 7z, RAR 4 and 5 (with the BLAKE2 checks of RAR 5), tar, and gzip (a tar, or any
# other file through the raw format) needs are compiled, from a copy with our patches applied
# (cmake/libarchive/patches, below). What a program calls is what it links:
# `archive_read_support_format_zip` and the like pull in their reader alone.
#
#   d88libarchive  libarchive (include <archive.h>, <archive_entry.h>), linking the two below
#   d88zlib        zlib: inflate, deflate's tables, crc32 and adler32
#   d88lzma        liblzma: the LZMA1, LZMA2, BCJ and delta decoders, the .xz container, its checks
#
# The three are third-party code: compiled with the build's flags (type, sanitizers, fuzzing) but not
# with our warnings, and their headers are system headers to whoever includes them.
enable_language(C)

# D88_SOURCES_DIR in the environment (as packaging/fetch-sources reads it) sets another place.
if(DEFINED ENV{D88_SOURCES_DIR})
  set(d88_sources_default $ENV{D88_SOURCES_DIR})
else()
  set(d88_sources_default ${PROJECT_SOURCE_DIR}/build-sources)
endif()
set(D88_SOURCES_DIR ${d88_sources_default} CACHE PATH
    "Where packaging/fetch-sources puts the Debian sources of libarchive, zlib and xz-utils")
set(D88_LIBRARY_PACKAGES libarchive zlib xz-utils)

# Fetched when missing (apt-get source, a few seconds), whichever command configures the directory.
set(d88_sources_missing OFF)
foreach(package ${D88_LIBRARY_PACKAGES})
  if(NOT EXISTS ${D88_SOURCES_DIR}/${package}.version OR NOT IS_DIRECTORY ${D88_SOURCES_DIR}/${package})
    set(d88_sources_missing ON)
  endif()
endforeach()
if(d88_sources_missing)
  message(STATUS "d88extract: fetching the sources of ${D88_LIBRARY_PACKAGES} into ${D88_SOURCES_DIR}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env D88_SOURCES_DIR=${D88_SOURCES_DIR}
                          ${PROJECT_SOURCE_DIR}/packaging/fetch-sources
                  RESULT_VARIABLE d88_fetch_status)
  if(NOT d88_fetch_status EQUAL 0)
    message(FATAL_ERROR "packaging/fetch-sources failed: the archive libraries' sources are missing "
                        "(make deps installs what it needs, dpkg-dev)")
  endif()
endif()
foreach(package ${D88_LIBRARY_PACKAGES})
  file(STRINGS ${D88_SOURCES_DIR}/${package}.version d88_debian_version_${package} LIMIT_COUNT 1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${D88_SOURCES_DIR}/${package}.version)
endforeach()

# libarchive is compiled from a copy of Debian's source in the build directory, with our patches
# applied (below), so that D88_SOURCES_DIR stays as Debian gave it.
set(D88_LIBARCHIVE_DEBIAN_DIR ${D88_SOURCES_DIR}/libarchive/libarchive)
set(D88_LIBARCHIVE_DIR ${PROJECT_BINARY_DIR}/generated/libarchive-source/libarchive)
set(D88_ZLIB_DIR ${D88_SOURCES_DIR}/zlib)
set(D88_XZ_DIR ${D88_SOURCES_DIR}/xz-utils/src)

# Third-party code: the directory's options (the build's sanitizers and fuzzing instrumentation)
# without our warning options, its own warnings silenced.
function(d88_third_party target)
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(NOT options)
    set(options)
  endif()
  list(FILTER options EXCLUDE REGEX "^-W")
  set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${options} -w)
  set_property(TARGET ${target} PROPERTY C_STANDARD 99)
  set_property(TARGET ${target} PROPERTY C_EXTENSIONS ON)
  # On Windows, the version libarchive's configuration asks for (config-mingw.h), from the first
  # system header on: archive/archive_memory.h includes the C library's ahead of each source.
  if(WIN32)
    target_compile_definitions(${target} PRIVATE _WIN32_WINNT=0x0601 WINVER=0x0601)
  endif()
endfunction()

# ---- the one allocator of the three, with its budget (archive/archive_memory.h) -------------------
# Each library's sources include archive/archive_memory.h first: their malloc, calloc, realloc,
# free and strdup are the counting allocator's.
add_library(d88archivememory STATIC ${PROJECT_SOURCE_DIR}/archive/archive_memory.cpp)
target_include_directories(d88archivememory PUBLIC ${PROJECT_SOURCE_DIR})
function(d88_counted_allocations target)
  target_compile_options(${target} PRIVATE "SHELL:-include ${PROJECT_SOURCE_DIR}/archive/archive_memory.h")
  target_link_libraries(${target} PUBLIC d88archivememory)
endfunction()

# ---- zlib: compiled as its configure --static would, without its gz* file functions -----------------
set(d88_zlib_sources adler32.c crc32.c deflate.c infback.c inffast.c inflate.c inftrees.c trees.c zutil.c)
list(TRANSFORM d88_zlib_sources PREPEND ${D88_ZLIB_DIR}/)
add_library(d88zlib STATIC ${d88_zlib_sources})
target_include_directories(d88zlib SYSTEM PUBLIC ${D88_ZLIB_DIR})
if(NOT WIN32)
  target_compile_definitions(d88zlib PRIVATE HAVE_UNISTD_H HAVE_STDARG_H)
endif()
d88_third_party(d88zlib)
d88_counted_allocations(d88zlib)

# ---- liblzma: the decoders only, single-threaded --------------------------------------------------
set(d88_lzma_sources
  check/check.c check/crc32_fast.c check/crc32_table.c check/crc64_fast.c check/crc64_table.c
  check/sha256.c
  common/alone_decoder.c common/block_decoder.c common/block_header_decoder.c common/block_util.c
  common/common.c common/filter_common.c common/filter_decoder.c common/filter_flags_decoder.c
  common/index.c common/index_hash.c common/stream_decoder.c common/stream_flags_common.c
  common/stream_flags_decoder.c common/vli_decoder.c common/vli_size.c
  delta/delta_common.c delta/delta_decoder.c
  lz/lz_decoder.c
  lzma/lzma_decoder.c lzma/lzma2_decoder.c
  simple/simple_coder.c simple/simple_decoder.c simple/x86.c simple/arm.c simple/armthumb.c
  simple/arm64.c simple/ia64.c simple/powerpc.c simple/sparc.c)
list(TRANSFORM d88_lzma_sources PREPEND ${D88_XZ_DIR}/liblzma/)
add_library(d88lzma STATIC ${d88_lzma_sources})
target_include_directories(d88lzma SYSTEM PUBLIC ${D88_XZ_DIR}/liblzma/api)
target_include_directories(d88lzma PRIVATE ${D88_XZ_DIR}/common
  ${D88_XZ_DIR}/liblzma/common ${D88_XZ_DIR}/liblzma/check ${D88_XZ_DIR}/liblzma/lz
  ${D88_XZ_DIR}/liblzma/rangecoder ${D88_XZ_DIR}/liblzma/lzma ${D88_XZ_DIR}/liblzma/delta
  ${D88_XZ_DIR}/liblzma/simple)
# A static liblzma: without LZMA_API_STATIC, lzma.h declares its functions dllimport on Windows.
target_compile_definitions(d88lzma PUBLIC LZMA_API_STATIC)
target_compile_definitions(d88lzma PRIVATE
  HAVE_STDBOOL_H HAVE__BOOL HAVE_STDINT_H HAVE_INTTYPES_H HAVE_VISIBILITY=0
  TUKLIB_SYMBOL_PREFIX=lzma_
  HAVE_CHECK_CRC32 HAVE_CHECK_CRC64 HAVE_CHECK_SHA256
  HAVE_DECODERS HAVE_DECODER_LZMA1 HAVE_DECODER_LZMA2 HAVE_DECODER_DELTA HAVE_DECODER_X86
  HAVE_DECODER_ARM HAVE_DECODER_ARMTHUMB HAVE_DECODER_ARM64 HAVE_DECODER_IA64 HAVE_DECODER_POWERPC
  HAVE_DECODER_SPARC)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
  target_compile_definitions(d88lzma PRIVATE TUKLIB_FAST_UNALIGNED_ACCESS)
endif()
d88_third_party(d88lzma)
# liblzma 5.4.1 adds a zero offset to a null pointer when a coder is called without input
# (common.c, lzma_code: strm->next_in += in_pos), which UBSan reports; later releases no longer do,
# and Debian's 5.4.1 carries no patch for it. The sanitizer and fuzz builds check liblzma for all
# else, so that a run fails on findings of ours, not on that one.
if(D88_SANITIZE OR D88_FUZZ)
  target_compile_options(d88lzma PRIVATE -fno-sanitize=pointer-overflow)
endif()
d88_counted_allocations(d88lzma)

# ---- libarchive: the reading side ---------------------------------------------------------------
set(d88_libarchive_sources
  archive_acl.c archive_check_magic.c archive_cryptor.c archive_digest.c archive_entry.c
  archive_entry_sparse.c archive_entry_xattr.c archive_hmac.c archive_options.c archive_ppmd7.c
  archive_ppmd8.c archive_random.c archive_rb.c archive_read.c archive_read_add_passphrase.c
  archive_read_open_fd.c archive_read_open_filename.c archive_read_open_memory.c
  archive_read_set_options.c archive_string.c archive_string_sprintf.c archive_util.c
  archive_version_details.c archive_virtual.c
  archive_read_support_filter_gzip.c
  archive_read_support_format_7zip.c archive_read_support_format_lha.c
  archive_read_support_format_rar.c archive_read_support_format_rar5.c
  archive_read_support_format_raw.c archive_read_support_format_tar.c archive_read_support_format_zip.c
  archive_blake2s_ref.c archive_blake2sp_ref.c)
if(WIN32)
  list(APPEND d88_libarchive_sources archive_windows.c)
  set(d88_libarchive_config config-mingw.h)
elseif(EMSCRIPTEN)
  set(d88_libarchive_config config-emscripten.h)
else()
  set(d88_libarchive_config config-linux.h)
endif()
list(TRANSFORM d88_libarchive_sources PREPEND ${D88_LIBARCHIVE_DIR}/)
# ---- libarchive's source, patched -----------------------------------------------------------------
# Each change of ours to Debian's libarchive is a unified diff in cmake/libarchive/patches, with a
# header that says what it mends and why, applied with `patch` in the order of its series file, as
# Debian applies its own. They are applied to a copy of Debian's source (its top-level .c and .h
# files) in the build directory, again whenever a patch, the series or Debian's version changes; a
# file is rewritten only when its bytes change, so that only what changed is compiled again.
# Configuring stops, with patch's words, when a patch no longer applies.
set(d88_patches_dir ${CMAKE_CURRENT_LIST_DIR}/libarchive/patches)
file(STRINGS ${d88_patches_dir}/series d88_patches REGEX "^[^#]")
set(d88_patch_stamp "libarchive ${d88_debian_version_libarchive}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${d88_patches_dir}/series)
foreach(d88_patch ${d88_patches})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${d88_patches_dir}/${d88_patch})
  file(SHA256 ${d88_patches_dir}/${d88_patch} d88_hash)
  string(APPEND d88_patch_stamp "\n${d88_patch} ${d88_hash}")
endforeach()
get_filename_component(d88_patched_root ${D88_LIBARCHIVE_DIR} DIRECTORY)
set(d88_stamp_file ${d88_patched_root}.stamp)
set(d88_stamp_found)
if(EXISTS ${d88_stamp_file} AND IS_DIRECTORY ${D88_LIBARCHIVE_DIR})
  file(READ ${d88_stamp_file} d88_stamp_found)
endif()
if(NOT d88_stamp_found STREQUAL d88_patch_stamp)
  find_program(D88_PATCH patch)
  if(NOT D88_PATCH)
    message(FATAL_ERROR "patch not found, which applies our changes to libarchive's source: install patch")
  endif()
  set(d88_staging ${d88_patched_root}.new)
  file(REMOVE_RECURSE ${d88_staging} ${d88_stamp_file})
  file(MAKE_DIRECTORY ${d88_staging}/libarchive)
  file(GLOB d88_debian_files LIST_DIRECTORIES false ${D88_LIBARCHIVE_DEBIAN_DIR}/*.c ${D88_LIBARCHIVE_DEBIAN_DIR}/*.h)
  file(COPY ${d88_debian_files} DESTINATION ${d88_staging}/libarchive)
  foreach(d88_patch ${d88_patches})
    execute_process(COMMAND ${D88_PATCH} -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                            -d ${d88_staging} -i ${d88_patches_dir}/${d88_patch}
                    RESULT_VARIABLE d88_patch_status OUTPUT_VARIABLE d88_patch_output ERROR_VARIABLE d88_patch_output)
    if(NOT d88_patch_status EQUAL 0)
      file(REMOVE_RECURSE ${d88_staging})
      message(FATAL_ERROR "cmake/libarchive/patches/${d88_patch} no longer applies to Debian's libarchive "
                          "${d88_debian_version_libarchive} (${D88_LIBARCHIVE_DEBIAN_DIR}):\n${d88_patch_output}")
    endif()
  endforeach()
  file(GLOB d88_patched_files RELATIVE ${d88_staging}/libarchive ${d88_staging}/libarchive/*)
  foreach(d88_file ${d88_patched_files})
    configure_file(${d88_staging}/libarchive/${d88_file} ${D88_LIBARCHIVE_DIR}/${d88_file} COPYONLY)
  endforeach()
  file(REMOVE_RECURSE ${d88_staging})
  file(WRITE ${d88_stamp_file} "${d88_patch_stamp}")
  list(LENGTH d88_patches d88_patch_count)
  message(STATUS "d88extract: libarchive's source patched (${d88_patch_count} patches of cmake/libarchive/patches)")
endif()

# The configuration header and the two public headers, in a directory of this build's own.
set(d88_libarchive_include ${PROJECT_BINARY_DIR}/generated/libarchive)
configure_file(${CMAKE_CURRENT_LIST_DIR}/libarchive/${d88_libarchive_config}
               ${d88_libarchive_include}/config/config.h COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/libarchive/iconv.h ${d88_libarchive_include}/config/iconv.h COPYONLY)
foreach(header archive.h archive_entry.h)
  configure_file(${D88_LIBARCHIVE_DIR}/${header} ${d88_libarchive_include}/include/${header} COPYONLY)
endforeach()
add_library(d88libarchive STATIC ${d88_libarchive_sources})
target_include_directories(d88libarchive SYSTEM PUBLIC ${d88_libarchive_include}/include)
target_include_directories(d88libarchive PRIVATE ${d88_libarchive_include}/config ${D88_LIBARCHIVE_DIR})
# A static libarchive: without LIBARCHIVE_STATIC, archive.h declares its functions dllimport on Windows.
target_compile_definitions(d88libarchive PUBLIC LIBARCHIVE_STATIC)
target_compile_definitions(d88libarchive PRIVATE HAVE_CONFIG_H)
target_link_libraries(d88libarchive PUBLIC d88zlib d88lzma)
d88_third_party(d88libarchive)
d88_counted_allocations(d88libarchive)

# The versions built, from the sources themselves.
file(STRINGS ${D88_LIBARCHIVE_DIR}/archive.h d88_line REGEX "^#define[ \t]+ARCHIVE_VERSION_ONLY_STRING ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" D88_LIBARCHIVE_VERSION "${d88_line}")
file(STRINGS ${D88_ZLIB_DIR}/zlib.h d88_line REGEX "^#define[ \t]+ZLIB_VERSION ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" D88_ZLIB_VERSION "${d88_line}")
set(D88_LZMA_VERSION)
foreach(part MAJOR MINOR PATCH)
  file(STRINGS ${D88_XZ_DIR}/liblzma/api/lzma/version.h d88_line REGEX "^#define[ \t]+LZMA_VERSION_${part} ")
  string(REGEX REPLACE ".* ([0-9]+).*" "\\1" d88_number "${d88_line}")
  list(APPEND D88_LZMA_VERSION ${d88_number})
endforeach()
list(JOIN D88_LZMA_VERSION . D88_LZMA_VERSION)
file(RELATIVE_PATH d88_sources_shown ${PROJECT_SOURCE_DIR} ${D88_SOURCES_DIR})
if(d88_sources_shown MATCHES "^\\.\\./")
  set(d88_sources_shown ${D88_SOURCES_DIR})
endif()
message(STATUS "d88extract: libarchive ${D88_LIBARCHIVE_VERSION} (Debian ${d88_debian_version_libarchive}), "
               "zlib ${D88_ZLIB_VERSION} (Debian ${d88_debian_version_zlib}), "
               "liblzma ${D88_LZMA_VERSION} (Debian ${d88_debian_version_xz-utils}) from ${d88_sources_shown}/")
