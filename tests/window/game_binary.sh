# The real game binary in a real window. Started in a folder without images
# it reports the twelve missing files in order and opens its 640 x 480 window
# "Harrowmere" at (800, 50) all the same. With the shipped images, key presses
# sent through XTEST dismiss the title and walk the figure, and Escape ends the
# game with status 0. A malformed wall.bmp ends it with status 1 before any
# window, after the floor's line and one "harrowmere: ..." line, without
# opening a file after wall.bmp. The last screenshot is kept in the build
# directory as tests/window/game.png.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

game="$(build_dir)/harrowmere"
[[ -x "$game" ]] || fail "$game is not built"
shots="$(build_dir)/tests/window"
mkdir -p "$shots"

files=(floor.bmp wall.bmp start.bmp start-top.bmp goal.bmp goal-top.bmp player.bmp locked.bmp unlocked.bmp
  unlocked-top.bmp key.bmp inventory-key.bmp)

start_xvfb

# How many pixels of the box X Y W H differ between the two screenshots.
differing_pixels() {
  local a=$1 b=$2 x=$3 y=$4 w=$5 h=$6
  convert "$a" -crop "${w}x${h}+${x}+${y}" +repage "$WORK_DIR/box-a.png" &&
    convert "$b" -crop "${w}x${h}+${x}+${y}" +repage "$WORK_DIR/box-b.png" &&
    compare -metric AE "$WORK_DIR/box-a.png" "$WORK_DIR/box-b.png" null: 2>&1
}

# The window box (x y w h) of world cell ($1, $2): its centre is picture point
# (60 x - 360, 60 y - 300), window point (320 + px, 240 - py).
cell_box() { echo "$((320 + 60 * $1 - 360 - 30)) $((240 - (60 * $2 - 300) - 30)) 60 60"; }

# ---- no images: twelve lines, and the window all the same ----
mkdir "$WORK_DIR/bare"
pushd "$WORK_DIR/bare" >/dev/null || fail "no directory"
start_program "$WORK_DIR/bare.out" "$WORK_DIR/bare.err" "$game"
popd >/dev/null || fail "cannot return"
id=$(wait_for_window '^Harrowmere$') || fail "no window: $(cat "$WORK_DIR/bare.err")"
[[ "$(window_title "$id")" == Harrowmere ]] || fail "the window is titled \"$(window_title "$id")\""
read -r x y w h <<<"$(window_geometry "$id")"
[[ "$w $h" == "640 480" ]] || fail "the window is $w x $h, not 640 x 480"
[[ "$x $y" == "800 50" ]] || fail "the window stands at ($x, $y), not (800, 50)"
: >"$WORK_DIR/bare.expected"
for f in "${files[@]}"; do
  echo "images/$f: openBinaryFile: does not exist (No such file or directory)" >>"$WORK_DIR/bare.expected"
done
diff "$WORK_DIR/bare.expected" "$WORK_DIR/bare.err" >&2 || fail "standard error is not the twelve lines"
[[ ! -s "$WORK_DIR/bare.out" ]] || fail "the game wrote to standard output: $(cat "$WORK_DIR/bare.out")"
focus_window "$id" || fail "no focus"
send_keys Escape || fail "xdotool key Escape failed"
wait_for_exit "$PROGRAM_PID" || fail "Escape did not end the game"
((EXIT_STATUS == 0)) || fail "Escape ended the game with status $EXIT_STATUS"

# ---- the shipped images: the title, a step that dismisses it, a step ----
start_game || fail "the game did not start"
id=$GAME_ID
screenshot "$id" "$WORK_DIR/title.png" || fail "no screenshot"
[[ ! -s "$WORK_DIR/stderr" ]] || fail "the images did not load: $(cat "$WORK_DIR/stderr")"

