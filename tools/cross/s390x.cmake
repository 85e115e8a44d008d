# IBM Z, 64-bit and big-endian.
set(QUILVEN_CROSS_PROCESSOR s390x)
set(QUILVEN_CROSS_TRIPLET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
