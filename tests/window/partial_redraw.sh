# Redrawing only what changed gives exactly the pixels of drawing everything:
# PartialRedraw draws real frame sequences of the game (a walk, the level card
# with its flash, the title leaving, the ending) both ways in a real window and
# compares every read-back pixel, and checks that the walks were redrawn in
# small part only.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

program="$(build_dir)/tests/window/PartialRedraw"
[[ -x "$program" ]] || fail "$program is not built"
start_xvfb

start_program "$WORK_DIR/out" "$WORK_DIR/err" "$program" "$HARROWMERE_SOURCE_DIR/images"
WINDOW_TIMEOUT=240 wait_for_exit "$PROGRAM_PID" || fail "PartialRedraw did not end"
cat "$WORK_DIR/out"
((EXIT_STATUS == 0)) || fail "PartialRedraw: status $EXIT_STATUS: $(cat "$WORK_DIR/err")"
echo "partial redraw: every pixel as drawing everything gives it"
