# Sourced by the tests that start an X server: the server picks a display
# number that is free (-displayfd), so test runs side by side never meet;
# -noreset keeps it from refusing clients while it resets after the last one
# left.
#
# start_x_server LOG SERVER [ARGS...]: starts it in the background; sets
# X_SERVER_PID and X_SERVER_DISPLAY (":N"). Fails when it ends or does not
# answer within 20 s.
start_x_server() {
  local log=$1
  shift
  local number_file
  number_file=$(mktemp /tmp/pivora-display-XXXXXX) || return 1
  "$@" -noreset -displayfd 3 3>"$number_file" >"$log" 2>&1 &
  X_SERVER_PID=$!
  X_SERVER_DISPLAY=""
  local tries
  for tries in $(seq 400); do
    if grep -q '^[0-9][0-9]*$' "$number_file" 2>/dev/null; then
      X_SERVER_DISPLAY=:$(head -1 "$number_file")
      break
    fi
    kill -0 "$X_SERVER_PID" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$number_file"
  [ -n "$X_SERVER_DISPLAY" ]
}

# wait_for_x_input LOG: waits up to 20 s until xdotool reaches the server on
# DISPLAY; when it never does, says SKIP with the server's LOG and exits 77.
wait_for_x_input() {
  local tries
  for tries in $(seq 200); do xdotool getmouselocation >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "SKIP: Xvfb did not start: $(cat "$1")"
  exit 77
}
