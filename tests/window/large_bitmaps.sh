# Bitmaps larger than the largest texture: the renderer draws them in a real
# window exactly as one texture would show them (LargeBitmaps compares every
# read-back pixel), and the game draws a 20000 x 1 floor.bmp in its colour.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

program="$(build_dir)/tests/window/LargeBitmaps"
[[ -x "$program" ]] || fail "$program is not built"
start_xvfb

start_program "$WORK_DIR/large.out" "$WORK_DIR/large.err" "$program"
wait_for_exit "$PROGRAM_PID" || fail "LargeBitmaps did not end"
cat "$WORK_DIR/large.out"
((EXIT_STATUS == 0)) || fail "LargeBitmaps: the drawing differs (status $EXIT_STATUS): $(cat "$WORK_DIR/large.err")"

# ---- the game with a 20000 x 1 floor.bmp of one colour ----
# Each floor cell shows the middle of the bitmap as a strip 6 pixels high
# across its centre; the rest of the cell is the white background.
make_play_folder || fail "cannot copy the images"
python3 - "$WORK_DIR/play/images/floor.bmp" <<'PY' || fail "cannot write floor.bmp"
import struct, sys
width, height = 20000, 1
row = bytes([90, 160, 40]) * width  # blue, green, red: the colour (40, 160, 90)
row += bytes(-len(row) % 4)
pixels = row * height
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(header + info + pixels)
PY
start_game_in "$WORK_DIR/play" || fail "the game did not start"
id=$GAME_ID
[[ ! -s "$WORK_DIR/stderr" ]] || fail "the images did not load: $(cat "$WORK_DIR/stderr")"
focus_window "$id" || fail "no focus"
send_keys x || fail "xdotool key x failed"
# V 6 5, the middle of the room, is floor: its centre is window pixel
# (320 + 60 * 6 - 360, 240 - (60 * 5 - 300)) = (320, 240), its strip rows
# 237 to 242. Once the title's veil has faded the strip shows the colour.
wait_for_pixel "$id" 320 239 40 160 90 2 || fail "the floor strip does not show the bitmap's colour"
screenshot "$id" "$WORK_DIR/floor.png" || fail "no screenshot"
strip=$(count_pixels "$WORK_DIR/floor.png" 290 237 60 6 40 160 90 2)
((strip == 360)) || fail "$strip of the 360 pixels of the floor strip of V 6 5 show the bitmap's colour"
around=$(count_pixels "$WORK_DIR/floor.png" 290 215 60 20 255 255 255 2)
((around == 1200)) || fail "$around of the 1200 pixels above the strip are white"
send_keys Escape || fail "xdotool key Escape failed"
wait_for_exit "$PROGRAM_PID" || fail "Escape did not end the game"
echo "large bitmaps: drawn as one texture would show them"
