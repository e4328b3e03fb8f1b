# Helpers for real-window tests and measurements; source it from bash:
#   source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"
# Every wait polls with a timeout (default 60 s, or WINDOW_TIMEOUT seconds) so
# that a slow, loaded machine only makes a test slower, never wrong. Every
# helper that fails prints why on standard error and returns 1; `fail` ends
# the test. On exit the programs started here, then the window managers, then
# the X servers (and the Wayland compositor) are stopped, and the work
# directory is removed (kept, and named, when the test failed or
# WINDOW_KEEP=1).
#
#   start_xvfb                  start an X server on a free display (1600x1200,
#                               24-bit), export DISPLAY and set XVFB_PID; sets
#                               WORK_DIR, a fresh directory for the test's
#                               files. With WINDOW_XVFB_OPTIONS set, Xvfb also
#                               gets those options (split at blanks), e.g.
#                               "-extension MIT-SHM" for a server without
#                               shared-memory images, as over a network
#   build_dir                   prints the build directory (HARROWMERE_BUILD_DIR,
#                               else the repository's build/)
#   start_program OUT ERR CMD...
#                               start CMD in the background, its standard output
#                               and error going to the files OUT and ERR; sets
#                               PROGRAM_PID. With WINDOW_PRELOAD set, CMD runs
#                               with that library preloaded (ahead of any
#                               LD_PRELOAD already set)
#   wait_for_window REGEX [PID] prints the id of the first visible window whose
#                               title matches REGEX (an extended regex; anchor it
#                               with ^...$ for an exact title), once it is
#                               mapped; fails at once when the program PID (one
#                               started by start_program) ends first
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
# Stopped in this order: what runs on a display before what manages it, and
# that before the display itself. XVFB_PID is start_xvfb's server; a test that
# stops it itself empties it.
STARTED_PIDS=()
WINDOW_MANAGER_PIDS=()
SERVER_PIDS=()
XVFB_PID=""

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

# Ends the processes and waits for them.
_wl_stop() {
  local pid
  for pid in "$@"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "$@"; do
    wait "$pid" 2>/dev/null || true
  done
}

_wl_cleanup() {
  local status=$?
  _wl_stop "${STARTED_PIDS[@]}"
  _wl_stop "${WINDOW_MANAGER_PIDS[@]}"
  _wl_stop "${SERVER_PIDS[@]}" ${XVFB_PID:+"$XVFB_PID"}
  if [[ -n "$WORK_DIR" ]]; then
    if [[ $status -ne 0 || "${WINDOW_KEEP:-0}" == 1 ]]; then
      echo "window test files kept in $WORK_DIR" >&2
    else
      rm -rf "$WORK_DIR"
    fi
  fi
  exit "$status"
}

# Makes the work directory and sets the traps that clean up, once.
_wl_begin() {
  [[ -n "$WORK_DIR" ]] && return 0
  WORK_DIR=$(mktemp -d "${TMPDIR:-/tmp}/window-test.XXXXXX") || fail "cannot make a work directory"
  trap _wl_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# _wl_xvfb NAME SIZE [OPTION...]: starts an Xvfb server with a SIZE screen
# (e.g. 1600x1200), its log in $WORK_DIR/NAME.log, and sets _WL_DISPLAY to
# its display and _WL_SERVER_PID to its process.
_wl_xvfb() {
  local name=$1 size=$2 pid start
  shift 2
  # -noreset: by default an X server resets itself whenever its last client
  # leaves, and refuses connections while it does, so a program started just
  # after the previous one ended (or after the last xdotool) could fail to
  # open the display, more often the busier the machine.
  Xvfb -noreset -displayfd 3 -screen 0 "${size}x24" -nolisten tcp "$@" \
    3>"$WORK_DIR/$name.display" >"$WORK_DIR/$name.log" 2>&1 &
  pid=$!
  _WL_SERVER_PID=$pid
  start=$(_wl_now)
  # Xvfb writes the display number, then a newline, once it accepts clients.
  until [[ $(wc -l <"$WORK_DIR/$name.display") -ge 1 ]]; do
    kill -0 "$pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$WORK_DIR/$name.log")"
    _wl_in_time "$start" || fail "Xvfb gave no display within ${WINDOW_TIMEOUT} s"
    sleep 0.05
  done
  _WL_DISPLAY=":$(head -n 1 "$WORK_DIR/$name.display")"
}

