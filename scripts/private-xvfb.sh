# Sourced by the scripts whose tests or benchmarks need a display of their own.
#   start_private_xvfb FIRST LAST LOG [XVFB_OPTION...]
# starts Xvfb on the first display number from FIRST to LAST that it can take,
# exports DISPLAY, sets xvfb_pid (for the caller to end the server) and fails
# when no number works. The server's messages go to LOG.
#
# Access control stays on (never -ac): Tk refuses its send command on a server
# without it, and the tests of a second program start use send. Xvfb keeps it
# on by default with no host allowed, which Tk takes as secure, so no xauth
# cookie is needed.
start_private_xvfb() {
  local first=$1 last=$2 log=$3 n
  shift 3
  for n in $(seq "$first" "$last"); do
    # A number whose files are here is taken. A server started from another
    # view of the file system (a chroot, a container) leaves no file here, but
    # holds the display's abstract socket: ours then ends at once, and the
    # next number is tried.
    if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then continue; fi
    Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp "$@" >"$log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        # Answered while ours still runs a moment later: ours, not another.
        sleep 0.2
        if kill -0 "$xvfb_pid" 2>/dev/null; then
          export DISPLAY=":$n"
          return 0
        fi
        break
      fi
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  return 1
}
