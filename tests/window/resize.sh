# The game's window given sizes from outside, with no window manager between
# (xdotool windowsize): one pixel wider or taller than it opened, larger,
# smaller, 1 x 1, larger than the screen, ten sizes at once without waiting.
# After each, at rest, the window shows exactly the pixels of the same frame
# drawn whole at that size, over its part on the screen; then a step walked,
# and the same again. The game reports no X error, and Escape ends it with
# status 0.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

start_xvfb
start_game_window || fail "the game did not start"
id=$GAME_ID
expect_drawn_whole "$id" "as it opened" || fail "the first frame"

# The first key dismisses the title and walks onto V 5 7; then back and forth
# between V 6 7 and V 5 7, never onto the start square (which brings back
# the title).
steps=0
step_after_size() {
  local keys=(Right a)
  local key=d
  ((steps > 0)) && key=${keys[$(((steps - 1) % 2))]}
  steps=$((steps + 1))
  key_and_check "$id" "$key"
}
check_size_table "$id" step_after_size || fail "the size table"

end_game_with_escape "$id" || fail "the end"
echo "resize: every size shows the frame drawn whole"
