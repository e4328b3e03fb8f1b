# The real game started without a display, from a folder with its images, so
# that only the display fails: with DISPLAY unset, and with DISPLAY naming a
# display that no server runs. Each ends with status 1 and one line on
# standard error, "NAME: message", NAME being the last path component of the
# name the game was started by (here a link named "my-harrowmere").
set -uo pipefail
source "$HARROWMERE_SOURCE_DIR/scripts/window-lib.sh"

game="$(build_dir)/harrowmere"
[[ -x "$game" ]] || fail "$game is not built"

work=$(mktemp -d "${TMPDIR:-/tmp}/no-display.XXXXXX") || fail "cannot make a work directory"
trap 'rm -rf "$work"' EXIT
cp -r "$HARROWMERE_SOURCE_DIR/images" "$work/images" || fail "cannot copy the images"
ln -s "$game" "$work/my-harrowmere" || fail "cannot link the game"

# A display number that no server listens on.
number=90
while [[ -e "/tmp/.X11-unix/X$number" || -e "/tmp/.X$number-lock" ]]; do number=$((number + 1)); done

# run_without_display EXPECTED-MESSAGE ENV-ARGS...
run_without_display() {
  local expected=$1 status lines
  shift
  status=0
  (cd "$work" && timeout 60 env "$@" ./my-harrowmere >"$work/stdout" 2>"$work/stderr") || status=$?
  ((status == 1)) || fail "$*: exit status $status, not 1; standard error: $(cat "$work/stderr")"
  mapfile -t lines <"$work/stderr"
  ((${#lines[@]} == 1)) || fail "$*: standard error has ${#lines[@]} lines: $(cat "$work/stderr")"
  [[ "${lines[0]}" == "my-harrowmere: $expected" ]] || fail "$*: standard error reads \"${lines[0]}\""
  [[ ! -s "$work/stdout" ]] || fail "$*: the game wrote to standard output: $(cat "$work/stdout")"
}

run_without_display "cannot open an X display: DISPLAY is not set" -u DISPLAY
run_without_display "cannot open the X display \":$number\"" DISPLAY=":$number"
echo "no display: one line in the game's own form, status 1"
