# The real game binary with a huge images/floor.bmp. Each refused one ends the
# game with status 1 before any window, with one line on standard error that
# names the file, and costs no more memory than refusing a one-line text file
# (within 20 MB): 1 GiB of zeros, a sparse file of 64 GiB, and a valid header
# that describes 30000 x 30000 pixels of 32 bits (3.6 GB) in a file of 1 GiB.
# A valid floor.bmp followed by 1 GiB of zeros still loads: with the other
# shipped images beside it the game opens its window without a word on
# standard error.
#
# Under a limit on its address space (prlimit --as) a floor.bmp whose pixels
# do not fit ends the game with status 1 and one line, "harrowmere:
# images/floor.bmp: W × H pixels do not fit in memory", wherever the
# allocation fails: before any window (run without a display, so that a game
# that got as far as opening one would say so instead), at no more memory
# than refusing a text file, when the read buffer or the pixels do not fit;
# after the window opened, when the texture or the copy of a texture part
# does not (the same limit lets the game load its sprites and get as far as
# opening its window when there is no display). The same image under a limit
# that leaves room for all of it is drawn. A binary built with AddressSanitizer cannot run under such a limit
# (it reserves terabytes of address space at start), so these cases are
# passed over for it.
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

# bmp_header WIDTH HEIGHT DEPTH prints the file header (size field 0, pixels
# at byte 54) and a 40-byte info header: 1 plane, uncompressed, image size 0.
bmp_header() {
  python3 -c 'import struct, sys
width, height, depth = map(int, sys.argv[1:])
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, depth, 0, 0, 0, 0, 0, 0)
sys.stdout.buffer.write(b"BM" + struct.pack("<IHHI", 0, 0, 0, 54) + info)' "$@"
}

# sparse_bmp FILE WIDTH HEIGHT DEPTH writes a sparse file of the header and
# zeros (black pixels) up to the end of the last pixel row.
sparse_bmp() {
  local stride=$((($3 * $4 / 8 + 3) / 4 * 4))
  bmp_header "$2" "$3" "$4" >"$1" && truncate -s $((54 + stride * $2)) "$1"
}

# 30000 x 30000 pixels of 32 bits in a file of 1 GiB.
floor=$(floor_in header)
bmp_header 30000 30000 32 >"$floor" || fail "cannot write the header"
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

# ---- pixels that do not fit in memory ----
if ldd "$game" | grep -q libasan; then
  echo "huge sprites: the memory limits are passed over for a binary built with AddressSanitizer"
  exit 0
fi
KiB=1024 GiB=$((1024 * 1024 * 1024))

