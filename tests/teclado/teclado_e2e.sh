#!/usr/bin/env bash
# The real program on an X server (Xvfb, the xcb platform) against the virtual
# scale, typing into an X client of the tests' own: hands-free captures and the hot
# key type, a moving load and a lost link type nothing, and with Pesalink's own
# window in front the hot key captures and types nothing. The system's locale
# gives the decimal comma.
#   teclado_e2e.sh <Pesalink> <vscale> <destino_x11>
set -euo pipefail
pesalink=$1 vscale=$2 destino=$3
tmp=$(mktemp -d)
pids=()
cleanup() {
  exec 3>&- 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
recibido() { cat "$tmp/recibido.txt" 2>/dev/null || true; }
fail() {
  echo "FAIL: $*" >&2
  echo "received: $(recibido | od -c | head -3)" >&2
  for f in "$tmp"/*.log; do [ -s "$f" ] && { echo "--- $f" >&2; tail -20 "$f" >&2; }; done
  exit 1
}
esperar() {
  local limite=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$limite" ] || return 1
    sleep 0.1
  done
}
es() { [ "$(recibido)" = "$(printf "$1")" ]; }
filas() { cat "$tmp"/registro/pesadas_*.csv 2>/dev/null | grep -c '^[0-9]' || true; }

# The program lists links in /dev to pseudo-terminals, which only root can make.
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root for a /dev link to the virtual scale's port"
  exit 77
fi
enlace=/dev/ttyVSCALE$$

Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
esperar 10 test -s "$tmp/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$tmp/display")"

mkfifo "$tmp/vscale.in"
"$vscale" --seed 7 --drift 0 --settle 4 --rate 10 --link "$enlace" <"$tmp/vscale.in" >"$tmp/vscale.out" 2>"$tmp/vscale.log" &
vscale_pid=$!
pids+=($vscale_pid)
exec 3>"$tmp/vscale.in"
esperar 10 test -L "$enlace" || fail "vscale made no link"

mkdir -p "$tmp/bin" "$tmp/registro"
cp "$pesalink" "$tmp/bin/Pesalink"
cat >"$tmp/bin/bascula_config.ini" <<INI
[Comunicacion]
Port=$enlace
BaudRate=9600
AutoConnect=1
[Integracion]
Teclado=1
TecladoDisparo=Tecla,Captura
AutoCapture=1
AutoCaptureMin=1
VigilarEnlace=1
CaptureLogFolder=$tmp/registro
INI

"$destino" "$tmp/recibido.txt" "Hoja de cálculo" >"$tmp/destino.out" 2>"$tmp/destino.log" &
pids+=($!)
esperar 10 test -s "$tmp/destino.out" || fail "the target did not start"
ventana=$(cut -d' ' -f2 "$tmp/destino.out")

LC_ALL=es_ES.UTF-8 QT_QPA_PLATFORM=xcb "$tmp/bin/Pesalink" >"$tmp/pesalink.log" 2>&1 &
app=$!
pids+=($app)
# The program's mapped top-level window: the one with its pid that is viewable.
propia() {
  for id in $(xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ {print $1}'); do
    if [ "$(xprop -id "$id" _NET_WM_PID 2>/dev/null | awk -F' = ' '{print $2}')" = "$app" ] &&
      xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return
    fi
  done
}
visible() { [ -n "$(propia)" ]; }
esperar 30 visible || fail "Pesalink's window did not show"
sleep 1 # connected, the first frames read
xdotool windowfocus "$ventana"

# Hands-free: the load is captured and typed once it settles, once.
echo "load 12.45" >&3
esperar 15 es '12,450\n' || fail "the hands-free capture typed nothing"
sleep 1
es '12,450\n' || fail "the same load was typed again"
xdotool key F9
esperar 5 es '12,450\n12,450\n' || fail "the hot key typed nothing"
echo "hands-free capture and hot key typed 12,450 + Enter"

# A moving load: the hot key waits 3 s and gives up; the capture types it later.
echo "unload" >&3
sleep 4.5
echo "load 7" >&3
sleep 0.3
xdotool key F9
sleep 3.5
es '12,450\n12,450\n' || fail "a moving load was typed"
esperar 10 es '12,450\n12,450\n7,000\n' || fail "the settled load was not typed"
echo "moving: nothing; settled: typed once"

# Pesalink in front: the hot key captures and types nothing.
antes=$(filas)
xdotool windowfocus "$(propia)"
sleep 0.3
xdotool key F9
capturado() { [ "$(filas)" -gt "$antes" ]; }
esperar 5 capturado || fail "the hot key in Pesalink did not capture"
sleep 0.5
es '12,450\n12,450\n7,000\n' || fail "something was typed while Pesalink was in front"
echo "Pesalink in front: captured, nothing typed"

# The scale gone: nothing typed.
xdotool windowfocus "$ventana"
kill "$vscale_pid"
sleep 2
xdotool key F9
sleep 1
es '12,450\n12,450\n7,000\n' || fail "something was typed after the link was lost"
echo "lost link: nothing typed"
