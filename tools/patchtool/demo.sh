#!/usr/bin/env bash
# Runs the launcher against a local patch server: builds start, patchtool, the client and its demo
# game folder (unless VEYRUN_DEMO_BUILT is set: the caller has just built them); makes a demo
# installation at version 1.0.0.1 from that folder (with the client as the program the launcher's
# Start button runs, "corvan.dat") and a server tree with one step to 1.0.0.2 under build/demo,
# serves it on 127.0.0.1 with python3's http.server and starts the launcher there (its window
# when a display is set: it updates the installation by itself as it opens, then Start opens the
# client; else "start --update"). The updated installation is build/demo/game. With
# --no-launcher it stops once the installation (still at 1.0.0.1) is made. Each step is printed
# as it starts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
launcher=1
if [ "${1:-}" = "--no-launcher" ]; then launcher=0; fi
if [ -z "${VEYRUN_DEMO_BUILT:-}" ]; then
  echo "demo.sh: building start, patchtool, veyrun and the demo game folder"
  "$root/tools/build.sh" release start patchtool veyrun demo >/dev/null
fi
demo="$root/build/demo"
echo "demo.sh: making the demo installation (1.0.0.1) and the patch server tree (a step to 1.0.0.2) under build/demo"
rm -rf "$demo"
mkdir -p "$demo/www/zelk-patch" "$demo/config"
# Both versions are the client's demo game folder; the step changes its readme.
cp -r "$root/build/release/demo/game" "$demo/v1"
mkdir -p "$demo/v1/docs"
cp -r "$demo/v1" "$demo/v2"
echo "readme 1.0.0.1" > "$demo/v1/docs/readme.txt"
echo "readme 1.0.0.2" > "$demo/v2/docs/readme.txt"
"$root/build/release/tools/patchtool/patchtool" step --old "$demo/v1" --new "$demo/v2" --out "$demo/www/zelk-patch" \
  --version 1.0.0.2 --ver-from 1.0.0.0
cp -r "$demo/v1" "$demo/game"
ln -s "$root/build/release/veyrun" "$demo/game/corvan.dat"
printf '[PROFILE]\nGameName = Corvanta Global\nVersion = 1.0.0.1\nGameDir = %s\n' "$demo/game" > "$demo/game/reg.ini"
if [ "$launcher" = 0 ]; then exit 0; fi
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export XDG_CONFIG_HOME="$demo/config"
"$root/build/release/tools/patchtool/patchtool" setting PatchHost 127.0.0.1
"$root/build/release/tools/patchtool/patchtool" setting UpdatePort "$port"
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$demo/www" >"$demo/http.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
  sleep 0.1
done
cd "$demo/game"
if [ -n "${DISPLAY:-}" ]; then
  echo "demo.sh: the launcher's window (start, patch server 127.0.0.1:$port): it updates the installation by itself, then Start runs the client"
  "$root/build/release/start"
else
  echo "demo.sh: no display: start --update brings the installation to 1.0.0.2 (patch server 127.0.0.1:$port)"
  "$root/build/release/start" --update
fi
