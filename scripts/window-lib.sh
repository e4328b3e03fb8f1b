# Helpers for real-window tests and measurements; source it from bash:
#   source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"
# Every wait polls with a timeout (default 60 s, or WINDOW_TIMEOUT seconds) so
# that a slow, loaded machine only makes a test slower, never wrong. Every
# helper that fails prints why on standard error and returns 1; `fail` ends
# the test. On exit the programs started here and the X server are stopped
# and the work directory is removed (kept, and named, when the test failed or
# WINDOW_KEEP=1).
#
#   start_xvfb                  start an X server on a free display (1600x1200,
#                               24-bit) and export DISPLAY; sets WORK_DIR, a
#                               fresh directory for the test's files
#   build_dir                   prints the build directory (HARROWMERE_BUILD_DIR,
#                               else the repository's build/)
#   start_program OUT ERR CMD...
#                               start CMD in the background, its standard output
#                               and error going to the files OUT and ERR; sets
#                               PROGRAM_PID. With WINDOW_PRELOAD set, CMD runs
#                               with that library preloaded (ahead of any
#                               LD_PRELOAD already set)
#   wait_for_window REGEX       prints the id of the first visible window whose
#                               title matches REGEX (an extended regex; anchor it
#                               with ^...$ for an exact title), once it is mapped
#   window_title ID             prints the window's title
#   window_geometry ID          prints "X Y WIDTH HEIGHT": the window's inside
#                               (without border) in screen pixels
#   screenshot ID FILE          writes the window's contents to FILE (PNG)
#   pixel_colour FILE X Y       prints "R G B" (0..255) of the pixel at column X,
#                               row Y (from the top-left) of an image file
#   expect_pixel FILE X Y R G B [TOLERANCE]
#                               checks the pixel against R G B, each within
#                               TOLERANCE (default 8)
#   count_pixels FILE X Y WIDTH HEIGHT R G B [TOLERANCE]
#                               prints how many pixels of the rectangle with
#                               top-left corner (X, Y) match R G B (for thin
#                               strokes such as text, whose exact pixels are the
#                               rasteriser's choice)
#   wait_for_pixel ID X Y R G B [TOLERANCE]
#                               takes screenshots of window ID (into
#                               $WORK_DIR/wait.png) until its pixel (X, Y)
#                               matches. A window that has not drawn yet is
#                               black all over: to wait for a frame, pick a
#                               pixel that the frame shows in another colour
#   wait_for_change ID FILE     takes screenshots of window ID (into
#                               $WORK_DIR/wait.png) until one differs from the
#                               image FILE, e.g. until a key press shows
#   focus_window ID             gives the window the keyboard focus and waits
#                               until it has it
#   send_keys KEY...            types the keys (xdotool key names, e.g. Right d
#                               space Escape) through XTEST, to the focused window
#   click_in_window ID X Y [BUTTON]
#                               moves the pointer to (X, Y) inside the window and
#                               clicks BUTTON (default 1, the left button)
#   wait_for_line FILE LINE     waits until FILE has a line that is exactly LINE
#   wait_for_exit PID           waits for a program started by start_program to
#                               end and sets EXIT_STATUS to its exit status (call
#                               it directly, not inside $(...))
#   keep_file FILE DEST         copies FILE to DEST in one step (through a
#                               temporary file and a rename), so that tests
#                               running side by side that keep the same file
#                               never read or leave half of one
#   fail MESSAGE                prints "FAIL: MESSAGE" and ends the test with 1

WINDOW_TIMEOUT=${WINDOW_TIMEOUT:-60}
WORK_DIR=""
XVFB_PID=""
STARTED_PIDS=()

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

build_dir() {
  if [[ -n "${HARROWMERE_BUILD_DIR:-}" ]]; then
    echo "$HARROWMERE_BUILD_DIR"
  else
    echo "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build"
  fi
}

# Seconds since the epoch with fractions, for timeouts.
_wl_now() { date +%s.%N; }

# True while fewer than WINDOW_TIMEOUT seconds have passed since START.
_wl_in_time() {
  awk -v start="$1" -v now="$(_wl_now)" -v limit="$WINDOW_TIMEOUT" 'BEGIN { exit !(now - start < limit) }'
}