focus_window "$id" || fail "no focus"
send_keys d || fail "xdotool key d failed"
# The title's veil leaves the room's bottom wall in its own colour.
# shellcheck disable=SC2046
wait_for_pixel "$id" $(cell_pixel 6 2 1 0) 152 155 178 || fail "the title did not leave"
wait_for_still "$id" "$WORK_DIR/first.png" || fail "the game did not come to rest"
# shellcheck disable=SC2046
(($(differing_pixels "$WORK_DIR/title.png" "$WORK_DIR/first.png" $(cell_box 6 5)) > 0)) ||
  fail "the title did not leave"

send_keys Right || fail "xdotool key Right failed"
# The figure's face on V 6 7.
# shellcheck disable=SC2046
wait_for_pixel "$id" $(cell_pixel 6 7 3 3) 244 204 164 || fail "the figure did not reach V 6 7"
wait_for_still "$id" "$WORK_DIR/second.png" || fail "the game did not come to rest"
keep_file "$WORK_DIR/second.png" "$shots/game.png"
# The figure stood on V 5 7 and now stands on V 6 7; the start square and the
# rest of the room look as they did.
# shellcheck disable=SC2046
{
  (($(differing_pixels "$WORK_DIR/first.png" "$WORK_DIR/second.png" $(cell_box 5 7)) > 0)) ||
    fail "nothing changed on V 5 7"
  (($(differing_pixels "$WORK_DIR/first.png" "$WORK_DIR/second.png" $(cell_box 6 7)) > 0)) ||
    fail "nothing changed on V 6 7"
  (($(differing_pixels "$WORK_DIR/first.png" "$WORK_DIR/second.png" $(cell_box 4 7)) == 0)) ||
    fail "the start square changed"
  (($(differing_pixels "$WORK_DIR/first.png" "$WORK_DIR/second.png" $(cell_box 6 4)) == 0)) ||
    fail "the middle of the room changed"
}

send_keys Escape || fail "xdotool key Escape failed"
wait_for_exit "$PROGRAM_PID" || fail "Escape did not end the game"
((EXIT_STATUS == 0)) || fail "Escape ended the game with status $EXIT_STATUS"

# ---- a malformed wall.bmp: status 1, no window, nothing read after it ----
# Every file after wall.bmp is a FIFO without a writer: a game that touched
# one would block on it or report it on standard error, so a prompt exit with
# exactly two lines shows that none was opened.
mkdir -p "$WORK_DIR/broken/images"
echo "this is not a bitmap" >"$WORK_DIR/broken/images/wall.bmp"
for f in "${files[@]:2}"; do mkfifo "$WORK_DIR/broken/images/$f" || fail "mkfifo failed"; done
pushd "$WORK_DIR/broken" >/dev/null || fail "no directory"
start_program "$WORK_DIR/broken.out" "$WORK_DIR/broken.err" "$game"
popd >/dev/null || fail "cannot return"
broken_pid=$PROGRAM_PID
started=$(_wl_now)
while kill -0 "$broken_pid" 2>/dev/null && [[ "$(ps -o stat= -p "$broken_pid" 2>/dev/null)" != Z* ]]; do
  [[ -z "$(xdotool search --name '^Harrowmere$' 2>/dev/null)" ]] || fail "a window opened"
  _wl_in_time "$started" || fail "the game did not end: it opened a file after wall.bmp, or hangs"
  sleep 0.05
done
wait_for_exit "$broken_pid" || fail "the game did not end"
((EXIT_STATUS == 1)) || fail "the game ended with status $EXIT_STATUS, not 1"
mapfile -t lines <"$WORK_DIR/broken.err"
((${#lines[@]} == 2)) || fail "standard error has ${#lines[@]} lines: $(cat "$WORK_DIR/broken.err")"
[[ "${lines[0]}" == "images/floor.bmp: openBinaryFile: does not exist (No such file or directory)" ]] ||
  fail "the first line is \"${lines[0]}\""
[[ "${lines[1]}" == "harrowmere: images/wall.bmp: "* ]] || fail "the second line is \"${lines[1]}\""
exit 0
