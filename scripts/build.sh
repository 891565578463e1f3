#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh [normal|asan|tsan]
# The build goes to build/<flavour>.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
flavour="${1:-normal}"
case "$flavour" in
  normal) sanitize="" ;;
  asan)   sanitize="address" ;;
  tsan)   sanitize="thread" ;;
  *) echo "build: unknown flavour '$flavour' (normal, asan, tsan)" >&2; exit 2 ;;
esac
dir="$root/build/$flavour"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVO_SANITIZE="$sanitize" >/dev/null
cmake --build "$dir" -j "$(nproc)"
