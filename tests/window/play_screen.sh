# The play screen of a new game in a real window, once with the shipped
# images and once with the fallback drawings (no images directory): the
# figure, the walls, the floor and the squares lie where the layout puts
# them. The screenshots are kept in the build directory as
# tests/window/play-screen.png and tests/window/play-screen-fallbacks.png.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

program="$(build_dir)/tests/window/PlayScreenShot"
[[ -x "$program" ]] || fail "$program is not built"
shots="$(build_dir)/tests/window"

start_xvfb

# Takes screenshots of window $1 until the frame is up, its pixel ($2, $3)
# white (a window that has not drawn yet is black all over), and the box $4 $5
# $6 $7 (x y w h) holds a pixel darker than mid-grey: the strokes of the
# fallbacks are one pixel wide, so no single pixel is sure to be on them.
wait_for_white_and_dark() {
  local id=$1 x=$2 y=$3 tries=0
  shift 3
  while ((tries < WINDOW_TIMEOUT * 10)); do
    if screenshot "$id" "$WORK_DIR/wait.png" 2>/dev/null &&
      expect_pixel "$WORK_DIR/wait.png" "$x" "$y" 255 255 255 2>/dev/null &&
      (($(count_pixels "$WORK_DIR/wait.png" "$@" 0 0 0 100) > 0)); then
      return 0
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
  echo "pixel ($x, $y) of window $id is not white, or no dark pixel in the box $*" >&2
  return 1
}

# Runs the program in directory $1, waits for its first frame (the command
# $3... succeeds) and saves the window to $2. Sets ID.
show() {
  local dir=$1 shot=$2
  shift 2
  pushd "$dir" >/dev/null || fail "no directory $dir"
  start_program "$WORK_DIR/stdout" "$WORK_DIR/stderr" "$program"
  popd >/dev/null || fail "cannot return from $dir"
  ID=$(wait_for_window '^Harrowmere play screen$') || fail "no window: $(cat "$WORK_DIR/stderr")"
  "$@" || fail "the first frame did not appear"
  screenshot "$ID" "$shot" || fail "no screenshot"
}

# The waits of show, on the window show opened.
wait_for_pixel_of_window() { wait_for_pixel "$ID" "$@"; }
wait_for_white_and_dark_in_window() { wait_for_white_and_dark "$ID" "$@"; }

# Ends the program with Escape.
close() {
  focus_window "$ID" || fail "no focus"
  send_keys Escape || fail "xdotool key Escape failed"
  wait_for_exit "$PROGRAM_PID" || fail "Escape did not end the program"
  ((EXIT_STATUS == 0)) || fail "the program exited with status $EXIT_STATUS"
}

failures=0
check() {
  local what=$1 shot=$2
  shift 2
  expect_pixel "$shot" "$@" || { echo "  ($what)" >&2; failures=$((failures + 1)); }
}
check_cell() {
  local what=$1 shot=$2 x=$3 y=$4 px=$5 py=$6
  shift 6
  # shellcheck disable=SC2046
  check "$what" "$shot" $(cell_pixel "$x" "$y" "$px" "$py") "$@"
}
# At least $3 pixels darker than mid-grey in the box $4 $5 $6 $7 (x y w h).
check_dark() {
  local what=$1 shot=$2 least=$3 n
  n=$(count_pixels "$shot" "$4" "$5" "$6" "$7" 0 0 0 100)
  ((n >= least)) || { echo "$what: $n dark pixels in the box $4 $5 $6 $7, expected at least $least" >&2; failures=$((failures + 1)); }
}
check_no_dark() {
  local what=$1 shot=$2 n
  n=$(count_pixels "$shot" "$3" "$4" "$5" "$6" 0 0 0 100)
  ((n == 0)) || { echo "$what: $n dark pixels in the box $3 $4 $5 $6, expected none" >&2; failures=$((failures + 1)); }
}

# ---- the shipped images, from the repository root ----
shot="$WORK_DIR/play-screen.png"
# shellcheck disable=SC2046
show "$HARROWMERE_SOURCE_DIR" "$shot" wait_for_pixel_of_window $(cell_pixel 4 7 3 3) 244 204 164
[[ ! -s "$WORK_DIR/stderr" ]] || fail "loading the shipped images wrote: $(cat "$WORK_DIR/stderr")"
check_cell "the figure's face on the start square" "$shot" 4 7 3 3 244 204 164
check_cell "the figure's tunic" "$shot" 4 7 4 6 196 78 60
check_cell "the doorway's arch drawn over the figure's hood" "$shot" 4 7 4 0 70 58 52
check_cell "the doorway's pillar" "$shot" 4 7 0 5 148 132 118
check_cell "the wall below the start square" "$shot" 4 6 1 0 152 155 178
check_cell "the room's top-right wall" "$shot" 8 8 1 0 152 155 178
check_cell "the room's bottom wall" "$shot" 6 2 1 0 152 155 178
check_cell "the floor in the middle of the room" "$shot" 6 5 4 4 214 192 152
check_cell "the light of the goal square" "$shot" 8 3 4 4 255 238 150
check_cell "the empty margin" "$shot" 2 5 4 4 255 255 255
check_cell "the X-wall beside the start square" "$shot" 3 7 4 4 255 255 255
check_dark "the level label" "$shot" 20 5 20 60 25
close

# ---- the fallback drawings, from a directory without images ----
empty="$WORK_DIR/no-images"
mkdir -p "$empty"
shot="$WORK_DIR/play-screen-fallbacks.png"
# The floor in the middle of the room is drawn as nothing: white.
show "$empty" "$shot" wait_for_white_and_dark_in_window 320 240 227 177 7 7
for file in floor wall start start-top goal goal-top player locked unlocked unlocked-top key inventory-key; do
  wait_for_line "$WORK_DIR/stderr" "images/$file.bmp: openBinaryFile: does not exist (No such file or directory)" ||
    fail "no line for images/$file.bmp; standard error: $(cat "$WORK_DIR/stderr")"
done
(($(wc -l <"$WORK_DIR/stderr") == 12)) || fail "expected twelve lines on standard error: $(cat "$WORK_DIR/stderr")"
# The wall below the start square: a black ring of radius 30 about (200, 180).
check_dark "the wall's ring, right" "$shot" 1 227 177 7 7
check_dark "the wall's ring, left" "$shot" 1 167 177 7 7
check_no_dark "inside the wall's ring" "$shot" 185 165 31 31
# The figure on the start square: its ring and, inside the white disc, the
# turned ":)" (the start square's "S" lies under the disc).
check_dark "the figure's ring" "$shot" 1 227 117 7 7
check_dark "the figure's left eye" "$shot" 1 179 105 9 10
check_dark "the figure's right eye" "$shot" 1 200 105 9 10
check_dark "the figure's smile" "$shot" 10 175 118 50 14
check_no_dark "the middle of the face, where the start square's S would show" "$shot" 194 113 12 8
check "the floor: nothing drawn" "$shot" 320 240 255 255 255
check_dark "the goal square's letter" "$shot" 10 422 342 37 37
check_dark "the level label" "$shot" 20 5 20 60 25
close

keep_file "$WORK_DIR/play-screen.png" "$shots/play-screen.png"
keep_file "$WORK_DIR/play-screen-fallbacks.png" "$shots/play-screen-fallbacks.png"
((failures == 0)) || fail "$failures picture checks failed; screenshots in $shots"
echo "play screen: figure, walls, floor and squares where the layout puts them, with images and fallbacks"
