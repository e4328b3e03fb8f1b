# Key and mouse-button events reach the network consistent, as the layers
# demo prints them: a release ends the press of its key whatever the Shift
# state at the release (a letter pressed with Shift and let go after it, and
# a letter let go while Shift is held), and a key or button held when a second
# client's window takes the keyboard focus is released at that moment; its
# real release, whether in the other window or back in the demo's, does not
# reach the network a second time.
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

start_xvfb
start_layers_demo || fail "no demo"
id=$DEMO_ID
events="$WORK_DIR/events"
start_focus_thief || fail "the second client's window did not appear"
focus_window "$id" || fail "no focus"

# The states of KEY's events ("char w", "mouse Left") in order, e.g. "down up ".
states() { grep -xE "key $1 (down|up)" "$events" | awk '{ printf "%s ", $NF }'; }

# True when KEY's events are pairs of a press and its release, at least one.
paired() { [[ "$(states "$1")" =~ ^(down\ up\ )+$ ]]; }

# Waits until every press of KEY that reached the network has its release.
# The server's key auto-repeat sends releases and presses of a held key in
# pairs, so a balance shows the release made at a focus loss.
wait_for_balance() {
  local key=$1 start
  start=$(_wl_now)
  until paired "$key"; do
    _wl_in_time "$start" || { echo "the events of \"$key\" stayed unbalanced: $(states "$key")" >&2; return 1; }
    sleep 0.05
  done
}

# Types x and waits until its release has reached the network, so that every
# event sent before it has been handled.
synced=0
sync_events() {
  synced=$((synced + 1))
  send_keys x || fail "xdotool key x failed"
  local start
  start=$(_wl_now)
  until (($(grep -cx 'key char x up' "$events") >= synced)); do
    _wl_in_time "$start" || fail "the x typed as a marker did not arrive"
    sleep 0.05
  done
}

# ---- Shift let go before the letter: 'W' pressed, and released as 'W' ----
xdotool keydown shift keydown w keyup shift keyup w || fail "xdotool failed"
sync_events
paired "char W" || fail "the W pressed with Shift was not released as W: $(states "char W")"
[[ -z "$(states "char w")" ]] || fail "a w reached the network though none was pressed: $(states "char w")"
paired "special ShiftL" || fail "Shift was not pressed and released: $(states "special ShiftL")"

# ---- Shift pressed while the letter is held: 's' pressed, released as 's' ----
xdotool keydown s keydown shift keyup s keyup shift || fail "xdotool failed"
sync_events
paired "char s" || fail "the s pressed without Shift was not released as s: $(states "char s")"
[[ -z "$(states "char S")" ]] || fail "an S reached the network though none was pressed: $(states "char S")"

# ---- a key held when the focus goes, let go in the other window ----
xdotool keydown d || fail "xdotool failed"
wait_for_line "$events" "key char d down" || fail "the press of d did not arrive"
focus_window "$THIEF_ID" || fail "the second window did not take the focus"
wait_for_balance "char d" || fail "losing the focus did not release the d held"
xdotool keyup d || fail "xdotool failed"
focus_window "$id" || fail "no focus"
sync_events
paired "char d" || fail "the events of d are not pairs: $(states "char d")"

# ---- a key held when the focus goes and still held when it comes back ----
xdotool keydown a || fail "xdotool failed"
wait_for_line "$events" "key char a down" || fail "the press of a did not arrive"
focus_window "$THIEF_ID" || fail "the second window did not take the focus"
wait_for_balance "char a" || fail "losing the focus did not release the a held"
focus_window "$id" || fail "no focus"
xdotool keyup a || fail "xdotool failed"
sync_events
paired "char a" || fail "a was released twice, or not at all: $(states "char a")"

# ---- a mouse button held when the focus goes ----
xdotool mousemove --window "$id" 100 100 mousedown 1 || fail "xdotool failed"
wait_for_line "$events" "key mouse Left down" || fail "the press of the left button did not arrive"
focus_window "$THIEF_ID" || fail "the second window did not take the focus"
wait_for_balance "mouse Left" || fail "losing the focus did not release the left button"
xdotool mouseup 1 || fail "xdotool failed"
focus_window "$id" || fail "no focus"
sync_events
paired "mouse Left" || fail "the left button was released twice, or not at all: $(states "mouse Left")"

send_keys Escape || fail "xdotool key Escape failed"
wait_for_exit "$PROGRAM_PID" || fail "Escape did not end the demo"
((EXIT_STATUS == 0)) || fail "the demo exited with status $EXIT_STATUS after Escape"
[[ ! -s "$WORK_DIR/stderr" ]] || fail "the demo wrote to standard error: $(cat "$WORK_DIR/stderr")"
echo "held keys: releases end their presses, and a focus loss releases what is held, once"
