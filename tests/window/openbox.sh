# The game under openbox, which stacks windows and lets the user maximise,
# minimise and move them: maximised, a step walked, restored, a step walked,
# fullscreen and back, minimised and restored, moved partly off the screen
# and back. After each, at rest, the window shows exactly the pixels of the
# same frame drawn whole at its size, over its part on the screen. The game
# reports no X error, and Escape ends it with status 0.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

start_xvfb
start_openbox || fail "openbox did not start"
start_game_window || fail "the game did not start"
id=$GAME_ID
expect_drawn_whole "$id" "as it opened" || fail "the first frame"

change_and_check "$id" maximised wmctrl -i -r "$id" -b add,maximized_vert,maximized_horz || fail "maximised"
# Dismisses the title and walks onto V 5 7.
key_and_check "$id" d || fail "d"
change_and_check "$id" restored wmctrl -i -r "$id" -b remove,maximized_vert,maximized_horz || fail "restored"
key_and_check "$id" Right || fail "Right"
change_and_check "$id" fullscreen wmctrl -i -r "$id" -b add,fullscreen || fail "fullscreen"
change_and_check "$id" "back from fullscreen" wmctrl -i -r "$id" -b remove,fullscreen || fail "back from fullscreen"

xdotool windowminimize "$id" || fail "xdotool windowminimize failed"
wait_for_map_state "$id" IsUnMapped || fail "openbox did not minimise the window"
wmctrl -i -a "$id" || fail "wmctrl -a failed"
wait_for_map_state "$id" IsViewable || fail "openbox did not restore the window"
expect_drawn_whole "$id" "minimised and restored" || fail "minimised and restored"
key_and_check "$id" a || fail "a"

change_and_check "$id" "moved partly off the screen" xdotool windowmove "$id" 1300 1000 || fail "moved off"
change_and_check "$id" "moved back" xdotool windowmove "$id" 800 50 || fail "moved back"
key_and_check "$id" Right || fail "Right"

end_game_with_escape "$id" || fail "the end"
echo "openbox: every change shows the frame drawn whole"
