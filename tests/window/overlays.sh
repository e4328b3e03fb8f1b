# The overlays in a real window: the title screen (live, then dismissed by a
# key press), the level card at rest over the full flash, the credits
# mid-scroll and "The End". Each is drawn over a black stand-in for the play
# screen, so the white veil at alpha 0.9 shows as grey 230 and the ending's
# opaque white as 255; every screenshot is checked for dark text where the
# text goes and the veil everywhere else.
#
# OVERLAY_SHOTS_DIR=DIR keeps the four screenshots there (title.png,
# level-card.png, credits.png, the-end.png); the README's pictures in docs/
# are made that way.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

program="$(build_dir)/tests/window/OverlayShots"
[[ -x "$program" ]] || fail "$program is not built"
start_xvfb

# Prints "MIN MAX", the darkest and lightest grey level (0..255) in the
# W x H region at (X, Y) of an image, (0, 0) being its top-left pixel.
region_range() {
  local file=$1 x=$2 y=$3 w=$4 h=$5
  convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -colorspace Gray \
    -format "%[fx:int(255*minima+0.5)] %[fx:int(255*maxima+0.5)]" info:
}

# check FILE KIND WHAT X Y W H: in the W x H region at (X, Y), "text" finds
# a dark pixel (text is black), "veil" finds nothing but the veil at 0.9 over
# the black backdrop, "white" nothing but opaque white.
check() {
  local file=$1 kind=$2 what=$3 min max lo hi
  read -r min max <<<"$(region_range "$file" "${@:4}")"
  [[ -n "$min" ]] || fail "$what: cannot read region ${*:4} of $file"
  case $kind in
    text) [[ "$min" -le 60 ]] || fail "$what: no dark text pixel in region ${*:4} of $file (darkest $min)"; return 0 ;;
    veil) lo=222 hi=238 ;;
    white) lo=250 hi=255 ;;
  esac
  [[ "$min" -ge "$lo" && "$max" -le "$hi" ]] || fail "$what: region ${*:4} of $file runs from $min to $max, expected $lo..$hi"
}

# Starts the scene, waits for its first frame (the bottom-right corner shows
# the grey level G) and sets WINDOW to the window's id.
open_scene() {
  local scene=$1 g=$2
  start_program "$WORK_DIR/$scene.out" "$WORK_DIR/$scene.err" "$program" "$scene"
  WINDOW=$(wait_for_window '^Harrowmere overlays$') || fail "$scene: no window"
  read -r _ _ width height <<<"$(window_geometry "$WINDOW")"
  [[ "$width" == 640 && "$height" == 480 ]] || fail "$scene: window is ${width}x${height}, expected 640x480"
  wait_for_pixel "$WINDOW" 630 470 "$g" "$g" "$g" 8 || fail "$scene: first frame not shown"
}

# Escape ends the program with status 0.
close_scene() {
  local scene=$1
  focus_window "$WINDOW" || fail "$scene: no focus"
  send_keys Escape
  wait_for_exit "$PROGRAM_PID" || fail "$scene: did not end on Escape"
  [[ "$EXIT_STATUS" == 0 ]] || fail "$scene: exit status $EXIT_STATUS after Escape"
}

keep() {
  [[ -n "${OVERLAY_SHOTS_DIR:-}" ]] && cp "$1" "$OVERLAY_SHOTS_DIR/$2"
  return 0
}

# still_scene SCENE G CHECK...: a scene that does not change; each CHECK is
# "KIND WHAT X Y W H" for `check`.
still_scene() {
  local scene=$1 g=$2 c
  shift 2
  open_scene "$scene" "$g"
  local shot="$WORK_DIR/$scene.png"
  screenshot "$WINDOW" "$shot" || fail "$scene: no screenshot"
  for c in "$@"; do
    # shellcheck disable=SC2086  # each check is one line of words
    check "$shot" $c
  done
  keep "$shot" "$scene.png"
  close_scene "$scene"
}

# The title screen. The prompt blinks (hidden 0.3 s in every 1.3 s), so
# screenshots are taken until one shows it.
open_scene title 230
shot="$WORK_DIR/title.png"
for attempt in 1 2 3 4 5 6 7 8; do
  screenshot "$WINDOW" "$shot" || fail "title: no screenshot"
  read -r prompt_min _ <<<"$(region_range "$shot" 80 305 400 30)"
  [[ "$prompt_min" -le 60 ]] && break
  sleep 0.2
done
check "$shot" text heading 10 105 260 30
check "$shot" text subtitle 30 168 400 20
check "$shot" text prompt 80 305 400 30
check "$shot" veil above-the-heading 0 0 640 90
check "$shot" veil between-subtitle-and-prompt 0 205 640 90
check "$shot" veil below-the-prompt 0 360 640 120
check "$shot" veil right-of-the-heading 560 90 80 110
keep "$shot" title.png
# A key press dismisses the title: within 2 s the veil has faded away.
focus_window "$WINDOW" || fail "title: no focus"
send_keys x
wait_for_pixel "$WINDOW" 630 470 0 0 0 8 || fail "title: still shown after a key press"
screenshot "$WINDOW" "$WORK_DIR/dismissed.png" || fail "title: no screenshot"
read -r min max <<<"$(region_range "$WORK_DIR/dismissed.png" 0 0 640 480)"
[[ "$max" -le 8 ]] || fail "title: something is still drawn after the dismissal (lightest $max)"
close_scene title

# The card for level 1 at rest over the full flash.
still_scene level-card 230 \
  "text caption 195 85 200 50" \
  "text message 195 206 300 30" \
  "veil left-of-the-card 0 0 185 480" \
  "veil above-the-card 0 0 640 70" \
  "veil between-caption-and-message 185 150 455 45" \
  "veil below-the-card 0 265 640 215"

# The ending 15 s in: opaque white, the credits' baselines from row 120
# (entry 1) down to row 400 (entry 15), 20 rows apart.
still_scene credits 255 \
  "text Credits 110 102 80 18" \
  "text Tarrosa 110 302 80 18" \
  "text the-theme-line 110 382 150 18" \
  "white above-the-credits 0 0 640 95" \
  "white below-the-credits 0 410 640 70" \
  "white left-of-the-credits 0 0 105 480" \
  "white right-of-the-credits 500 0 140 480"

# The last frame: "The End" alone on white, from (-270, 0).
still_scene the-end 255 \
  "text The-End 55 125 480 110" \
  "white above 0 0 640 110" \
  "white below 0 250 640 230" \
  "white left 0 0 40 480"

echo "overlays: all four screenshots show what they must"
