#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs what the system can do today: the
# launcher `start` updating a demo installation (the client's demo game folder) from a local patch
# server (tools/patchtool/demo.sh). With a display the launcher's window shows; its Start button
# starts the client `veyrun` in the updated installation build/demo/game. Without a display the
# launcher updates headless, then the client runs there under SDL's dummy drivers for a few
# seconds and is ended with SIGTERM like a closed window. The local test server
# (tools/loginserver) serves the login and game ports meanwhile. Arguments are passed on to the
# client, which then starts directly (under the dummy drivers without a display).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh" release veyrun start patchtool demo
# The local test server (login, picture and game ports) on the login port that the demo's
# server.xml names, with the demo accounts and world; stopped when this script ends.
python3 "$root/tools/loginserver/loginserver.py" serve --login-port 6900 >/dev/null &
server=$!
trap 'kill -TERM "$server" 2>/dev/null || true' EXIT
"$root/tools/patchtool/demo.sh"
if [ $# -gt 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # Arguments go to the client, started directly in the updated installation (for example
  # "-viewstage 1", the map viewer, with Debug = 1 in the [SYSTEM] section of its veyrun.ini).
  cd "$root/build/demo/game"
  status=0
  "$root/build/release/veyrun" "$@" || status=$?
  echo "run.sh: veyrun ended with status $status"
  exit "$status"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # The launcher's Start button started the client; the server stays for it until Ctrl-C.
  echo "run.sh: the local test server keeps running for the client; Ctrl-C ends it"
  wait "$server" || true
  exit 0
fi
cd "$root/build/demo/game"
echo "run.sh: no display; veyrun runs headless (SDL dummy drivers) for 5 seconds"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$root/build/release/veyrun" "$@" &
client=$!
sleep 5
kill -TERM "$client" 2>/dev/null || true
status=0
wait "$client" || status=$?
echo "run.sh: veyrun ended with status $status"
exit "$status"
