# The game under i3, a tiling window manager, which gives every new window
# the size of its tile at once: the title, then dismissed, a walk to the
# first level change, fullscreen on and off, another workspace shown and this
# one again. After each, at rest, the window shows exactly the pixels of the
# same frame drawn whole at its size. The game reports no X error, and Escape
# ends it with status 0.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

start_xvfb
start_i3 || fail "i3 did not start"
start_game_window || fail "the game did not start"
id=$GAME_ID
# i3 may give the window its tile only after it has mapped it.
wait_for_new_geometry "$id" "800 50 640 480" >/dev/null || { expect_game_running tiled; fail "i3 did not tile it"; }
expect_drawn_whole "$id" tiled || fail "tiled"

# The figure starts on V 4 7 beside the room's top left corner; the first key
# dismisses the title and steps in, then along the top row, down the right
# column and onto the goal square, V 8 3.
for key in d d d s s s s d; do
  key_and_check "$id" "$key" || fail "$key"
done

change_and_check "$id" fullscreen i3_command "[id=\"$id\"] fullscreen toggle" || fail "fullscreen"
change_and_check "$id" "fullscreen off" i3_command "[id=\"$id\"] fullscreen toggle" || fail "fullscreen off"

i3_command workspace 2 || fail "i3-msg workspace 2 failed"
wait_for_map_state "$id" IsUnviewable || fail "i3 did not hide the window"
i3_command workspace 1 || fail "i3-msg workspace 1 failed"
wait_for_map_state "$id" IsViewable || fail "i3 did not show the window again"
expect_drawn_whole "$id" "another workspace shown, then this one" || fail "another workspace"

end_game_with_escape "$id" || fail "the end"
echo "i3: every change shows the frame drawn whole"
