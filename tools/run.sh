#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs what the system can do today: the
# launcher `start` updating a demo installation (the client's demo game folder) from a local patch
# server (tools/patchtool/demo.sh); then the client `veyrun` in the demo game folder logging in to
# the local test server (tools/loginserver): logo, loading screen, the login screen where the
# player types the demo account, the character selection and the world (the demo town with its
# townspeople, the other player walking with his pup (in a festival costume after a few seconds), a slime, a copper vein, a table, a farm plot
# and a haystack; the other player leaves, comes back and is renamed now and then). Headless
# it logs in by itself and enters the world with slot 0 (VEYRUN_LOGIN). With a display both windows show:
# the launcher's window updates the installation by itself as it opens, its Start button then
# starts the client in the installation and the run lasts until that client is closed; without
# one the launcher updates headless and the client runs in the updated installation, as its
# Start button runs it, under SDL's dummy drivers for some seconds, printing the screens it
# passes (VEYRUN_DEBUG), and is ended with SIGTERM like a closed window. The server is stopped
# when the client has ended. Arguments are passed on to the client, which then starts directly in
# a fresh demo installation, without the launcher and without the automatic login (with a
# display; for example "-viewstage 1", the map viewer). Each step is printed as it starts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
step() { echo "run.sh: $*"; }
step "checking the Debian packages (tools/setup.sh installs those that are missing)"
"$root/tools/setup.sh"
step "building veyrun, start, patchtool and the demo game folder in build/release (the build's progress follows)"
"$root/tools/build.sh" release veyrun start patchtool demo
# The test server needs the Debian Python with python3-lzo and python3-cryptography (as CMake
# prefers it over another python3 earlier on the PATH).
python=python3
if [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; fi
# The local test server on the ports the demo's server.xml names (login 6900, picture 6910) and
# the game ports message 4 and the moves between servers name (6901, 6902), with the demo
# accounts and world; its login answers carry two channel loads (the demo's second server has
# two channels). Two seconds after entering, the other player of the town joins the party (the
# party window at the left edge shows his face, which the picture port serves), and
# four seconds later he puts on his festival costume (a hat and a white robe); three seconds after
# entering the feature modules report the login and online rewards and the star cards (the
# star-card window opens with them), a second later two mails arrive (the new-mail icon shows: a
# click on it opens the mailbox with both mails listed and the newest shown; Reply, then Send,
# answers it, and the server logs the mail, request 256);
# ten seconds after entering the own character gains a level (the level line of the character
# window changes), three festival tokens come into the bag with a chat line, and the bank opens
# (the chat command "progress" does it again); five seconds after entering the friend window
# fills: three friends (Wren coming on-line), the black list, and Rook's friend request in a
# bubble over the own character; a minute later Wren goes off-line again (the chat command
# "friends" sends them again, "friends off" takes Wren off-line); at the same time the
# battle-pass season arrives (Alt+L then opens the battle-pass window with its prizes, Daily and
# Weekly its tasks); forty seconds after entering
# (once the friend request's bubble has gone: one request window over the own character at a
# time) Wren asks the own character to trade: his request shows over the own character and in
# the chat; Accept opens the trade window with his three herbs, his 1,500 and his lock, Lock and
# Trade conclude it (the herbs come into the bag), Close cancels it (the chat command "trade"
# asks again, "trade off" makes Wren cancel); seventy-five seconds after entering (the trade's
# request gone) he invites the own character to his party: the invitation shows over the own
# character and in the chat (the chat command "party invite" does it again); the own character's move path (request 4) is
# answered with its move (message 5). Twenty seconds after entering the slime attacks the own
# character (numbers fly up, hits sound, a miss shows) and hits the other player once; the own
# character falls and gets up three seconds later (the chat command "fight" does it again).
# On entering the world boss of the meadow is announced to appear ninety seconds later: the mini
# map's Boss button shows, and its window lists the boss with the countdown to its appearance,
# then to its end (the chat command "worldboss" announces it again and sends its ranking); the
# mini map's RC button opens the reward activities (the level gifts and the herb hunt, whose first
# reward waits to be claimed).
# Eight seconds after entering the server's words arrive: a system line, the banner text along
# the top, a result line and a notice box over the own character for half a minute (the chat
# command "notice"); twelve seconds after entering the Elder talks (the chat command "talk", or a
# click on the Elder): his talk window opens in the lower middle with his text, two options and
# two reward buttons; an option or Close ends it. The chat window sits
# in the bottom left corner: a click on its edit line, a typed line and Enter send it, and it
# comes back into the chat and over the own character's head for a few seconds (the "Party" tab
# left of the edit shows the party, whispered and system lines only, "All" everything); every twenty
# seconds the town's other player says a line there too (the chat command "chatter" makes him
# say the next one at once), and every thirty seconds one of the town's NPCs in turn says a line
# in a bubble above his head (the chat command "npcline"). The chat commands "banner TEXT",
# "speaker TEXT", "centre TEXT" and "boss" make the server announce: the text scrolls along the
# top, a speaker's line slides in above the bottom with a portrait, bounces, rests and leaves, a
# notice hangs a quarter down the screen, the world boss's words rest above the speaker's line
# and fly off toward the mini map; each is also written into the chat. The chat command "quest" takes the
# Elder's letter quest, does its step and finishes it, one turn a line ("quest drop" gives it
# up; "quest all" hands out both demo quests, and the quest-track window at the right edge of the
# screen follows them with their titles and steps). Alt+Q opens the quest window: its tabs list the taken quests, the quests that may be
# taken, the repeatable ones (the daily patrol, done a minute before entering, dimmed while it
# cools down, and the count of repeatable quests done below them) and the completed ones; a
# finished letter quest cools down there too. The chat command "mall" sends the item
# mall's goods, the mall bag and the points, as opening the mall does ("mall token" the store's
# page); Alt+I opens the mall window, which asks for them itself. The chat command "bank" opens the
# bank with two herbs and money (Deposit and Withdraw move money, items drag between bag and bank).
# The chat command "skillchange" opens the skill-change window (its cost line names the log;
# "skillchange free" costs nothing), "skillset" the class skill-set window: click a preset, Choose
# and OK send its skills; the tabs, Add and Remove fill the nine slots. The chat command "quiz" runs a quiz of three
# questions in the quiz window (a click on an answer answers it; the score sheet and the ranking
# follow the third). The chat command "house show" brings the own house into view in the town
# (right of the crossing, with its name, owner and waiting count on the panel above it); "house" takes the own
# character to its house map: the yard of level 1 stands at the entrance (hedges, fence posts and
# the house), an oak table and a flower pot on the wooden floor and a painting on the left wall's
# slot; "house furnish" there starts furnishing (the server sends the furniture for editing, the
# furniture window opens): a right click on a piece opens its menu, whose Move lets the next click
# put it down (a wall piece snaps to the clicked wall's slot, mirrored on a right wall), Bag lists
# the house storage's pieces (two flower pots, two oak tables and a painting, given when furnishing
# starts with the furniture recycler; choosing one lets the next click put it down), and Save
# sends the furniture; the recycler (used from the bag) opens the recycle window, into which five
# used pieces go to be recycled together; "house
# votes" sends the first page of the house's vote notes; "farm" there puts up two farm plots (a
# click on one opens its control: Water, Fertilise, Harvest); "hitparade" opens the house ranking
# (ranked houses, grades and scores, the billboard); "salon" gives a salon height ticket (using it
# opens the salon's height page: Shorter, Taller, OK buys); "salon 2", "salon 3" and "salon 4" give
# the hair style, hair colour and colour tickets (their pages list the choices: a row chosen
# dresses the preview, OK buys it). The demo account has the second password 2468: the bank that opens ten seconds after
# entering and Wren's trade request first ask for it on the keypad window (its buttons type the
# digits, OK sends them; three wrong ones lock it for 30 seconds), and the chat command "captcha"
# shows the picture challenge: type the digits of its picture and OK (the server tells whether the
# answer was right). The chat command "game" makes Wren offer a stone game ("game 4" the flipping
# stones): Play in his offer over the own character opens the game's window at the right, where a
# click on the board places a stone and he answers with his; Resign and Leave end the game. The bag's
# Stall button (Alt+B) opens the own stall: bag items dragged onto its lists get a price, Open
# opens the stall; the chat command "stall" gives a stall licence and puts up Wren's stall sign,
# whose Look shows his stall to buy from (a row click, Buy, Confirm). Out of a guild Alt+F opens the founding window and, beside it on the left, the
# guild-application window, which asks the server for its lists: the server's three guilds fill
# its rows (Info shows a guild's line under them, Apply applies and Withdraw takes it back, the
# tabs show every guild, a camp's or the own applications).
# The picture port serves the faces of the demo's players (Wren's shows in the party window when
# he joins the party, and on his name plate while names and pictures are shown over players).
faces="$root/build/demo/faces"
"$python" "$root/content/demo/pictures.py" --faces "$faces"
step "starting the local test server (tools/loginserver: login 6900, picture 6910, game 6901 and 6902)"
"$python" "$root/tools/loginserver/loginserver.py" serve --login-port 6900 --picture-port 6910 --pictures "$faces" \
  --game-port 6901 --game2-port 6902 --channels 35,90 --party-after 2 --pet-after 3 --costume-after 6 --modules-after 3 \
  --progress-after 10 --mail-after 4 --friends-after 5 --battlepass-after 5 --offers-after 6 --trade-after 40 --party-invite-after 75 --fight-after 20 \
  --notice-after 8 --talk-after 12 --chatter-every 20 --npc-every 30 --self-move --second-password 2468 >/dev/null &
server=$!
trap 'kill -TERM "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
if [ $# -gt 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # Arguments go to the client, started directly in a fresh demo installation (for example
  # "-viewstage 1", the map viewer; the demo's veyrun.ini sets Debug = 1, which it needs).
  step "making the demo installation build/demo/game (no launcher: the arguments go to the client)"
  VEYRUN_DEMO_BUILT=1 "$root/tools/patchtool/demo.sh" --no-launcher
  cd "$root/build/demo/game"
  step "starting veyrun $* in build/demo/game"
  status=0
  "$root/build/release/veyrun" "$@" || status=$?
  echo "run.sh: veyrun ended with status $status"
  exit "$status"
fi
VEYRUN_DEMO_BUILT=1 "$root/tools/patchtool/demo.sh"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # The launcher's Start button started the client in the installation and closed itself: the
  # player logs in there (VEYRUN_LOGIN="demo demo1234 0" in the environment logs in by itself and
  # enters the game with slot 0). The run lasts as long as that client.
  # The launcher starts it by its path in the installation ("/…/build/demo/game/./corvan.dat").
  game="^$root/build/demo/game/(\./)?corvan\.dat\$"
  if pgrep -f "$game" >/dev/null; then
    echo "run.sh: the client runs: log in as demo with the password demo1234 (click the account field,"
    echo "run.sh: type, Tab, type the password, Enter); in the town Alt+L opens the battle pass (from"
    echo "run.sh: five seconds after entering), Alt+N the crown page (the new crown marked red until"
    echo "run.sh: its row is clicked); a chat line to the merchant (\"Merchant, hello\", Enter)"
    echo "run.sh: opens his roulette: Spin turns the wheel, the log beside it lists the prizes (the"
    echo "run.sh: pointer on Prizes, Spin or a log row shows their tooltips); close"
    echo "run.sh: the window to end"
    while pgrep -f "$game" >/dev/null; do sleep 1; done
  else
    echo "run.sh: the launcher was closed without starting the game"
  fi
  exit 0
fi
# Headless: the client in the updated installation, started as the launcher's Start button starts
# it (its veyrun.ini sets Debug = 1, which the automatic login needs). The installation is made
# anew by every run, so the settings the client saves on exit (the window size the dummy display
# allows) do not reach the next run. The debug lines name each screen: proc 5 logo, 7 loading,
# 2 login, 3 character selection, 1 the world ("stage in game map 1": the demo town).
cd "$root/build/demo/game"
step "no display: veyrun logs in as demo and enters the world headless (SDL dummy drivers) for 20 seconds"
VEYRUN_DEBUG=1 VEYRUN_LOGIN="${VEYRUN_LOGIN:-demo demo1234 0}" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  ./corvan.dat "$@" 2> >(grep --line-buffered -E '^(proc [0-9]|stage (in game|music|leaves|connection lost))' >&2) &
client=$!
sleep 20
kill -TERM "$client" 2>/dev/null || true
status=0
wait "$client" || status=$?
echo "run.sh: veyrun ended with status $status"
exit "$status"
