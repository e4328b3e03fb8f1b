# The picture layer, game loop and play-loop adapter in a real window: the
# layers demo's window has the asked title, size and position; its picture
# lies where the coordinate rules put it; keys and a mouse button sent through
# XTEST reach its network as the right events; Escape ends it with status 0.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

start_xvfb
start_layers_demo || fail "no demo"
id=$DEMO_ID
events="$WORK_DIR/events"

title=$(window_title "$id")
[[ "$title" == "Harrowmere layers" ]] || fail "window title is \"$title\""
geometry=$(window_geometry "$id")
[[ "$geometry" == "800 50 640 480" ]] || fail "window geometry (x y width height) is $geometry, expected 800 50 640 480"

shot="$WORK_DIR/picture.png"
screenshot "$id" "$shot" || fail "no screenshot"

failures=0
check() {
  local what=$1
  shift
  expect_pixel "$shot" "$@" || { echo "  ($what)" >&2; failures=$((failures + 1)); }
}
# Window pixels from the top-left; picture (x, y) is window (320 + x, 240 - y).
check "background" 5 5 255 255 255
check "origin disc" 320 240 0 0 0
check "disc radius 10" 320 253 255 255 255
check "red rectangle centre" 120 120 255 0 0
check "red rectangle, inside its right edge" 168 120 255 0 0
check "red rectangle, outside its right edge" 172 120 255 255 255
check "red rectangle, inside its top edge" 120 82 255 0 0
check "red rectangle, outside its top edge" 120 78 255 255 255
check "bitmap top-left (magenta)" 500 100 255 0 255
check "bitmap top-right (cyan)" 540 100 0 255 255
check "bitmap bottom-left (yellow)" 500 140 255 255 0
check "bitmap bottom-right (black at half alpha on white)" 540 140 127 127 127 2
check "bitmap pixel edge" 519 100 255 0 255
check "bitmap right edge" 562 100 255 255 255
check "bar centre" 520 360 0 0 255
# The bar's long axis runs from up-left to down-right when it turns clockwise.
check "bar, 55 along its axis down-right" 559 399 0 0 255
check "bar, 55 along its axis up-left" 481 321 0 0 255
check "bar, 70 along its axis (beyond its scaled end)" 569 409 255 255 255
check "bar, where an anticlockwise turn would put it" 548 332 255 255 255
# The text: green strokes from the baseline (row 420) up to its cap height
# (about 60 rows at half size), starting at column 20.
green_in_text=$(count_pixels "$shot" 20 360 200 60 0 153 0 40)
green_above=$(count_pixels "$shot" 0 0 640 350 0 153 0 40)
green_left=$(count_pixels "$shot" 0 350 18 100 0 153 0 40)
if ((green_in_text < 100 || green_above > 0 || green_left > 0)); then
  echo "green text pixels: $green_in_text in its box, $green_above above it, $green_left left of it" >&2
  failures=$((failures + 1))
fi
((failures == 0)) || fail "$failures picture checks failed; screenshot $shot"

focus_window "$id" || fail "no focus"
send_keys Right d space || fail "xdotool key failed"
# Window (100, 100) is picture (-220, 140).
click_in_window "$id" 100 100 1 || fail "xdotool click failed"
for line in "key special Right down" "key special Right up" "key char d down" "key char d up" \
            "key special Space down" "key special Space up" "motion -220 140" \
            "key mouse Left down" "key mouse Left up"; do
  wait_for_line "$events" "$line" || fail "the network did not receive \"$line\"; it received: $(cat "$events")"
done
order=$(grep '^key' "$events" | tr '\n' ',')
expected="key special Right down,key special Right up,key char d down,key char d up,key special Space down,key special Space up,key mouse Left down,key mouse Left up,"
[[ "$order" == "$expected" ]] || fail "key events in the wrong order or doubled: $order"

send_keys Escape || fail "xdotool key Escape failed"
wait_for_exit "$PROGRAM_PID" || fail "Escape did not end the demo"
((EXIT_STATUS == 0)) || fail "the demo exited with status $EXIT_STATUS after Escape"
! grep -q 'Escape' "$events" || fail "the Escape press reached the network"
[[ ! -s "$WORK_DIR/stderr" ]] || fail "the demo wrote to standard error: $(cat "$WORK_DIR/stderr")"
echo "layers demo: window, picture, events and Escape as expected"
