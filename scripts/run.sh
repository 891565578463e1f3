#!/usr/bin/env bash
# Starts Visa Orlisk on the demo bench. The first run installs what is missing
# and configures the build; every run builds what changed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. Run it under Xvfb:  xvfb-run -a $0" >&2
  exit 1
fi
# A configured tree was set up by an earlier run: the package check is done.
if [ ! -f "$root/build/normal/build.ninja" ]; then
  "$root/scripts/setup.sh"
fi
# The program alone: the tests and benchmarks are scripts/test.sh's to build.
"$root/scripts/build.sh" normal visa-orlisk
app="$root/build/normal/app/visa-orlisk"
if [ ! -x "$app" ]; then
  echo "run: the build did not produce $app" >&2
  exit 1
fi
export TOLVEX_VISA_CONFIG="${TOLVEX_VISA_CONFIG:-$root/data/demo/visa.json}"
exec "$app" "$@"
