# Cross build for 64-bit Windows with Debian's MinGW-w64 toolchain; programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(D88_MINGW_PREFIX x86_64-w64-mingw32)
# Without the cross compiler, say which package has it rather than fail on a compiler not found.
find_program(D88_MINGW_CXX ${D88_MINGW_PREFIX}-g++-posix)
if(NOT D88_MINGW_CXX)
  message(FATAL_ERROR "${D88_MINGW_PREFIX}-g++-posix not found: install g++-mingw-w64-x86-64")
endif()
# The POSIX thread model: GoogleTest needs std::mutex, which the win32 model's C++ library lacks.
# C as well as C++: the GoogleTest sources built for the test suite declare both languages.
set(CMAKE_C_COMPILER ${D88_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${D88_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${D88_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${D88_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes of the toolchain are linked in, so the .exe needs only the DLLs that
# every Windows system has (KERNEL32.dll and the system's msvcrt.dll).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest and test discovery run the test programs through Wine, in a prefix of this build's own, set
# to English (code page 1252) whatever the host's locale; tests/ runs the suite again in Japanese.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/wine-run;--locale;en_US.UTF-8;${CMAKE_BINARY_DIR}/wineprefix-en")
