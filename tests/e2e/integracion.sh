#!/usr/bin/env bash
# The real program, offscreen, against the virtual scale, serving the weight:
# hands-free capture of each load once it settles, the capture log on disk at
# the moment of the capture (checked by killing the program with SIGKILL right
# after one), the API read with curl and a WebSocket client, and MQTT over TLS
# through a real Mosquitto broker that wants a client certificate, with a CA of
# the test's own, read with mosquitto_sub, last will included.
#   integracion.sh <Pesalink> <vscale>
set -euo pipefail
pesalink=$1
vscale=$2
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for f in "$tmp"/*.log; do echo "--- $f" >&2; tail -20 "$f" >&2; done; exit 1; }
# Waits up to $1 seconds for the command after it to succeed.
esperar() {
  local limite=$(( $(date +%s) + $1 )); shift
  until "$@"; do
    [ "$(date +%s)" -lt "$limite" ] || return 1
    sleep 0.1
  done
}
puerto_libre() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
filas() { [ -f "$registro" ] && grep -c '^[0-9][0-9]*;' "$registro" || echo 0; }
filas_son() { [ "$(filas)" = "$1" ]; }

api=$(puerto_libre)
mqtt=$(puerto_libre)

# The program lists serial ports, and links in /dev to pseudo-terminals, so the
# scale's port needs such a link, which only root can make.
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root for a /dev link to the virtual scale's port"
  exit 77
fi
enlace=/dev/ttyVSCALE$$

# The scale, with operator commands through a fifo.
mkfifo "$tmp/vscale.in"
"$vscale" --seed 7 --drift 0 --settle 0.5 --rate 10 --link "$enlace" < "$tmp/vscale.in" > "$tmp/vscale.out" 2> "$tmp/vscale.log" &
pids+=($!)
exec 3> "$tmp/vscale.in"
esperar 10 test -L "$enlace" || fail "vscale made no link"
pty=$enlace

# The broker, and a subscriber that prints every message with its topic.
pki=$tmp/pki
mkdir "$pki"
bash "$(dirname "$0")/../integration/mqtt/pki-prueba.sh" "$pki" 'sin uso' || fail "no certificates"
# As root, the broker would switch to the "mosquitto" user and lose the folder.
printf 'listener %s 127.0.0.1\nallow_anonymous true\nuser %s\ncafile %s\ncertfile %s\nkeyfile %s\nrequire_certificate true\n' \
  "$mqtt" "$(id -un)" "$pki/ca.pem" "$pki/srv.pem" "$pki/srv.key" > "$tmp/mosquitto.conf"
/usr/sbin/mosquitto -c "$tmp/mosquitto.conf" > "$tmp/mosquitto.log" 2>&1 &
pids+=($!)
esperar 10 bash -c "exec 9<>/dev/tcp/127.0.0.1/$mqtt" 2>/dev/null || fail "the broker did not start"
mosquitto_sub -h 127.0.0.1 -p "$mqtt" --cafile "$pki/ca.pem" --cert "$pki/cli.pem" --key "$pki/cli.key" \
  -q 1 -v -t 'pesalink/prueba/#' > "$tmp/sub.log" 2>&1 &
pids+=($!)

# The program in a folder of its own, its settings file beside it.
mkdir -p "$tmp/bin" "$tmp/registro"
cp "$pesalink" "$tmp/bin/Pesalink"
cat > "$tmp/bin/bascula_config.ini" <<INI
[Comunicacion]
Port=$pty
BaudRate=9600
AutoConnect=1
[Integracion]
AutoCapture=1
AutoCaptureMin=5
CaptureLogFolder=$tmp/registro
ApiEnabled=1
ApiPort=$api
MqttEnabled=1
MqttHost=127.0.0.1
MqttPort=$mqtt
MqttTopic=pesalink/prueba
MqttTls=1
MqttCaFile=$pki/ca.pem
MqttCertFile=$pki/cli.pem
MqttKeyFile=$pki/cli.key
INI
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$tmp/bin/Pesalink" > "$tmp/pesalink.log" 2>&1 &
programa=$!
pids+=($programa)

conectado() { curl -sf "http://127.0.0.1:$api/api/peso" | grep -q '"conectado": *true'; }
esperar 20 conectado || fail "the API never showed a connected scale"

# A WebSocket client collects what the program pushes from now on.
/usr/bin/python3 - "$api" > "$tmp/ws.log" 2>&1 <<'PY' &
import asyncio, sys, websockets
async def main():
    async with websockets.connect(f"ws://127.0.0.1:{sys.argv[1]}/ws") as ws:
        async for m in ws:
            print(m, flush=True)
asyncio.run(main())
PY
pids+=($!)
esperar 10 grep -q '"tipo": *"peso"' "$tmp/ws.log" || fail "no reading over the WebSocket"

# A token was made for the API enabled without one, and kept out of the file.
grep -q '^ApiToken=.' "$tmp/bin/bascula_config.ini" || fail "no token entry in the settings file"

# Nothing under the minimum is captured; each load once it settles, once.
registro="$tmp/registro/pesadas_$(date +%Y%m%d).csv"
sleep 1
filas_son 0 || fail "a capture with no load on the scale"
echo "load 8" >&3
esperar 15 filas_son 1 || fail "the first load was not captured"
sleep 1.5
filas_son 1 || fail "the same load was captured twice"
echo "unload" >&3
esperar 15 bash -c "curl -sf http://127.0.0.1:$api/api/peso | grep -q '\"neto\": *0[,}]'" || fail "the load never came off"
echo "load 12" >&3
# Killed the moment the second row is on disk: nothing the program still held
# back may be missing.
esperar 15 filas_son 2 || fail "the second load was not captured"
kill -KILL "$programa"
wait "$programa" 2>/dev/null || true

grep -q $'^1;.*;8[.,]000;0[.,]000;8[.,]000;kg;Estable\r$' "$registro" || fail "first row: $(cat "$registro")"
grep -q $'^2;.*;12[.,]000;0[.,]000;12[.,]000;kg;Estable\r$' "$registro" || fail "second row: $(cat "$registro")"
head -c 3 "$registro" | cmp -s - <(printf '\xEF\xBB\xBF') || fail "no byte-order mark"
[ "$(grep -c 'Num;Fecha;Hora' "$registro")" = 1 ] || fail "header missing or repeated"

# The WebSocket saw both captures; MQTT got both, the readings, the state and,
# once the program was killed, its last will.
[ "$(grep -c '"tipo": *"captura"' "$tmp/ws.log")" = 2 ] || fail "WebSocket captures: $(grep -c captura "$tmp/ws.log")"
esperar 10 grep -q '^pesalink/prueba/estado desconectado' "$tmp/sub.log" || fail "no last will"
grep -q '^pesalink/prueba/estado conectado' "$tmp/sub.log" || fail "no connected state"
grep -q '^pesalink/prueba/peso {' "$tmp/sub.log" || fail "no reading over MQTT"
[ "$(grep -c '^pesalink/prueba/captura {' "$tmp/sub.log")" = 2 ] || fail "MQTT captures: $(grep -c captura "$tmp/sub.log")"
grep '^pesalink/prueba/captura {' "$tmp/sub.log" | head -1 | grep -q '"neto": *8[,}]' || fail "MQTT capture content"
echo "PASS: hands-free capture, capture log after SIGKILL, API, WebSocket and MQTT against the real program"