start_xvfb() {
  _wl_begin
  local options=()
  read -r -a options <<<"${WINDOW_XVFB_OPTIONS:-}"
  _wl_xvfb xvfb 1600x1200 "${options[@]}"
  XVFB_PID=$_WL_SERVER_PID
  export DISPLAY=$_WL_DISPLAY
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
  local pattern=$1 pid=${2:-} start id
  start=$(_wl_now)
  while :; do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)
    if [[ -n "$id" ]] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
    if [[ -n "$pid" ]] && ! _wl_running "$pid"; then
      echo "no window titled /$pattern/: the program ended" >&2
      return 1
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

# Whether the process runs: a finished child that has not been waited for
# still answers kill -0.
_wl_running() {
  kill -0 "$1" 2>/dev/null && [[ "$(ps -o stat= -p "$1" 2>/dev/null)" != Z* ]]
}

wait_for_exit() {
  local pid=$1 start
  start=$(_wl_now)
  while _wl_running "$pid"; do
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
#   make_play_folder            makes a folder of its own for the game,
#                               $WORK_DIR/play, with the repository's images
#   start_game_in DIR [PROGRAM] starts the game (PROGRAM, a path from DIR, else
#                               build/harrowmere) in DIR, its standard output
#                               and error going to $WORK_DIR/stdout and
#                               $WORK_DIR/stderr; waits until its window shows
#                               the title screen and sets GAME_ID and GAME_PID
#   start_game                  start_game_in make_play_folder's folder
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

# _wl_game_window_in DIR [PROGRAM]: starts the game in DIR and waits for its
# window; sets GAME_PID and GAME_ID.
_wl_game_window_in() {
  local dir=$1 game=${2:-$(build_dir)/harrowmere}
  (cd "$dir" && [[ -x "$game" ]]) || { echo "$game is not built" >&2; return 1; }
  pushd "$dir" >/dev/null || return 1
  start_program "$WORK_DIR/stdout" "$WORK_DIR/stderr" "$game"
  GAME_PID=$PROGRAM_PID
  popd >/dev/null || return 1
  GAME_ID=$(wait_for_window '^Harrowmere$' "$GAME_PID") || { echo "no window: $(cat "$WORK_DIR/stderr")" >&2; return 1; }
}

start_game_in() {
  _wl_game_window_in "$@" || return 1
  # The title's veil is white at alpha 0.9 over the whole window.
  wait_for_pixel "$GAME_ID" 630 10 255 255 255 4 || { echo "the title did not appear" >&2; return 1; }
}

make_play_folder() {
  mkdir -p "$WORK_DIR/play" && cp -r "$HARROWMERE_SOURCE_DIR/images" "$WORK_DIR/play/"
}

start_game() { make_play_folder && start_game_in "$WORK_DIR/play"; }

start_focus_thief() {
  xev -name harrowmere-focus-thief -geometry 200x200+50+50 >"$WORK_DIR/focus-thief.log" 2>&1 &
  STARTED_PIDS+=("$!")
  THIEF_ID=$(wait_for_window '^harrowmere-focus-thief$') || return 1
}

# Window managers, a second server, and the game's frame drawn whole:
#   start_openbox               starts openbox on DISPLAY with a configuration
#                               of its own ($WORK_DIR/openbox/rc.xml) and waits
#                               until it manages the screen
#   start_i3                    the same with i3 ($WORK_DIR/i3/config), whose
#                               IPC socket lies in the work directory; sets
#                               I3_SOCKET
#   i3_command COMMAND...       runs the i3 command (i3-msg) through I3_SOCKET
#   start_weston                starts the Wayland compositor weston, headless
#                               (1600x1200), with XWayland, its configuration
#                               and runtime directory in the work directory,
#                               and exports DISPLAY, XWayland's display; sets
#                               WORK_DIR as start_xvfb does. Its window manager
#                               takes windows as weston's desktop does, and
#                               keys sent through XTEST reach no window there
#   start_reference_xvfb        starts a second X server, without a window
#                               manager, with a screen larger than the first
#                               (2400x1800), and sets REFERENCE_DISPLAY;
#                               DISPLAY is left as it is
#   start_game_window           starts the game as start_game does, but waits
#                               only for its window (not for the title), and
#                               sets GAME_ID and GAME_PID; for a test that
#                               checks the first frame itself. Starts the
#                               reference server first, unless it runs
#   play_key KEY                types KEY (one xdotool key name) to the focused
#                               game and adds it to GAME_KEYS, the keys the
#                               game has had; send the next key only once the
#                               game is at rest (expect_drawn_whole waits for
#                               that), as FrameAtRest replays them so
#   expect_game_running WHAT    fails, saying why (WHAT names the case), when
#                               the game has ended or has reported an X error
#   expect_drawn_whole ID WHAT  waits until the game's window ID shows, at rest,
#                               exactly the pixels of the frame that the game
#                               shows after GAME_KEYS, drawn whole at the
#                               window's present size (tests/window/FrameAtRest
#                               on the reference server), over the window's
#                               part on the screen,
#                               and prints WHAT, the window's size and how many
#                               pixels differ. At rest: in screenshots in a row,
#                               0.3 s apart, at least two, which between them
#                               show each frame that the game alternates
#                               between at rest (the title's blinking prompt).
#                               Fails at once when the game has ended or
#                               reported an X error. Call it (and
#                               expect_game_running) directly, not inside
#                               $(...) or a pipeline, whose subshell cannot wait
#                               for the game
#   resize_window ID W H [W H...]
#                               asks for each size in turn (xdotool windowsize)
#                               without waiting between them, then waits until
#                               the window has the last one
#   wait_for_new_geometry ID GEOMETRY
#                               waits until window_geometry of ID is no longer
#                               GEOMETRY, as a window manager carries out a
#                               request, and prints the new one
#   wait_for_map_state ID STATE waits until xwininfo tells the window's Map
#                               State as STATE: IsViewable, IsUnMapped (as after
#                               a minimise), IsUnviewable (mapped, in a parent
#                               that is not, as a window manager that hides
#                               its frame leaves it)
#   change_and_check ID WHAT COMMAND...
#                               runs COMMAND (a request to the window manager,
#                               say), waits until the window's geometry has
#                               changed, and then as expect_drawn_whole
#   key_and_check ID KEY        focus_window, play_key KEY, then as
#                               expect_drawn_whole
#   check_size_table ID [COMMAND...]
#                               gives the game's window ID each size of the
#                               table from outside: one pixel wider, then one
#                               taller than 640 x 480, larger, of an odd
#                               height, one pixel smaller each way, smaller,
#                               1 x 1, larger than the screen, ten random sizes
#                               at once (from the
#                               seed WINDOW_SIZE_SEED, 1 unless set, so that a
#                               run repeats the one before; printed), 640 x 480
#                               again; after each, expect_drawn_whole, then
#                               COMMAND when given
#   end_game_with_escape ID     types Escape to the game's window and checks
#                               that the game ended with status 0 and reported
#                               no X error
#   end_game_by_destroying ID   the same, the window destroyed from outside
#                               (xdotool windowclose), where keys cannot reach

# The screen's "WIDTH HEIGHT".
_wl_screen_size() {
  xwininfo -root | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }'
}

