#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs what the system can do today: the
# launcher `start` updating a demo installation from a local patch server (tools/patchtool/demo.sh;
# its window when a display is set, a headless update otherwise), then the client `veyrun` on the
# demo game folder build/release/demo/game (its window when a display is set; otherwise headless
# under SDL's dummy drivers for a few seconds, then ended with SIGTERM like a closed window).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh" release veyrun start patchtool demo
"$root/tools/patchtool/demo.sh"
cd "$root/build/release/demo/game"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/release/veyrun" "$@"
fi
echo "run.sh: no display; veyrun runs headless (SDL dummy drivers) for 5 seconds"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$root/build/release/veyrun" "$@" &
client=$!
sleep 5
kill -TERM "$client" 2>/dev/null || true
status=0
wait "$client" || status=$?
echo "run.sh: veyrun ended with status $status"
exit "$status"
