# The real game loses its X server: the test ends the game's Xvfb under it,
# once while the figure walks (the game draws a frame at every step) and once
# while the picture stands still (the game sleeps, waiting for the next
# step). Each time the game ends with status 1 and exactly one line on
# standard error, "my-harrowmere: lost the connection to the X display
# "NAME"", NAME being the display it was started on and my-harrowmere the
# name of the link it was started by; nothing of Xlib's or Mesa's own, and
# nothing on standard output.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

# lose_display_while walking|still: runs in a subshell of its own, which
# stops its X server and the game on exit.
lose_display_while() {
  local moment=$1 name
  start_xvfb
  name=$DISPLAY
  make_play_folder || fail "cannot copy the images"
  ln -s "$(build_dir)/harrowmere" "$WORK_DIR/play/my-harrowmere" || fail "cannot link the game"
  start_game_in "$WORK_DIR/play" ./my-harrowmere || fail "$moment: the game did not start"
  focus_window "$GAME_ID" || fail "$moment: no focus"
  send_keys x || fail "$moment: xdotool key x failed"
  # The title's veil gone, the play screen stands still.
  wait_for_still "$GAME_ID" "$WORK_DIR/still.png" || fail "$moment: the title did not leave"
  if [[ $moment == walking ]]; then
    # Held, the key walks the figure tile after tile to the room's far wall;
    # the display goes as soon as the first step shows.
    xdotool keydown Right || fail "$moment: xdotool keydown failed"
    wait_for_change "$GAME_ID" "$WORK_DIR/still.png" || fail "$moment: the figure did not walk"
  fi
  kill "$XVFB_PID" || fail "$moment: cannot stop Xvfb"
  wait "$XVFB_PID"
  XVFB_PID=""
  wait_for_exit "$PROGRAM_PID" || fail "$moment: the game runs on without its display"
  local lines expected="my-harrowmere: lost the connection to the X display \"$name\""
  mapfile -t lines <"$WORK_DIR/stderr"
  ((EXIT_STATUS == 1)) || fail "$moment: exit status $EXIT_STATUS, not 1; standard error: $(cat "$WORK_DIR/stderr")"
  ((${#lines[@]} == 1)) || fail "$moment: standard error has ${#lines[@]} lines: $(cat "$WORK_DIR/stderr")"
  [[ "${lines[0]}" == "$expected" ]] || fail "$moment: standard error reads \"${lines[0]}\", not \"$expected\""
  [[ ! -s "$WORK_DIR/stdout" ]] || fail "$moment: the game wrote to standard output: $(cat "$WORK_DIR/stdout")"
}

for moment in walking still; do
  (lose_display_while "$moment") || exit 1
done
echo "lost display: one line in the game's own form, status 1"
