#!/usr/bin/env bash
# The whole test suite: installs what is missing, then builds and runs every
# test in a normal build, under AddressSanitizer + UndefinedBehaviorSanitizer,
# and under ThreadSanitizer. Any failure or sanitizer report fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

supp="$root/scripts/sanitizers"
export QT_QPA_PLATFORM=offscreen
export LANG=C.UTF-8
jobs="$(nproc)"

run_flavour() {
  local flavour="$1"
  echo "=== $flavour build"
  "$root/scripts/build.sh" "$flavour"
  echo "=== $flavour tests"
  (cd "$root/build/$flavour" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

flavours=("${@:-normal asan tsan}")
for flavour in ${flavours[*]}; do
  case "$flavour" in
    asan)
      # intercept_tls_get_addr=0: the sanitizer's own record of the threads'
      # dynamic TLS blocks goes stale once a library's block is freed (seen
      # after Qt's JPEG reader met a cut file), and its leak check then faults
      # at exit. Static TLS and every stack are still scanned, so this can only
      # add reports, never hide a leak.
      ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0" \
      UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      LSAN_OPTIONS="suppressions=$supp/lsan.supp" \
        run_flavour asan ;;
    tsan)
      TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1" \
        run_flavour tsan ;;
    *) run_flavour "$flavour" ;;
  esac
done
echo "=== all test runs passed"
