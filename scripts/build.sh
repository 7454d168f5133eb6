#!/usr/bin/env bash
# Builds the programs and the tests into build/ (for the architecture scripts/arch.sh picks:
# the one the host runs under Wine, or ZK_ARCH) and, when that is not i686 and no targets are
# given, the shipped 32-bit programs into build-i686/ as well.
# Usage: [ZK_ARCH=i686|x86_64] scripts/build.sh [TARGET...]  (targets given: only those, in
#        build/; the log of a build is DIR/build.log)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# shellcheck source=arch.sh
. "$root/scripts/arch.sh"
arch=$(zk_arch)
# A build folder of the other architecture starts again, its sandbox (a prefix of the other
# kind) with it.
if [ -n "$(built_arch "$root/build")" ] && [ "$(built_arch "$root/build")" != "$arch" ]; then
  echo "build/ was made for $(built_arch "$root/build"); making it again for $arch"
  "$root/scripts/sandbox.sh" "$root/build" stop
  rm -rf "$root/build"
fi
configure() { # dir arch tests
  cmake -S "$root" -B "$1" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw.cmake" -DMINGW_ARCH="$2" \
        -DZK_BUILD_TESTS="$3" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
}
targets=()
for t in "$@"; do targets+=(--target "$t"); done
compile() { # dir: the log is kept; warnings and errors are shown
  local log=$1/build.log
  if ! cmake --build "$1" -j"$jobs" "${targets[@]}" -- --no-print-directory >"$log" 2>&1; then
    grep -E -A5 'error|Error' "$log" | head -100; echo "build failed: $log"; exit 1
  fi
  grep -E -A3 'warning:' "$log" | head -60 || true
}
configure "$root/build" "$arch" ON
compile "$root/build"
if [ "$arch" != i686 ] && [ $# -eq 0 ]; then
  configure "$root/build-i686" i686 OFF
  compile "$root/build-i686"
fi
