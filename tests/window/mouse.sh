# The real game in a real window under mouse input: pointer moves in and out
# of the window, clicks, and drags with a button held, sent through XTEST. A
# click dismisses the title screen; the game takes every event in its stride
# and ends on Escape with status 0 and nothing on standard error. Run by the
# sanitized test too, where LeakSanitizer's report at exit (on standard
# error) fails it if the game kept anything of those events.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

start_xvfb
# Under LeakSanitizer the libraries that carry the events (Xlib, xcb and
# freeglut) lose their suppressions here, so that event data kept by any of
# them, or by the X input-extension library under Xlib, shows.
if [[ "${LSAN_OPTIONS:-}" == *suppressions=* ]]; then
  suppressions=${LSAN_OPTIONS#*suppressions=}
  suppressions=${suppressions%%:*}
  grep -v -e '^leak:libX11' -e '^leak:libxcb' -e '^leak:libglut' "$suppressions" >"$WORK_DIR/lsan.supp"
  export LSAN_OPTIONS=${LSAN_OPTIONS/"suppressions=$suppressions"/"suppressions=$WORK_DIR/lsan.supp"}
fi
start_game || fail "the game did not start"
id=$GAME_ID
focus_window "$id" || fail "no focus"

# The window's inside lies at (800, 50), 640 x 480 pixels.
click_in_window "$id" 320 400 1 || fail "xdotool click failed"
# Once the title's veil has gone, the figure's face shows on the start square.
# shellcheck disable=SC2046
wait_for_pixel "$id" $(cell_pixel 4 7 3 3) 244 204 164 || fail "a click did not dismiss the title"

for round in 1 2 3 4 5 6 7 8; do
  moves=()
  for ((i = 0; i < 60; i++)); do
    if ((i % 6 == 5)); then
      moves+=(mousemove 700 $((100 + i)))
    else
      moves+=(mousemove $((810 + (i * 37 + round * 11) % 620)) $((60 + (i * 13 + round * 7) % 460)))
    fi
  done
  xdotool "${moves[@]}" || fail "xdotool mousemove failed"
  xdotool mousemove 1000 300 click --repeat 40 --delay 1 1 || fail "xdotool click failed"
  xdotool mousedown 3 mousemove 1100 350 mousemove 1200 400 mousemove 700 400 mouseup 3 || fail "xdotool drag failed"
done

# Handled once the step of a key typed after them shows.
send_keys d || fail "xdotool key d failed"
# shellcheck disable=SC2046
wait_for_pixel "$id" $(cell_pixel 5 7 3 3) 244 204 164 || fail "the figure did not step after the mouse events"
send_keys Escape || fail "xdotool key Escape failed"
wait_for_exit "$PROGRAM_PID" || fail "Escape did not end the game"
((EXIT_STATUS == 0)) || fail "the game ended with status $EXIT_STATUS: $(cat "$WORK_DIR/stderr")"
[[ ! -s "$WORK_DIR/stderr" ]] || fail "the game wrote to standard error: $(cat "$WORK_DIR/stderr")"
echo "mouse: moves, clicks and drags handled, and nothing kept of them"
