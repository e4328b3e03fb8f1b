#!/usr/bin/env bash
# Runs the game while a driver in the background dismisses the title and then
# walks the figure back and forth between V 5 7 and V 7 7 with tapped arrow
# keys, one tap per 0.32 s (a walk takes 0.25 s, so the figure is on the move
# most of the time and never reaches the start square, which would bring the
# title back). The driver writes the game's peak resident memory and its
# present anonymous and file-backed resident memory (the VmHWM, RssAnon and
# RssFile lines of /proc) into PEAK_FILE as it goes. Run it under an X server, in the
# directory the game should read images/ from:
#   walking-game.sh GAME PEAK_FILE
# The game replaces this shell (exec), so the caller's process id is the
# game's.
set -euo pipefail
game=$1
peak_file=$2

(
  set +e
  game_pid=$$
  id=""
  until [[ -n "$id" ]]; do
    kill -0 "$game_pid" 2>/dev/null || exit 0
    sleep 0.1
    id=$(xdotool search --onlyvisible --name '^Harrowmere$' 2>/dev/null | head -n 1)
  done
  until [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$id" ]]; do
    kill -0 "$game_pid" 2>/dev/null || exit 0
    xdotool windowfocus "$id" 2>/dev/null
    sleep 0.1
  done
  xdotool key x && sleep 0.32 && xdotool key Right && sleep 0.32 || exit 0
  while kill -0 "$game_pid" 2>/dev/null; do
    for key in Right Right Left Left; do
      xdotool key "$key" 2>/dev/null || exit 0
      sleep 0.32
    done
    grep -E '^(VmHWM|RssAnon|RssFile):' "/proc/$game_pid/status" >"$peak_file.new" 2>/dev/null &&
      mv "$peak_file.new" "$peak_file"
  done
) </dev/null >/dev/null 2>&1 &

exec "$game"