# Before the window: 30000 x 30000 pixels of 32 bits in a sparse file of
# 3.6 GB. Both the read buffer and the pixels take 3.6 GB.
sparse_bmp "$(floor_in before)" 30000 30000 32 || fail "cannot write the 30000 x 30000 file"
cases=(
  "the read buffer|$((2 * GiB))"
  "the pixels|$((6 * GiB))"
)
line="harrowmere: images/floor.bmp: 30000 × 30000 pixels do not fit in memory"
for c in "${cases[@]}"; do
  name=${c%%|*} limit=${c#*|}
  pushd "$WORK_DIR/before" >/dev/null || fail "no directory"
  run_to_exit "$WORK_DIR/before.out" "$WORK_DIR/before.err" env -u DISPLAY prlimit --as="$limit" "$game" ||
    fail "$name: the game did not end"
  popd >/dev/null || fail "cannot return"
  mapfile -t LINES <"$WORK_DIR/before.err"
  ((EXIT_STATUS == 1)) || fail "$name: the game ended with status $EXIT_STATUS, not 1: ${LINES[*]}"
  ((${#LINES[@]} == 1)) || fail "$name: standard error has ${#LINES[@]} lines: ${LINES[*]}"
  [[ "${LINES[0]}" == "$line" ]] || fail "$name: the line is \"${LINES[0]}\", not \"$line\""
  ((PEAK_MEMORY_KB <= baseline_kb + 20 * 1024)) ||
    fail "$name: refusing took $PEAK_MEMORY_KB KiB at its peak, a text file $baseline_kb KiB"
done

# After the window opened. The limits are reckoned from the address space of
# the game running with the shipped images (which a 10 x 10 floor.bmp leaves
# as it is), and the sizes of the allocations that come on top when
# floor.bmp is 24-bit W x H: its pixels (4 W H bytes, kept), and a texture of
# them (4 W H bytes); when it is wider than the largest texture (16384 texels
# a side in Mesa's software rasterizer, which Xvfb's GLX uses) the first part
# of it, 16382 pixels wide, goes on a texture with a one-texel frame,
# 16384 x (H + 2) texels, copied there from one as large. Each limit lies
# half a texture from where the allocation would fit, so that neither the
# game's own use of memory nor the first texture's differs enough from one
# machine to the next to change the outcome.
start_game || fail "the game did not start with the shipped images"
running_kb=$(awk '/^VmSize:/ { print $2 }' "/proc/$PROGRAM_PID/status")
[[ -n "$running_kb" ]] || fail "cannot read the game's address space"
focus_window "$GAME_ID" || fail "no focus"
send_keys Escape || fail "xdotool key Escape failed"
wait_for_exit "$PROGRAM_PID" || fail "Escape did not end the game"
running=$((running_kb * KiB))
whole=$((16000 * 8000 * 4))
wide=$((16500 * 8000 * 4)) part=$((16384 * 8002 * 4))

# upload_case NAME WIDTH LIMIT EXPECTED: EXPECTED is the line, or "drawn".
# A floor.bmp to be drawn is all of the colour (40, 160, 90), else sparse.
upload_case() {
  local name=$1 width=$2 limit=$3 expected=$4 lines floor
  rm -rf "$WORK_DIR/upload"
  mkdir -p "$WORK_DIR/upload" && cp -r "$HARROWMERE_SOURCE_DIR/images" "$WORK_DIR/upload/" ||
    fail "$name: cannot copy the images"
  floor="$WORK_DIR/upload/images/floor.bmp"
  if [[ $expected == drawn ]]; then
    {
      bmp_header "$width" 8000 24
      python3 -c 'import sys
row = bytes([90, 160, 40]) * int(sys.argv[1])  # blue, green, red; no padding for these widths
for _ in range(8000): sys.stdout.buffer.write(row)' "$width"
    } >"$floor" || fail "$name: cannot write floor.bmp"
  else
    sparse_bmp "$floor" "$width" 8000 24 || fail "$name: cannot write floor.bmp"
  fi
  pushd "$WORK_DIR/upload" >/dev/null || fail "no directory"
  # Without a display the game gets as far as opening its window: the
  # sprites fit under the limit.
  run_to_exit "$WORK_DIR/upload.out" "$WORK_DIR/upload.err" env -u DISPLAY prlimit --as="$limit" "$game" ||
    fail "$name: the game did not end without a display"
  [[ $(cat "$WORK_DIR/upload.err") == "harrowmere: cannot open an X display: DISPLAY is not set" ]] ||
    fail "$name: without a display the game said: $(cat "$WORK_DIR/upload.err")"
  start_program "$WORK_DIR/upload.out" "$WORK_DIR/upload.err" prlimit --as="$limit" "$game"
  popd >/dev/null || fail "cannot return"
  if [[ $expected == drawn ]]; then
    local id
    id=$(wait_for_window '^Harrowmere$') || fail "$name: no window: $(cat "$WORK_DIR/upload.err")"
    focus_window "$id" || fail "$name: no focus"
    send_keys x || fail "$name: xdotool key x failed"
    # The empty cell V 1 5 shows the floor bitmap that covers the window,
    # once the title's veil has faded.
    wait_for_pixel "$id" 20 240 40 160 90 2 || fail "$name: the floor does not show: $(cat "$WORK_DIR/upload.err")"
    [[ ! -s "$WORK_DIR/upload.err" ]] || fail "$name: the game wrote: $(cat "$WORK_DIR/upload.err")"
    send_keys Escape || fail "$name: xdotool key Escape failed"
    wait_for_exit "$PROGRAM_PID" || fail "$name: Escape did not end the game"
    ((EXIT_STATUS == 0)) || fail "$name: Escape ended the game with status $EXIT_STATUS"
    return
  fi
  wait_for_exit "$PROGRAM_PID" || fail "$name: the game runs on"
  mapfile -t lines <"$WORK_DIR/upload.err"
  ((EXIT_STATUS == 1)) || fail "$name: the game ended with status $EXIT_STATUS, not 1: ${lines[*]}"
  ((${#lines[@]} == 1)) || fail "$name: standard error has ${#lines[@]} lines: ${lines[*]}"
  [[ "${lines[0]}" == "$expected" ]] || fail "$name: the line is \"${lines[0]}\", not \"$expected\""
}

upload_case "the texture" 16000 $((running + whole + whole / 2)) \
  "harrowmere: images/floor.bmp: 16000 × 8000 pixels do not fit in memory"
upload_case "the copy of a texture part" 16500 $((running + wide + part + part / 2)) \
  "harrowmere: images/floor.bmp: 16500 × 8000 pixels do not fit in memory"
upload_case "room for all" 16000 $((running + whole + whole + whole / 2)) drawn
exit 0
