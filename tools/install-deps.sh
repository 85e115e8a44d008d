#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for the given purpose:
#   build  - compiler and CMake, libgit2 (directories walked as git sees them),
#            libeditorconfig (the rules of .editorconfig files)
#   test   - the above, GoogleTest, libvterm, nlohmann-json (the tests' JSON
#            parser), clang with libFuzzer, python3 and gettext (the code page
#            profiles remade from the message catalogues), python3-jsonschema
#            (the SARIF logs against their schema), and the Python module's
#            build and tests (pybind11, Python's headers, pytest, hypothesis,
#            Dask's distributed scheduler)
#   bench  - the above, and the tools the benchmark compares against (and
#            npm, which installs eclint for the check's benchmark)
#   package - compiler and CMake, and what builds and checks a Debian package
#   cross  - the test set, and the cross compilers for aarch64 and s390x,
#            qemu-user and GoogleTest's sources (tools/cross-check.sh)
# As root the packages are installed with apt-get; otherwise the missing ones
# are named and the script fails.
set -euo pipefail

purpose=${1:-build}
need=()

have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_file() { [ -e "$1" ]; }

check() {  # package, test...
  local package=$1; shift
  if ! "$@"; then need+=("$package"); fi
}

check g++ have_cmd g++
check cmake have_cmd cmake
check make have_cmd make
check pkg-config have_cmd pkg-config
check libgit2-dev have_file /usr/include/git2.h
check libeditorconfig-dev have_file /usr/include/editorconfig/editorconfig.h
if [ "$purpose" = test ] || [ "$purpose" = bench ] || [ "$purpose" = cross ]; then
  check libgtest-dev have_file /usr/include/gtest/gtest.h
  check libgmock-dev have_file /usr/include/gmock/gmock.h
  check libvterm-dev have_file /usr/include/vterm.h
  check nlohmann-json3-dev have_file /usr/include/nlohmann/json.hpp
  check python3-jsonschema eval 'python3 -c "import jsonschema" 2>/dev/null'
  check clang have_cmd clang++
  check git have_cmd git
  check mandoc have_cmd mandoc
  check man-db have_cmd man
  check python3 have_cmd python3
  check gettext have_cmd msgunfmt
  check pybind11-dev have_file /usr/include/pybind11/pybind11.h
  check python3-dev eval 'ls /usr/include/python3*/Python.h >/dev/null 2>&1'
  check python3-pytest eval '/usr/bin/python3 -c "import pytest" 2>/dev/null'
  check python3-hypothesis eval '/usr/bin/python3 -c "import hypothesis" 2>/dev/null'
  check python3-distributed eval '/usr/bin/python3 -c "import distributed" 2>/dev/null'
  check libclang-rt-14-dev eval 'ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || [ "$(uname -m)" != x86_64 ]'
fi
if [ "$purpose" = package ]; then
  check dpkg-dev have_cmd dpkg-shlibdeps
  check lintian have_cmd lintian
fi
if [ "$purpose" = cross ]; then
  check g++-aarch64-linux-gnu have_cmd aarch64-linux-gnu-g++
  check g++-s390x-linux-gnu have_cmd s390x-linux-gnu-g++
  check qemu-user have_cmd qemu-aarch64
  check qemu-user eval 'have_cmd qemu-s390x'
  check googletest have_file /usr/src/googletest/CMakeLists.txt
  check file have_cmd file
fi
if [ "$purpose" = bench ]; then
  check dos2unix have_cmd dos2unix
  check ent have_cmd ent
  check time have_file /usr/bin/time
  check moreutils have_cmd isutf8  # the check's benchmark; eclint comes from the npm registry
  check npm have_cmd npm
  # The detectors the text's kind is measured against.
  check uchardet have_cmd uchardet
  check file have_cmd file
  check python3-chardet have_file /usr/lib/python3/dist-packages/chardet/__init__.py
  check python3-charset-normalizer have_file /usr/lib/python3/dist-packages/charset_normalizer/__init__.py
fi

[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && have_cmd apt-get; then
  echo "Installing: ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
else
  echo "Missing packages: ${need[*]}" >&2
  echo "Install them with: sudo apt-get install ${need[*]}" >&2
  exit 1
fi