_wl_cleanup() {
  local status=$?
  local pid
  for pid in "${STARTED_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${STARTED_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [[ -n "$XVFB_PID" ]]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  if [[ -n "$WORK_DIR" ]]; then
    if [[ $status -ne 0 || "${WINDOW_KEEP:-0}" == 1 ]]; then
      echo "window test files kept in $WORK_DIR" >&2
    else
      rm -rf "$WORK_DIR"
    fi
  fi
  exit "$status"
}

start_xvfb() {
  WORK_DIR=$(mktemp -d "${TMPDIR:-/tmp}/window-test.XXXXXX") || fail "cannot make a work directory"
  trap _wl_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  # -noreset: by default an X server resets itself whenever its last client
  # leaves, and refuses connections while it does, so a program started just
  # after the previous one ended (or after the last xdotool) could fail to
  # open the display, more often the busier the machine.
  Xvfb -noreset -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$WORK_DIR/display" 2>"$WORK_DIR/xvfb.log" &
  XVFB_PID=$!
  local start
  start=$(_wl_now)
  # Xvfb writes the display number, then a newline, once it accepts clients.
  until [[ $(wc -l <"$WORK_DIR/display") -ge 1 ]]; do
    kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start: $(cat "$WORK_DIR/xvfb.log")"
    _wl_in_time "$start" || fail "Xvfb gave no display within ${WINDOW_TIMEOUT} s"
    sleep 0.05
  done
  export DISPLAY=":$(head -n 1 "$WORK_DIR/display")"
}

start_program() {
  local out=$1 err=$2
  shift 2
  if [[ -n "${WINDOW_PRELOAD:-}" ]]; then
    LD_PRELOAD="$WINDOW_PRELOAD${LD_PRELOAD:+:$LD_PRELOAD}" "$@" >"$out" 2>"$err" &
  else
    "$@" >"$out" 2>"$err" &
  fi
  PROGRAM_PID=$!
  STARTED_PIDS+=("$PROGRAM_PID")
}

wait_for_window() {
  local pattern=$1 start id
  start=$(_wl_now)
  while :; do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)
    if [[ -n "$id" ]] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
    _wl_in_time "$start" || { echo "no window titled /$pattern/ within ${WINDOW_TIMEOUT} s" >&2; return 1; }
    sleep 0.1
  done
}

window_title() { xdotool getwindowname "$1"; }

window_geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ { x = $NF }
    /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF }
    /^ *Height:/ { h = $NF }
    END { print x, y, w, h }'
}

screenshot() { import -window "$1" "png:$2"; }

pixel_colour() {
  local file=$1 x=$2 y=$3
  convert "$file" -format \
    "%[fx:int(255*p{$x,$y}.r+0.5)] %[fx:int(255*p{$x,$y}.g+0.5)] %[fx:int(255*p{$x,$y}.b+0.5)]" info:
}

# True when "R G B" in $1 lies within $5 of $2 $3 $4 in every channel.
_wl_close() {
  local r g b
  read -r r g b <<<"$1"
  awk -v r="$r" -v g="$g" -v b="$b" -v er="$2" -v eg="$3" -v eb="$4" -v t="$5" '
    function off(a, e) { return a > e ? a - e : e - a }
    BEGIN { exit !(r != "" && off(r, er) <= t && off(g, eg) <= t && off(b, eb) <= t) }'
}

expect_pixel() {
  local file=$1 x=$2 y=$3 r=$4 g=$5 b=$6 tolerance=${7:-8} actual
  actual=$(pixel_colour "$file" "$x" "$y")
  if ! _wl_close "$actual" "$r" "$g" "$b" "$tolerance"; then
    echo "pixel ($x, $y) of $file is ($actual), expected ($r $g $b) within $tolerance" >&2
    return 1
  fi
}

count_pixels() {
  local file=$1 x=$2 y=$3 width=$4 height=$5 r=$6 g=$7 b=$8 tolerance=${9:-8}
  convert "$file" -crop "${width}x${height}+${x}+${y}" +repage -depth 8 txt:- | awk -F '[(),]' \
    -v r="$r" -v g="$g" -v b="$b" -v t="$tolerance" '
    function off(a, e) { return a > e ? a - e : e - a }
    /^#/ { next }
    off($3, r) <= t && off($4, g) <= t && off($5, b) <= t { n++ }
    END { print n + 0 }'
}

