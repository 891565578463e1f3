#!/usr/bin/env bash
# Installs what is missing, builds, and starts Visa Orlisk on the demo bench.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
# The program alone: the tests and benchmarks are scripts/test.sh's to build.
"$root/scripts/build.sh" normal visa-orlisk
app="$root/build/normal/app/visa-orlisk"
if [ ! -x "$app" ]; then
  echo "run: the build did not produce $app" >&2
  exit 1
fi
export TOLVEX_VISA_CONFIG="${TOLVEX_VISA_CONFIG:-$root/data/demo/visa.json}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. Run it under Xvfb:  xvfb-run -a $0" >&2
  exit 1
fi
exec "$app" "$@"
