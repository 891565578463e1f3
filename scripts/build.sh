#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh [normal|asan|tsan] [target...]
# The build goes to build/<flavour>: the targets named and what they need,
# else everything, every test and benchmark included. Sources are compiled in
# batches (a unity build, quickest from scratch); VO_UNITY_BUILD=OFF compiles
# them one by one, which an edit-compile loop prefers.
# CMake configures only a new tree or one whose options differ; otherwise
# ninja runs CMake again by itself when a CMakeLists.txt has changed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
flavour="${1:-normal}"
shift || true
case "$flavour" in
  normal) sanitize="" ;;
  asan)   sanitize="address" ;;
  tsan)   sanitize="thread" ;;
  *) echo "build: unknown flavour '$flavour' (normal, asan, tsan)" >&2; exit 2 ;;
esac
dir="$root/build/$flavour"
type="RelWithDebInfo"
unity="${VO_UNITY_BUILD:-ON}"

# True when the tree was configured with the options set below, as the cache
# keeps them.
configured() {
  [ -f "$dir/build.ninja" ] && [ -f "$dir/CMakeCache.txt" ] || return 1
  local entry
  for entry in "CMAKE_BUILD_TYPE:STRING=$type" "VO_SANITIZE:STRING=$sanitize" "VO_UNITY_BUILD:BOOL=$unity"; do
    grep -Fxq -- "$entry" "$dir/CMakeCache.txt" || return 1
  done
}

if ! configured; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DVO_SANITIZE="$sanitize" \
        -DVO_UNITY_BUILD="$unity" >/dev/null
fi
cmake --build "$dir" -j "$(nproc)" ${1:+--target "$@"}