# Waits until the window manager whose _NET_WM_NAME is NAME manages DISPLAY;
# PID is its process.
_wl_wait_for_window_manager() {
  local name=$1 pid=$2 start
  start=$(_wl_now)
  until wmctrl -m 2>/dev/null | grep -qx "Name: $name"; do
    kill -0 "$pid" 2>/dev/null || { echo "$name did not start: $(cat "$WORK_DIR/$name.log")" >&2; return 1; }
    _wl_in_time "$start" || { echo "$name did not take the screen within ${WINDOW_TIMEOUT} s" >&2; return 1; }
    sleep 0.05
  done
}

start_openbox() {
  mkdir -p "$WORK_DIR/openbox" || return 1
  # New windows take the focus, as the tests type to them; the pointer does
  # not move it.
  cat >"$WORK_DIR/openbox/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
</openbox_config>
XML
  XDG_CONFIG_HOME="$WORK_DIR/openbox" XDG_CACHE_HOME="$WORK_DIR/openbox" \
    openbox --config-file "$WORK_DIR/openbox/rc.xml" --sm-disable >"$WORK_DIR/Openbox.log" 2>&1 &
  WINDOW_MANAGER_PIDS+=("$!")
  _wl_wait_for_window_manager Openbox "$!"
}

start_i3() {
  mkdir -p "$WORK_DIR/i3" || return 1
  I3_SOCKET="$WORK_DIR/i3/ipc.sock"
  cat >"$WORK_DIR/i3/config" <<CONFIG
# i3 config file (v4)
ipc-socket $I3_SOCKET
font fixed
focus_follows_mouse no
CONFIG
  i3 -c "$WORK_DIR/i3/config" >"$WORK_DIR/i3.log" 2>&1 &
  WINDOW_MANAGER_PIDS+=("$!")
  _wl_wait_for_window_manager i3 "$!"
}

