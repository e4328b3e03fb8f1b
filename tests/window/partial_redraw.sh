# Redrawing only what changed gives exactly the pixels of drawing everything:
# PartialRedraw draws real frame sequences of the game (a walk, the level card
# with its flash, the title leaving, the ending) both ways in real windows and
# compares every read-back pixel, also in windows given other sizes between
# frames, and checks that the walks were redrawn in small part only. Then a
# window that another one has covered gets its frame back when it is
# uncovered, although its picture has not changed.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

program="$(build_dir)/tests/window/PartialRedraw"
[[ -x "$program" ]] || fail "$program is not built"
start_xvfb

start_program "$WORK_DIR/out" "$WORK_DIR/err" "$program" "$HARROWMERE_SOURCE_DIR/images"
WINDOW_TIMEOUT=240 wait_for_exit "$PROGRAM_PID" || fail "PartialRedraw did not end"
cat "$WORK_DIR/out"
((EXIT_STATUS == 0)) || fail "PartialRedraw: status $EXIT_STATUS: $(cat "$WORK_DIR/err")"

# ---- covered and uncovered ----
# The layers demo opens right over the play screen (both at (800, 50)), shows
# its own picture and ends; the play screen must look as it did before.
pushd "$HARROWMERE_SOURCE_DIR" >/dev/null || fail "no source directory"
start_program "$WORK_DIR/play.out" "$WORK_DIR/play.err" "$(build_dir)/tests/window/PlayScreenShot"
play_pid=$PROGRAM_PID
popd >/dev/null || fail "cannot return"
play=$(wait_for_window '^Harrowmere play screen$') || fail "no play screen: $(cat "$WORK_DIR/play.err")"
# The middle of the room is floor.
wait_for_pixel "$play" 320 240 214 192 152 || fail "the play screen's first frame did not appear"
screenshot "$play" "$WORK_DIR/before.png" || fail "no screenshot"
start_program "$WORK_DIR/demo.out" "$WORK_DIR/demo.err" "$(build_dir)/tests/window/LayersDemo"
demo=$(wait_for_window '^Harrowmere layers$') || fail "no layers demo: $(cat "$WORK_DIR/demo.err")"
# Its red rectangle lies over the play screen's wall.
wait_for_pixel "$demo" 120 120 255 0 0 || fail "the layers demo's first frame did not appear"
focus_window "$demo" || fail "no focus"
send_keys Escape || fail "xdotool key Escape failed"
wait_for_exit "$PROGRAM_PID" || fail "the layers demo did not end"
started=$(_wl_now)
until screenshot "$play" "$WORK_DIR/after.png" 2>/dev/null &&
  [[ $(compare -metric AE "$WORK_DIR/before.png" "$WORK_DIR/after.png" null: 2>&1) == 0 ]]; do
  _wl_in_time "$started" || fail "the uncovered play screen differs from before in $(compare -metric AE     "$WORK_DIR/before.png" "$WORK_DIR/after.png" null: 2>&1) pixels"
  sleep 0.1
done
kill "$play_pid"
echo "partial redraw: every pixel as drawing everything gives it, and an uncovered window painted again"