wait_for_pixel() {
  local id=$1 x=$2 y=$3 r=$4 g=$5 b=$6 tolerance=${7:-8} start actual=""
  start=$(_wl_now)
  while :; do
    if screenshot "$id" "$WORK_DIR/wait.png" 2>/dev/null; then
      actual=$(pixel_colour "$WORK_DIR/wait.png" "$x" "$y")
      _wl_close "$actual" "$r" "$g" "$b" "$tolerance" && return 0
    fi
    _wl_in_time "$start" || {
      echo "pixel ($x, $y) of window $id stayed ($actual), expected ($r $g $b)" >&2
      return 1
    }
    sleep 0.1
  done
}

wait_for_change() {
  local id=$1 file=$2 start
  start=$(_wl_now)
  while :; do
    if screenshot "$id" "$WORK_DIR/wait.png" 2>/dev/null &&
      [[ $(compare -metric AE "$file" "$WORK_DIR/wait.png" null: 2>&1) != 0 ]]; then
      return 0
    fi
    _wl_in_time "$start" || { echo "window $id still shows $file after ${WINDOW_TIMEOUT} s" >&2; return 1; }
    sleep 0.1
  done
}

focus_window() {
  local id=$1 start
  start=$(_wl_now)
  while :; do
    xdotool windowfocus "$id" 2>/dev/null
    [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$id" ]] && return 0
    _wl_in_time "$start" || { echo "window $id did not take the focus" >&2; return 1; }
    sleep 0.1
  done
}

send_keys() { xdotool key "$@"; }

click_in_window() {
  local id=$1 x=$2 y=$3 button=${4:-1}
  xdotool mousemove --window "$id" "$x" "$y" && xdotool click "$button"
}

wait_for_line() {
  local file=$1 line=$2 start
  start=$(_wl_now)
  until grep -qxF -- "$line" "$file" 2>/dev/null; do
    _wl_in_time "$start" || { echo "no line \"$line\" in $file within ${WINDOW_TIMEOUT} s" >&2; return 1; }
    sleep 0.05
  done
}

keep_file() {
  local file=$1 dest=$2
  cp "$file" "$dest.$$.tmp" && mv -f "$dest.$$.tmp" "$dest"
}

wait_for_exit() {
  local pid=$1 start
  start=$(_wl_now)
  while kill -0 "$pid" 2>/dev/null; do
    # A finished child that has not been waited for still answers kill -0.
    [[ "$(ps -o stat= -p "$pid" 2>/dev/null)" == Z* ]] && break
    _wl_in_time "$start" || { echo "process $pid still runs after ${WINDOW_TIMEOUT} s" >&2; return 1; }
    sleep 0.05
  done
  EXIT_STATUS=0
  wait "$pid" || EXIT_STATUS=$?
  local kept=() p
  for p in "${STARTED_PIDS[@]}"; do [[ "$p" == "$pid" ]] || kept+=("$p"); done
  STARTED_PIDS=("${kept[@]}")
}

# run_to_exit OUT ERR CMD...
#   runs CMD in the foreground to its end, its standard output and error going
#   to the files OUT and ERR, and sets EXIT_STATUS and PEAK_MEMORY_KB (the
#   largest resident set it reached, in KiB). A CMD still running after
#   WINDOW_TIMEOUT seconds is killed, and the helper fails.
run_to_exit() {
  local report
  report=$(python3 - "$WINDOW_TIMEOUT" "$@" <<'PY'
import os, subprocess, sys, threading
limit, out, err, command = float(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
with open(out, "wb") as o, open(err, "wb") as e:
    child = subprocess.Popen(command, stdout=o, stderr=e)
late = []
timer = threading.Timer(limit, lambda: (late.append(True), child.kill()))
timer.start()
_, status, usage = os.wait4(child.pid, 0)
timer.cancel()
child.returncode = os.waitstatus_to_exitcode(status)
if late:
    sys.exit(f"{' '.join(command)} still ran after {limit:g} s")
print(child.returncode, usage.ru_maxrss)
PY
  ) || { echo "run_to_exit: $* did not end by itself" >&2; return 1; }
  read -r EXIT_STATUS PEAK_MEMORY_KB <<<"$report"
}

# More helpers:
#   wait_for_still ID FILE      takes screenshots of window ID every 0.3 s until
#                               two in a row are the same (every animation has
#                               ended) and leaves the last one in FILE
#   cell_pixel X Y PX PY        prints "COLUMN ROW", the window pixel in the
#                               middle of sprite pixel (PX, PY) (from the
#                               sprite's top-left) of the game's world cell
#                               (X, Y) in a 640 x 480 window
#   start_layers_demo           starts the layers demo (tests/window/LayersDemo),
#                               its standard output (the events that reach its
#                               network) going to $WORK_DIR/events and its
#                               standard error to $WORK_DIR/stderr; waits for
#                               its window and its first frame and sets DEMO_ID
#   start_game_in DIR           starts the game (build/harrowmere) in DIR, its
#                               standard output and error going to
#                               $WORK_DIR/stdout and $WORK_DIR/stderr; waits
#                               until its window shows the title screen and
#                               sets GAME_ID
#   start_game                  start_game_in a folder of its own,
#                               $WORK_DIR/play, with the repository's images
#   start_focus_thief           opens a window of a second X client (xev) away
#                               from the program's window, waits until it is
#                               mapped and sets THIEF_ID; `focus_window
#                               "$THIEF_ID"` then takes the keyboard focus from
#                               the program

wait_for_still() {
  local id=$1 file=$2 start
  start=$(_wl_now)
  screenshot "$id" "$WORK_DIR/still-a.png" || return 1
  while :; do
    sleep 0.3
    screenshot "$id" "$WORK_DIR/still-b.png" || return 1
    if [[ $(compare -metric AE "$WORK_DIR/still-a.png" "$WORK_DIR/still-b.png" null: 2>&1) == 0 ]]; then
      mv "$WORK_DIR/still-b.png" "$file"
      return 0
    fi
    mv "$WORK_DIR/still-b.png" "$WORK_DIR/still-a.png"
    _wl_in_time "$start" || { echo "window $id kept changing for ${WINDOW_TIMEOUT} s" >&2; return 1; }
  done
}

# The cell's centre is picture point (60 x - 360, 60 y - 300), window point
# (320 + px, 240 - py); a sprite pixel is 6 x 6 window pixels.
cell_pixel() {
  local x=$1 y=$2 px=$3 py=$4
  echo "$((320 + 60 * x - 360 - 30 + 6 * px + 3)) $((240 - (60 * y - 300) - 30 + 6 * py + 3))"
}

start_layers_demo() {
  local demo
  demo="$(build_dir)/tests/window/LayersDemo"
  [[ -x "$demo" ]] || { echo "$demo is not built" >&2; return 1; }
  start_program "$WORK_DIR/events" "$WORK_DIR/stderr" "$demo"
  DEMO_ID=$(wait_for_window '^Harrowmere layers$') || {
    echo "the demo showed no window: $(cat "$WORK_DIR/stderr")" >&2
    return 1
  }
  # The white background: a window that has not drawn yet is black all over,
  # the colour of the demo's disc.
  wait_for_pixel "$DEMO_ID" 5 5 255 255 255 || { echo "the demo's first frame did not appear" >&2; return 1; }
}

start_game_in() {
  local dir=$1 game
  game="$(build_dir)/harrowmere"
  [[ -x "$game" ]] || { echo "$game is not built" >&2; return 1; }
  pushd "$dir" >/dev/null || return 1
  start_program "$WORK_DIR/stdout" "$WORK_DIR/stderr" "$game"
  popd >/dev/null || return 1
  GAME_ID=$(wait_for_window '^Harrowmere$') || { echo "no window: $(cat "$WORK_DIR/stderr")" >&2; return 1; }
  # The title's veil is white at alpha 0.9 over the whole window.
  wait_for_pixel "$GAME_ID" 630 10 255 255 255 4 || { echo "the title did not appear" >&2; return 1; }
}

start_game() {
  mkdir -p "$WORK_DIR/play" && cp -r "$HARROWMERE_SOURCE_DIR/images" "$WORK_DIR/play/" || return 1
  start_game_in "$WORK_DIR/play"
}

start_focus_thief() {
  xev -name harrowmere-focus-thief -geometry 200x200+50+50 >"$WORK_DIR/focus-thief.log" 2>&1 &
  STARTED_PIDS+=("$!")
  THIEF_ID=$(wait_for_window '^harrowmere-focus-thief$') || return 1
}
