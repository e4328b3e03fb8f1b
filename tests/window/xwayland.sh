# The game on XWayland, as a Wayland desktop runs X programs (weston, headless,
# with its window manager for X windows): the size table from outside, each
# size, at rest, showing exactly the pixels of the title drawn whole at that
# size. Keys sent through XTEST reach no window there, so what needs keys is
# left to the tests under Xvfb; the game ends as its window is destroyed,
# with status 0, having reported no X error.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

start_weston
start_game_window || fail "the game did not start"
id=$GAME_ID
expect_drawn_whole "$id" "as it opened" || fail "the first frame"
check_size_table "$id" || fail "the size table"
end_game_by_destroying "$id" || fail "the end"
echo "xwayland: every size shows the frame drawn whole"