i3_command() { i3-msg -s "$I3_SOCKET" "$@" >/dev/null; }

start_weston() {
  _wl_begin
  local pid start
  mkdir -m 700 "$WORK_DIR/weston" || return 1
  cat >"$WORK_DIR/weston/weston.ini" <<'INI'
[core]
backend=headless-backend.so
xwayland=true
idle-time=0

[shell]
panel-position=none
locking=false
INI
  XDG_RUNTIME_DIR="$WORK_DIR/weston" weston --config="$WORK_DIR/weston/weston.ini" --socket=wayland \
    --width=1600 --height=1200 --log="$WORK_DIR/weston.log" >"$WORK_DIR/weston.out" 2>&1 &
  pid=$!
  SERVER_PIDS+=("$pid")
  start=$(_wl_now)
  # weston picks XWayland's display itself, and starts XWayland at the first
  # X client.
  until grep -q 'xserver listening on display :' "$WORK_DIR/weston.log" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || fail "weston did not start: $(cat "$WORK_DIR/weston.out" "$WORK_DIR/weston.log")"
    _wl_in_time "$start" || fail "weston gave no X display within ${WINDOW_TIMEOUT} s"
    sleep 0.05
  done
  DISPLAY=$(grep -o 'xserver listening on display :[0-9]*' "$WORK_DIR/weston.log" | head -n 1 | awk '{ print $NF }')
  export DISPLAY
}

start_reference_xvfb() {
  _wl_begin
  _wl_xvfb reference 2400x1800
  SERVER_PIDS+=("$_WL_SERVER_PID")
  REFERENCE_DISPLAY=$_WL_DISPLAY
}

# The reference server is started here, in the test's own shell, so that the
# cleanup stops it.
start_game_window() {
  [[ -n "${REFERENCE_DISPLAY:-}" ]] || start_reference_xvfb
  make_play_folder && _wl_game_window_in "$WORK_DIR/play"
}

GAME_KEYS=()

play_key() {
  send_keys "$1" || return 1
  GAME_KEYS+=("$1")
}

expect_game_running() {
  local what=$1
  if grep -q 'X Error' "$WORK_DIR/stderr"; then
    echo "$what: the game reported an X error: $(cat "$WORK_DIR/stderr")" >&2
    return 1
  fi
  if ! _wl_running "$GAME_PID"; then
    wait_for_exit "$GAME_PID"
    echo "$what: the game ended with status $EXIT_STATUS: $(cat "$WORK_DIR/stderr")" >&2
    return 1
  fi
}

# Prints the files of the frames that the game shows at rest after GAME_KEYS,
# drawn whole at W x H.
_wl_frames_drawn_whole() {
  local w=$1 h=$2 prefix
  prefix="$WORK_DIR/whole-$(echo "$w $h ${GAME_KEYS[*]}" | md5sum | cut -c 1-12)"
  if [[ ! -s "$prefix.list" ]]; then
    DISPLAY=$REFERENCE_DISPLAY run_to_exit "$prefix.list" "$prefix.err" "$(build_dir)/tests/window/FrameAtRest" \
      "$HARROWMERE_SOURCE_DIR/images" "$w" "$h" "$prefix" "${GAME_KEYS[@]}" || return 1
    ((EXIT_STATUS == 0)) || { echo "FrameAtRest failed: $(cat "$prefix.err")" >&2; return 1; }
  fi
  cat "$prefix.list"
}

