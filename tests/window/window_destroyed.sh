# The real game's window destroyed by another X client (xdotool windowclose):
# the game ends at once, as a close through the window manager ends it, with
# exit status 0 and nothing on standard error. The window goes while the
# title fades out, when the game draws a frame at every step, so that drawing
# into the window after it is gone is part of the test.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

start_xvfb
start_game || fail "the game did not start"
id=$GAME_ID

focus_window "$id" || fail "no focus"
screenshot "$id" "$WORK_DIR/title.png" || fail "no screenshot"
send_keys x || fail "xdotool key x failed"
wait_for_change "$id" "$WORK_DIR/title.png" || fail "the title did not start to leave"
xdotool windowclose "$id" || fail "xdotool windowclose failed"
wait_for_exit "$PROGRAM_PID" || fail "the game runs on without its window"
((EXIT_STATUS == 0)) || fail "the game ended with status $EXIT_STATUS"
[[ ! -s "$WORK_DIR/stderr" ]] || fail "the game wrote to standard error: $(cat "$WORK_DIR/stderr")"
echo "window destroyed: the game ended with status 0, silently"
