# 32-bit x86 build with clang 14, for the lanes that need clang: the fuzz harnesses
# (libFuzzer) and the thread-safety analysis. The C++ library stays g++'s libstdc++, so
# both compilers build the same sources against the same headers.
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
include(${CMAKE_CURRENT_LIST_DIR}/i386-target.cmake)
