# The real game binary with a huge images/floor.bmp. Each refused one ends the
# game with status 1 before any window, with one line on standard error that
# names the file, and costs no more memory than refusing a one-line text file
# (within 20 MB): 1 GiB of zeros, a sparse file of 64 GiB, and a valid header
# that describes 30000 x 30000 pixels of 32 bits (3.6 GB) in a file of 1 GiB.
# A valid floor.bmp followed by 1 GiB of zeros still loads: with the other
# shipped images beside it the game opens its window without a word on
# standard error.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

game="$(build_dir)/harrowmere"
[[ -x "$game" ]] || fail "$game is not built"
start_xvfb

# Runs the game in directory $1 to its end; sets EXIT_STATUS, PEAK_MEMORY_KB
# and the array LINES (its standard error).
run_game_in() {
  pushd "$1" >/dev/null || fail "no directory $1"
  run_to_exit "$1.out" "$1.err" "$game" || fail "the game in $1 did not end"
  popd >/dev/null || fail "cannot return"
  mapfile -t LINES <"$1.err"
}

# Makes directory $1 with an empty images/ and prints the path of its
# images/floor.bmp.
floor_in() {
  mkdir -p "$WORK_DIR/$1/images" || fail "cannot make $1"
  echo "$WORK_DIR/$1/images/floor.bmp"
}

echo "this is not a bitmap" >"$(floor_in small)"
run_game_in "$WORK_DIR/small"
((EXIT_STATUS == 1)) || fail "a text file ended the game with status $EXIT_STATUS"
baseline_kb=$PEAK_MEMORY_KB

floor=$(floor_in zeros)
fallocate -l 1G "$floor" 2>/dev/null || head -c 1G /dev/zero >"$floor" || fail "cannot write 1 GiB of zeros"

truncate -s 64G "$(floor_in sparse)" || fail "cannot make a sparse file"

# The file header (size field 0, pixels at byte 54) and a 40-byte info header:
# 30000 x 30000 pixels, 1 plane, 32 bits, uncompressed, image size 0.
floor=$(floor_in header)
{
  printf 'BM\0\0\0\0\0\0\0\0\x36\0\0\0'
  printf '\x28\0\0\0\x30\x75\0\0\x30\x75\0\0\x01\0\x20\0'
  head -c 24 /dev/zero
} >"$floor"
truncate -s 1G "$floor" || fail "cannot extend the header file"

refusal="harrowmere: images/floor.bmp: not a BMP file:"
cases=(
  "zeros|$refusal no BMP signature"
  "sparse|$refusal no BMP signature"
  "header|$refusal truncated: 30000x30000 pixels need *"
)
for c in "${cases[@]}"; do
  name=${c%%|*} line=${c#*|}
  run_game_in "$WORK_DIR/$name"
  ((EXIT_STATUS == 1)) || fail "$name: the game ended with status $EXIT_STATUS, not 1: ${LINES[*]}"
  ((${#LINES[@]} == 1)) || fail "$name: standard error has ${#LINES[@]} lines: ${LINES[*]}"
  # shellcheck disable=SC2053
  [[ "${LINES[0]}" == $line ]] || fail "$name: the line is \"${LINES[0]}\", not \"$line\""
  ((PEAK_MEMORY_KB <= baseline_kb + 20 * 1024)) ||
    fail "$name: refusing took $PEAK_MEMORY_KB KiB at its peak, a text file $baseline_kb KiB"
done

# ---- a valid floor.bmp with 1 GiB of trailing zeros loads ----
mkdir "$WORK_DIR/trailing" || fail "no directory"
cp -r "$HARROWMERE_SOURCE_DIR/images" "$WORK_DIR/trailing/images" || fail "cannot copy the images"
truncate -s 1G "$WORK_DIR/trailing/images/floor.bmp" || fail "cannot extend floor.bmp"
pushd "$WORK_DIR/trailing" >/dev/null || fail "no directory"
start_program "$WORK_DIR/trailing.out" "$WORK_DIR/trailing.err" "$game"
popd >/dev/null || fail "cannot return"
id=$(wait_for_window '^Harrowmere$') || fail "no window: $(cat "$WORK_DIR/trailing.err")"
[[ ! -s "$WORK_DIR/trailing.err" ]] || fail "the images did not load: $(cat "$WORK_DIR/trailing.err")"
focus_window "$id" || fail "no focus"
send_keys Escape || fail "xdotool key Escape failed"
wait_for_exit "$PROGRAM_PID" || fail "Escape did not end the game"
((EXIT_STATUS == 0)) || fail "Escape ended the game with status $EXIT_STATUS"
exit 0
