# Building for another processor with Debian's cross compilers
# (g++-<triplet>), the programs and tests run under qemu-user. The file
# for each processor sets QUILVEN_CROSS_PROCESSOR and QUILVEN_CROSS_TRIPLET
# and includes this one.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QUILVEN_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${QUILVEN_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUILVEN_CROSS_TRIPLET}-g++)

# Libraries and headers come from the target's own tree; tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QUILVEN_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs listed and run by CMake and CTest go through the emulator,
# with the target's C library in place of the host's.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${QUILVEN_CROSS_PROCESSOR} -L /usr/${QUILVEN_CROSS_TRIPLET})

# The target's tree has no libgit2: directories are not walked there.
set(QUILVEN_GIT OFF CACHE BOOL "Walk directories as git sees them, through libgit2" FORCE)

# Debian has no GoogleTest built for the target: its sources are built in
# the tree, once the project has begun.
set(CMAKE_PROJECT_quilven_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/googletest.cmake)

# The target's tree has no libeditorconfig: the check reads no .editorconfig
# there (--check asks for --no-editorconfig).
set(QUILVEN_EDITORCONFIG OFF CACHE BOOL "Read .editorconfig files for --check (libeditorconfig)" FORCE)

# The target's tree has no Python for the module to be built against.
set(QUILVEN_PYTHON OFF CACHE BOOL "The Python module" FORCE)
