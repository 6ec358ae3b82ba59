#!/usr/bin/env bash
# Pesalink.exe end to end under Wine. The virtual scale runs on a pty that is
# Wine's COM1; the program starts on a private X server with the windows platform
# plugin, connects by itself from the settings file beside it, shows the weight
# (read back through the clipboard after F5 and "Copiar al Portapapeles"), and
# serves the weight through its API, capture log and MQTT (over TLS to a broker
# that wants a client certificate, whose key has a passphrase), and writes its
# settings in the ANSI code page when it is closed.
# Usage: pesalink_exe.sh <wine-run> <prefix> <Pesalink.exe> <vscale> [screenshot.png]
set -euo pipefail
wine_run=$1 prefix=$2 exe=$3 vscale=$4 shot=${5:-}
title='Comunicación de Báscula RS232 / Bluetooth - DSD TECH SH-B35'

dir=$(mktemp -d)
xvfb_pid= vscale_pid= exe_pid= broker_pid= sub_pid=
cleanup() {
  for p in $exe_pid $vscale_pid $xvfb_pid $sub_pid $broker_pid; do kill "$p" 2>/dev/null || true; done
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
fail() {
  echo "FAIL: $*" >&2
  for f in "$dir"/*.log; do [ -s "$f" ] && { echo "--- $f" >&2; tail -20 "$f" >&2; }; done
  [ -n "${DISPLAY:-}" ] && xwininfo -root -children 2>/dev/null | grep '"' >&2
  exit 1
}
# Polls a command until it succeeds, for at most the given seconds.
until_ok() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

[ -x "$vscale" ] || fail "no virtual scale at $vscale (build the native tree first: scripts/build)"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb_pid=$!
until_ok 10 test -s "$dir/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$dir/display")"

"$vscale" --weight 12.5 --drift 0 --seed 7 --settle 0.5 --no-stdin >"$dir/vscale.out" 2>"$dir/vscale.log" &
vscale_pid=$!
until_ok 10 test -s "$dir/vscale.out" || fail "vscale gave no port"
pty=$(head -1 "$dir/vscale.out")

export WINEPREFIX=$prefix
"$wine_run" reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$pty" /f >/dev/null
wineserver -w

# The program's own folder: the settings file lives beside the exe. The adapter's
# name carries an accent, to see which code page the file is written in.
mkdir "$dir/app"
cp "$exe" "$dir/app/Pesalink.exe"
printf '[Comunicacion]\r\nPort=COM1\r\nBluetoothDeviceName=B\xe1scula \xd1and\xfa\r\nBaudRate=9600\r\nAutoConnect=1\r\n' \
  >"$dir/app/bascula_config.ini"
# The weight served to other programs: the local API, read from Linux with curl
# (Wine's sockets are the host's), the capture log, and MQTT through a broker here.
api=$(free_port)
mqtt=$(free_port)
mkdir "$dir/registro"
# The broker's certificates from a CA of the test's own, named by MqttCaFile (Wine's
# root store is the host's, which does not know it); the passphrase is typed into
# the file by hand, as the next save protects it.
pki="$dir/pki"
mkdir "$pki"
bash "$(dirname "$0")/../integration/mqtt/pki-prueba.sh" "$pki" 'frase de prueba' || fail "no certificates"
printf '[Integracion]\r\nApiEnabled=1\r\nApiPort=%s\r\nCaptureLogFolder=Z:%s\r\nMqttEnabled=1\r\nMqttHost=127.0.0.1\r\nMqttPort=%s\r\nMqttTopic=pesalink/wine\r\nMqttTls=1\r\nMqttCaFile=Z:%s\r\nMqttCertFile=Z:%s\r\nMqttKeyFile=Z:%s\r\nMqttKeyPassword=frase de prueba\r\n' \
  "$api" "$dir/registro" "$mqtt" "$pki/ca.pem" "$pki/cli.pem" "$pki/cli-cifrada.key" >>"$dir/app/bascula_config.ini"
# As root, the broker would switch to the "mosquitto" user and lose the folder.
printf 'listener %s 127.0.0.1\nallow_anonymous true\nuser %s\ncafile %s\ncertfile %s\nkeyfile %s\nrequire_certificate true\n' \
  "$mqtt" "$(id -un)" "$pki/ca.pem" "$pki/srv.pem" "$pki/srv.key" >"$dir/mosquitto.conf"
/usr/sbin/mosquitto -c "$dir/mosquitto.conf" >"$dir/mosquitto.log" 2>&1 &
broker_pid=$!
until_ok 10 bash -c "exec 9<>/dev/tcp/127.0.0.1/$mqtt" 2>/dev/null || fail "the broker did not start"
mosquitto_sub -h 127.0.0.1 -p "$mqtt" --cafile "$pki/ca.pem" --cert "$pki/cli.pem" --key "$pki/cli.key" \
  -q 1 -v -t 'pesalink/wine/#' >"$dir/sub.log" 2>&1 &
sub_pid=$!

started=$(date +%s.%N)
WINE_DISPLAY=$DISPLAY "$wine_run" "$dir/app/Pesalink.exe" >"$dir/exe.log" 2>&1 &
exe_pid=$!
window() { xdotool search --onlyvisible --name 'DSD TECH SH-B35' 2>/dev/null | head -1 || true; }
mapped() { [ -n "$(window)" ]; }
until_ok 60 mapped || fail "no window mapped within 60 s"
mapped=$(date +%s.%N)
win=$(window)
echo "window mapped $(awk "BEGIN{printf \"%.2f\", $mapped - $started}") s after launch"

shown=$(xprop -id "$win" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
[ "$shown" = "$title" ] || fail "title is \"$shown\", expected \"$title\""

# F5 once the scale has settled (the API says so); then the copy button puts the
# big display's text on the clipboard, which Wine hands to X.
estable() { curl -sf "http://127.0.0.1:$api/api/peso" | grep -q '"neto": *12.5[,}].*"estable": *true\|"estable": *true.*"neto": *12.5[,}]'; }
until_ok 30 estable || fail "no stable 12.5 from the API: $(curl -sf "http://127.0.0.1:$api/api/peso")"
if [ -n "$shot" ]; then
  xwd -id "$win" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shot.tmp" && mv "$shot.tmp" "$shot"
fi
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
xdotool key F5
# "Copiar al Portapapeles": the action bar starts 303 px down the client area, the
# button 608 px across and 10 px down it, 150 x 35.
xdotool mousemove --window "$win" $((608 + 75)) $((303 + 10 + 17)) click 1
clipboard() { xclip -selection clipboard -o 2>/dev/null || true; }
weight_copied() { clipboard | grep -q '12[.,]500'; }
until_ok 10 weight_copied || fail "the clipboard holds \"$(clipboard)\", not the weight 12.500"
echo "clipboard: \"$(clipboard)\""
# The box that confirms the copy takes the focus; Enter closes it.
xdotool key Return
sleep 0.5

# The API answers from the Windows program with the live weight and the capture,
# the capture is in the day's log, and the broker got the reading and the capture.
peso() { curl -sf "http://127.0.0.1:$api/api/peso" || true; }
until_ok 10 bash -c "curl -sf http://127.0.0.1:$api/api/peso | grep -q '\"neto\": *12.5[,}]'" ||
  fail "the API answered \"$(peso)\""
curl -sf "http://127.0.0.1:$api/api/capturas" | grep -q '"numero": *1[,}]' || fail "the API has no capture"
echo "API: $(peso)"
registro=$(ls "$dir"/registro/pesadas_*.csv 2>/dev/null | head -1)
[ -n "$registro" ] && grep -qa $'^1;.*;12[.,]500;' "$registro" || fail "no capture in the log"
until_ok 10 grep -q '^pesalink/wine/captura {' "$dir/sub.log" || fail "no capture over MQTT: $(cat "$dir/sub.log")"
grep -q '^pesalink/wine/peso {' "$dir/sub.log" || fail "no reading over MQTT"
# The token is kept by the system's data protection, not in the clear.
grep -qa $'^ApiToken=dpapi:' "$dir/app/bascula_config.ini" || fail "the token is not protected: $(grep -a ApiToken "$dir/app/bascula_config.ini")"

# The Integración page's picture beside the first: the wheel over the tabs turns
# them, four notches from the first tab to the fifth.
if [ -n "$shot" ]; then
  xdotool mousemove --window "$win" 40 $((358 + 13))
  for _ in 1 2 3 4; do xdotool click 5; done
  sleep 0.5 # the page is painted
  xwd -id "$win" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shot.tmp" &&
    mv "$shot.tmp" "${shot%.png}-integracion.png"
fi

# Closing asks the window to close (WM_CLOSE), as the title bar's button does.
"$wine_run" taskkill /im Pesalink.exe >/dev/null 2>&1 || true
closed() { ! kill -0 "$exe_pid" 2>/dev/null; }
until_ok 20 closed || fail "the program did not close"
exe_pid=

ini="$dir/app/bascula_config.ini"
grep -qa $'^Port=COM1\r$' "$ini" || fail "settings file lost the port: $(cat -A "$ini")"
grep -qa $'^AutoConnect=1\r$' "$ini" || fail "settings file lost auto-connect"
grep -qa $'^BluetoothDeviceName=B\xe1scula \xd1and\xfa\r$' "$ini" ||
  fail "the adapter's name is not in the ANSI code page: $(grep -a BluetoothDeviceName "$ini" | od -c | head -3)"
echo "settings written beside the exe in the ANSI code page"
