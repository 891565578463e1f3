#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh [normal|asan|tsan] [target...]
# The build goes to build/<flavour>: the targets named and what they need,
# else everything, every test and benchmark included. Sources are compiled in
# batches (a unity build, quickest from scratch); VO_UNITY_BUILD=OFF compiles
# them one by one, which an edit-compile loop prefers.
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
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVO_SANITIZE="$sanitize" \
      -DVO_UNITY_BUILD="${VO_UNITY_BUILD:-ON}" >/dev/null
cmake --build "$dir" -j "$(nproc)" ${1:+--target "$@"}
