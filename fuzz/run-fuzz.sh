#!/usr/bin/env bash
# Runs the BMP fuzzer for a bounded time (HARROWMERE_FUZZ_SECONDS, default 60)
# from the given seed files. Passes when libFuzzer finds no crash, no
# sanitizer report, no leak, no single allocation over 1 MB (no accepted
# input is near that size) and no run over 256 MB resident. Findings are
# kept as crash-*, leak-*, oom-* files next to the working corpus, in the
# build directory.
#   run-fuzz.sh FUZZER SEED...
set -euo pipefail
fuzzer=$1
shift
seconds=${HARROWMERE_FUZZ_SECONDS:-60}
work="${HARROWMERE_BUILD_DIR:-.}/fuzz/run"
rm -rf "$work/seeds"
mkdir -p "$work/corpus" "$work/seeds"
cp "$@" "$work/seeds/"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# -max_len leaves room for images of many thousand pixels and for trailing
# bytes well past the pixel rows.
exec "$fuzzer" \
  -max_total_time="$seconds" \
  -max_len=70000 \
  -timeout=10 \
  -rss_limit_mb=256 \
  -malloc_limit_mb=1 \
  -print_final_stats=1 \
  -artifact_prefix="$work/" \
  "$work/corpus" "$work/seeds"
