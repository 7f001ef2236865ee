# Shared build settings and helper functions for every folder.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # The precompiled header (below) is cached only where ccache is told that
  # its macros and time stamps may differ from the unit's.
  set(CMAKE_C_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
endif()

set(MOVALTO_ROOT ${CMAKE_SOURCE_DIR})
# Where scripts/build lays out the program folder.
set(MOVALTO_DIST ${CMAKE_BINARY_DIR}/../dist CACHE PATH "program folder")
# Debug information of the program folder's files, kept out of it.
set(MOVALTO_SYMBOLS ${CMAKE_BINARY_DIR}/../symbols CACHE PATH "debug information of the program folder")

# Flags every target of ours takes (not GoogleTest's, nor the libraries built
# from Debian's sources). A warning fails the build, so none accumulate.
set(MOVALTO_WARNINGS -Wall -Wextra -Werror -Wno-unknown-pragmas)
add_library(movalto_options INTERFACE)
target_include_directories(movalto_options INTERFACE ${MOVALTO_ROOT})
target_compile_options(movalto_options INTERFACE ${MOVALTO_WARNINGS})
if(MOVALTO_TREE STREQUAL "mingw")
  target_compile_definitions(movalto_options INTERFACE UNICODE _UNICODE NOMINMAX
    _WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800)
  # A CString passed through "..." must not compile: it would not be the
  # character pointer the format expects.
  # Calls through a NULL window pointer (p->GetSafeHwnd()) are legal with our wrappers;
  # the optimiser must not conclude from them that p is non-NULL.
  target_compile_options(movalto_options INTERFACE -Werror=conditionally-supported
    -fno-delete-null-pointer-checks $<$<COMPILE_LANGUAGE:CXX>:-Wno-class-memaccess>)
  target_link_options(movalto_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()

# One precompiled header for the mingw tree (cmake/pch/movalto_pch.h), made
# once and used by every library and test program of ours that takes it
# (movalto_pch): the Windows, standard and framework headers were about two
# thirds of each unit's compile time. The units that use it must be compiled
# with its flags (a -D more is fine; GCC refuses it, and -Werror fails the
# build, where another flag differs).
if(MOVALTO_TREE STREQUAL "mingw")
  add_library(movalto_pch OBJECT ${MOVALTO_ROOT}/cmake/pch/pch.cpp)
  target_link_libraries(movalto_pch PRIVATE movalto_options)
  target_precompile_headers(movalto_pch PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:${MOVALTO_ROOT}/cmake/pch/movalto_pch.h>")
endif()
function(movalto_pch target)
  if(MOVALTO_TREE STREQUAL "mingw")
    target_precompile_headers(${target} REUSE_FROM movalto_pch)
  endif()
endfunction()

# GoogleTest from Debian's source package, built once per tree.
set(MOVALTO_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
macro(movalto_use_gtest)
  if(NOT TARGET gtest)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${MOVALTO_GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
endmacro()

# movalto_test(NAME n SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s]
#              [RESOURCE_LOCK ...] [NO_GTEST_MAIN] [NO_PCH] [DESKTOP] [WORKING_DIRECTORY d])
# A test program. In the mingw tree it embeds the common-controls manifest,
# takes the shared precompiled header (NO_PCH: not, for units that must not see
# the framework) and runs under Wine through the cross-compiling emulator. DESKTOP marks a program
# whose windows rely on the keyboard focus, the foreground window or the cursor,
# or that shows a window or reads the screen: those are one per desktop, so
# such programs never run at the same time.
# Every program of one Wine server shares named kernel objects: a test that
# uses one holds the lock of all the tests that use it (velmlog_events: the log
# process's init and end events; encoder_events: the encoder clients' events,
# named by encoder id), or waits for its own condition instead of the signal.
function(movalto_test)
  cmake_parse_arguments(T "NO_GTEST_MAIN;NO_PCH;DESKTOP" "NAME;TIMEOUT;WORKING_DIRECTORY" "SOURCES;LIBS;LABELS;RESOURCE_LOCK;ARGS" ${ARGN})
  movalto_use_gtest()
  set(srcs ${T_SOURCES})
  if(MOVALTO_TREE STREQUAL "mingw")
    list(APPEND srcs ${MOVALTO_ROOT}/tests/support/manifest.rc)
  endif()
  add_executable(${T_NAME} ${srcs})
  target_link_libraries(${T_NAME} PRIVATE movalto_options ${T_LIBS})
  if(NOT T_NO_PCH)
    movalto_pch(${T_NAME})
  endif()
  if(T_NO_GTEST_MAIN)
    target_link_libraries(${T_NAME} PRIVATE gtest gmock)
  elseif(MOVALTO_TREE STREQUAL "mingw" AND TARGET movalto_testmain)
    target_link_libraries(${T_NAME} PRIVATE movalto_testmain gtest gmock)
  else()
    target_link_libraries(${T_NAME} PRIVATE gtest_main gmock)
  endif()
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # No test reaches the real update server: the program's daily check asks a
  # loopback port where nothing listens, which refuses at once.
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "MOVALTO_SOURCE=${MOVALTO_ROOT};MOVALTO_DIST_DIR=${MOVALTO_DIST};MOVALTO_UPDATE_BASE=http://127.0.0.1:9/configure/")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_DESKTOP)
    list(APPEND T_RESOURCE_LOCK desktop)
  endif()
  if(T_RESOURCE_LOCK)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
endfunction()

# movalto_dist(target [SUBDIR d]): copy a built file into the program folder.
function(movalto_dist target)
  cmake_parse_arguments(D "" "SUBDIR" "" ${ARGN})
  set(dest ${MOVALTO_DIST})
  if(D_SUBDIR)
    set(dest ${MOVALTO_DIST}/${D_SUBDIR})
  endif()
  if(MOVALTO_TREE STREQUAL "mingw")
    # Sections on page boundaries in the file too: Wine maps such an image
    # straight from the page cache, where a 512-byte alignment makes it read
    # and copy every section at each start.
    target_link_options(${target} PRIVATE -Wl,--file-alignment,4096 -Wl,--section-alignment,4096)
  endif()
  if(MOVALTO_TREE STREQUAL "mingw")
    # The program folder gets the code without its debug information (most of
    # each file's size); the debug information stays beside the build, linked
    # by name, to read crash reports' addresses with.
    set(debug ${MOVALTO_SYMBOLS}/$<TARGET_FILE_NAME:${target}>.debug)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dest} ${MOVALTO_SYMBOLS}
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug}
      COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=${debug}
              $<TARGET_FILE:${target}> ${dest}/$<TARGET_FILE_NAME:${target}>
      VERBATIM)
  else()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${dest}/
      VERBATIM)
  endif()
endfunction()
