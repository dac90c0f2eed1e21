# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers. The POSIX thread
# model is required: the searches run on std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TQ_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TQ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TQ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TQ_MINGW_TRIPLE}-windres)
# M_PI and friends, which the C library on Linux declares by default.
set(CMAKE_CXX_FLAGS_INIT "-D_USE_MATH_DEFINES")

# Libraries cross-built into a prefix of their own (TQ_WIN64_PREFIX) are searched as well
# as the MinGW sysroot; nothing from the build machine's /usr may leak in.
set(CMAKE_FIND_ROOT_PATH /usr/${TQ_MINGW_TRIPLE})
if(DEFINED ENV{TQ_WIN64_PREFIX})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{TQ_WIN64_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
