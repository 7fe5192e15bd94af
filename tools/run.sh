#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs what the system can do today: the
# launcher `start` updating a demo installation (the client's demo game folder) from a local patch
# server (tools/patchtool/demo.sh). With a display the launcher's window shows; its Start button
# starts the client `veyrun` in the updated installation build/demo/game. Without a display the
# launcher updates headless, then the client runs there under SDL's dummy drivers for a few
# seconds and is ended with SIGTERM like a closed window.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh" release veyrun start patchtool demo
"$root/tools/patchtool/demo.sh"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exit 0  # the launcher's Start button started the client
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
