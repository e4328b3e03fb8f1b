# The real game in a real window, with keys as a player presses them: a
# letter typed with Shift let go first, or let go while Shift is held, takes
# at most the one step its press gave, and the figure stands still after it;
# a key held when a second client's window takes the keyboard focus stops
# counting as held, whether it is let go in the other window or back in the
# game's, so the keys walk the figure as before afterwards.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

start_xvfb
start_game || fail "the game did not start"
id=$GAME_ID
start_focus_thief || fail "the second client's window did not appear"
focus_window "$id" || fail "no focus"

# Waits until the figure's face shows on world cell (X, Y) and the game has
# come to rest, and checks that the figure rests there. WHAT names the case.
expect_figure_at() {
  local x=$1 y=$2 what=$3
  # shellcheck disable=SC2046
  wait_for_pixel "$id" $(cell_pixel "$x" "$y" 3 3) 244 204 164 || fail "$what: the figure did not reach V $x $y"
  wait_for_still "$id" "$WORK_DIR/still.png" || fail "$what: the game did not come to rest"
  # shellcheck disable=SC2046
  expect_pixel "$WORK_DIR/still.png" $(cell_pixel "$x" "$y" 3 3) 244 204 164 ||
    fail "$what: the figure did not stay on V $x $y"
}

# The room's floor spans V 5 3 to V 7 7; the figure starts on V 4 7.
send_keys d || fail "xdotool key d failed"
expect_figure_at 5 7 "d, which dismisses the title"

xdotool keydown shift keydown w keyup shift keyup w || fail "xdotool failed"
send_keys d || fail "xdotool key d failed"
expect_figure_at 6 7 "W typed with Shift let go first, then d"

xdotool keydown s keydown shift keyup s keyup shift || fail "xdotool failed"
expect_figure_at 6 6 "s let go while Shift is held"

# Held, the key walks the figure down to the room's bottom wall.
xdotool keydown s || fail "xdotool failed"
expect_figure_at 6 3 "s held"
focus_window "$THIEF_ID" || fail "the second window did not take the focus"
xdotool keyup s || fail "xdotool failed"
focus_window "$id" || fail "no focus"
send_keys w || fail "xdotool key w failed"
expect_figure_at 6 4 "w after s was let go in another window"

xdotool keydown s || fail "xdotool failed"
expect_figure_at 6 3 "s held again"
focus_window "$THIEF_ID" || fail "the second window did not take the focus"
focus_window "$id" || fail "no focus"
xdotool keyup s || fail "xdotool failed"
send_keys a || fail "xdotool key a failed"
expect_figure_at 5 3 "a after s was let go back in the game's window"

send_keys Escape || fail "xdotool key Escape failed"
wait_for_exit "$PROGRAM_PID" || fail "Escape did not end the game"
((EXIT_STATUS == 0)) || fail "Escape ended the game with status $EXIT_STATUS"
[[ ! -s "$WORK_DIR/stderr" ]] || fail "the game wrote to standard error: $(cat "$WORK_DIR/stderr")"
echo "game keys: Shift and focus changes leave the figure where the keys put it"
