# 32-bit x86 build with g++ (the default and asan presets).
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
include(${CMAKE_CURRENT_LIST_DIR}/i386-target.cmake)