# _wl_shows_a_frame FILE WxH+X+Y FRAME...: whether the screenshot FILE is the
# part WxH+X+Y of one of the frame files; sets _WL_VERDICT to what it found
# and _WL_SHOWN to the numbers (from 0) of the frames that it is.
_wl_shows_a_frame() {
  local file=$1 part=$2 shot frame n best="" k=0
  _WL_SHOWN=()
  shift 2
  shot=$(identify -format '%wx%h' "$file")
  if [[ "$shot" != "${part%%+*}" ]]; then
    _WL_VERDICT="the screenshot is $shot, the part on the screen ${part%%+*}"
    return 1
  fi
  for frame in "$@"; do
    # A count, in full (compare writes large ones in e notation by default);
    # compare takes images of different sizes without a word, hence the check
    # above.
    n=$(compare -precision 12 -metric AE "$file" "${frame}[$part]" null: 2>&1)
    [[ "$n" =~ ^[0-9]+$ ]] || { _WL_VERDICT="compare failed: $n"; return 1; }
    if [[ -z "$best" ]] || ((n < best)); then best=$n; fi
    ((n == 0)) && _WL_SHOWN+=("$k")
    k=$((k + 1))
  done
  _WL_VERDICT="$best pixels differ from the frame drawn whole"
  ((best == 0))
}

