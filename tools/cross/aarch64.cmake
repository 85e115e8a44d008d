# 64-bit ARM, little-endian.
set(QUILVEN_CROSS_PROCESSOR aarch64)
set(QUILVEN_CROSS_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