expect_drawn_whole() {
  local id=$1 what=$2 start x y w h screen_w screen_h left top right bottom frames all k pause
  local matches=0 size="" seen=() wrong=""
  _WL_VERDICT="no screenshot"
  [[ -n "${REFERENCE_DISPLAY:-}" ]] || { echo "$what: no reference server (start_reference_xvfb)" >&2; return 1; }
  start=$(_wl_now)
  while :; do
    expect_game_running "$what" || return 1
    read -r x y w h <<<"$(window_geometry "$id" 2>/dev/null)"
    read -r screen_w screen_h <<<"$(_wl_screen_size)"
    # The window's part on the screen, in window pixels: what a screenshot of
    # it holds.
    left=$((x < 0 ? -x : 0)) top=$((y < 0 ? -y : 0))
    right=$((x + w > screen_w ? screen_w - x : w)) bottom=$((y + h > screen_h ? screen_h - y : h))
    # At rest: screenshots in a row, 0.3 s apart, each show a frame at rest,
    # and between them every frame that the game shows at rest (both of the
    # title's blinking prompt, so that the redraw of the blink is checked
    # too). Not wait_for_still: on a loaded machine two screenshots of a
    # large window may never fall into one blink.
    [[ "$size" == "$w $h" ]] || { size="$w $h" matches=0 seen=(); }
    pause=0.1
    if [[ -n "$w" ]] && ((right > left && bottom > top)) && screenshot "$id" "$WORK_DIR/at-rest.png" 2>/dev/null; then
      frames=$(_wl_frames_drawn_whole "$w" "$h") || return 1
      mapfile -t all <<<"$frames"
      if _wl_shows_a_frame "$WORK_DIR/at-rest.png" "$((right - left))x$((bottom - top))+$left+$top" "${all[@]}"; then
        for k in "${_WL_SHOWN[@]}"; do seen[k]=1; done
        if ((++matches >= 2 && ${#seen[@]} == ${#all[@]})); then
          echo "$what: $w x $h ($((right - left)) x $((bottom - top)) on the screen): $_WL_VERDICT"
          return 0
        fi
        pause=0.3
      else
        matches=0 seen=()
        wrong="$_WL_VERDICT (the screenshot is $WORK_DIR/wrong.png)"
        cp "$WORK_DIR/at-rest.png" "$WORK_DIR/wrong.png"
      fi
    else
      matches=0 seen=()
    fi
    _wl_in_time "$start" || {
      expect_game_running "$what" || return 1
      echo "$what: $w x $h: ${wrong:-$_WL_VERDICT}" >&2
      return 1
    }
    sleep "$pause"
  done
}

resize_window() {
  local id=$1 w h start
  shift
  while (($# >= 2)); do
    xdotool windowsize "$id" "$1" "$2" || return 1
    w=$1 h=$2
    shift 2
  done
  start=$(_wl_now)
  until [[ "$(window_geometry "$id" 2>/dev/null | cut -d ' ' -f 3,4)" == "$w $h" ]]; do
    xwininfo -id "$id" >/dev/null 2>&1 || { echo "window $id is gone" >&2; return 1; }
    _wl_in_time "$start" || { echo "window $id did not take the size $w x $h" >&2; return 1; }
    sleep 0.05
  done
}

wait_for_new_geometry() {
  local id=$1 before=$2 start now
  start=$(_wl_now)
  while :; do
    xwininfo -id "$id" >/dev/null 2>&1 || { echo "window $id is gone" >&2; return 1; }
    now=$(window_geometry "$id" 2>/dev/null)
    [[ -n "${now// /}" && "$now" != "$before" ]] && { echo "$now"; return 0; }
    _wl_in_time "$start" || { echo "window $id stayed at $before" >&2; return 1; }
    sleep 0.05
  done
}

wait_for_map_state() {
  local id=$1 state=$2 start
  start=$(_wl_now)
  until xwininfo -id "$id" 2>/dev/null | grep -q "Map State: $state\$"; do
    _wl_in_time "$start" || { echo "window $id did not become $state" >&2; return 1; }
    sleep 0.05
  done
}

change_and_check() {
  local id=$1 what=$2 before
  shift 2
  before=$(window_geometry "$id")
  "$@" || { echo "$what: $* failed" >&2; return 1; }
  wait_for_new_geometry "$id" "$before" >/dev/null || {
    expect_game_running "$what" || return 1
    echo "$what: $* did not change the window" >&2
    return 1
  }
  expect_drawn_whole "$id" "$what"
}

key_and_check() {
  local id=$1 key=$2
  focus_window "$id" || return 1
  play_key "$key" || { echo "xdotool key $key failed" >&2; return 1; }
  expect_drawn_whole "$id" "  then $key"
}

check_size_table() {
  local id=$1 size burst=()
  shift
  local seed=${WINDOW_SIZE_SEED:-1}
  RANDOM=$seed
  for size in 1 2 3 4 5 6 7 8 9 10; do burst+=($((1 + RANDOM % 2000)) $((1 + RANDOM % 1500))); done
  # At an odd height (or width) the origin lies on the middle of a pixel, so
  # the sprites' pixel edges fall on the middles of window pixels, where
  # rounding decides which sprite pixel a window pixel shows.
  local table=("641 480" "640 481" "800 600" "800 483" "639 479" "320 240" "1 1" "2000 1500" "${burst[*]}"
    "640 480")
  for size in "${table[@]}"; do
    # shellcheck disable=SC2086
    resize_window "$id" $size || { expect_game_running "${size/ / x } set from outside"; return 1; }
    if [[ "$size" == "${burst[*]}" ]]; then
      echo "ten sizes at once (seed $seed): $size"
      expect_drawn_whole "$id" "the last of ten sizes at once" || return 1
    else
      expect_drawn_whole "$id" "${size/ / x } set from outside" || return 1
    fi
    if (($# > 0)); then "$@" || return 1; fi
  done
}

# Checks that the game ended with status 0 and no X error; WHAT says how.
_wl_game_ended() {
  local what=$1
  wait_for_exit "$GAME_PID" || { echo "the game runs on after $what" >&2; return 1; }
  ((EXIT_STATUS == 0)) || { echo "$what ended the game with status $EXIT_STATUS: $(cat "$WORK_DIR/stderr")" >&2; return 1; }
  ! grep -q 'X Error' "$WORK_DIR/stderr" || { echo "the game reported an X error: $(cat "$WORK_DIR/stderr")" >&2; return 1; }
}

end_game_with_escape() {
  focus_window "$1" && send_keys Escape && _wl_game_ended Escape
}

end_game_by_destroying() {
  xdotool windowclose "$1" && _wl_game_ended "destroying its window"
}
