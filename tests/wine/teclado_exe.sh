#!/usr/bin/env bash
# The keyboard output of Pesalink.exe under Wine, into Wine's own Notepad: the scale
# is a pty that is Wine's COM1, the hot key is pressed with SendInput by a helper,
# and what Notepad received is read back from its edit control with WM_GETTEXT.
# Usage: teclado_exe.sh <wine-run> <prefix> <Pesalink.exe> <teclado_ayudante.exe>
set -euo pipefail
wine_run=$1 prefix=$2 exe=$3 ayudante=$4
here=$(cd "$(dirname "$0")" && pwd)

dir=$(mktemp -d)
xvfb_pid= escala_pid= exe_pid= bloc_pid=
cleanup() {
  exec 3>&- 2>/dev/null || true
  for p in $exe_pid $bloc_pid $escala_pid $xvfb_pid; do kill "$p" 2>/dev/null || true; done
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "Notepad holds: $(bloc | od -c | head -5)" >&2
  echo "in front: $(ayuda foco || true)" >&2
  for f in "$dir"/*.log; do [ -s "$f" ] && { echo "--- $f" >&2; tail -20 "$f" >&2; }; done
  exit 1
}
until_ok() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}
ayuda() { WINE_DISPLAY=$DISPLAY "$wine_run" "$ayudante" "$@" 2>>"$dir/ayudante.log"; }
bloc() { ayuda leer || true; }
bloc_es() { [ "$(bloc)" = "$(printf "$1")" ]; }
trama() { echo "$1" >&3; sleep 0.6; }
# Notepad in front, as the operator's click would leave it.
al_frente() { ayuda frente "$1" || xdotool search --name "$1" windowfocus 2>/dev/null || true; }

Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$dir/display" 2>"$dir/xvfb.log" &
xvfb_pid=$!
until_ok 10 test -s "$dir/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$dir/display")"

mkfifo "$dir/escala.in"
/usr/bin/python3 "$here/escala_pty.py" <"$dir/escala.in" >"$dir/escala.out" 2>"$dir/escala.log" &
escala_pid=$!
exec 3>"$dir/escala.in"
until_ok 10 test -s "$dir/escala.out" || fail "the scale gave no port"
pty=$(head -1 "$dir/escala.out")
echo "ST,GS,+   0.000kg" >&3

export WINEPREFIX=$prefix
"$wine_run" reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$pty" /f >/dev/null
wineserver -w

mkdir "$dir/app" "$dir/registro"
cp "$exe" "$dir/app/Pesalink.exe"
printf '[Comunicacion]\r\nPort=COM1\r\nBaudRate=9600\r\nAutoConnect=1\r\n[Integracion]\r\nTeclado=1\r\nTecladoDisparo=Tecla,Captura\r\nTecladoFormato=coma\r\nAutoCapture=1\r\nAutoCaptureMin=1\r\nVigilarEnlace=1\r\nSinDatosSegundos=2\r\nCaptureLogFolder=Z:%s\r\n' \
  "$dir/registro" >"$dir/app/bascula_config.ini"
filas() { cat "$dir"/registro/pesadas_*.csv 2>/dev/null | grep -c '^[0-9]' || true; }

WINE_DISPLAY=$DISPLAY "$wine_run" "$dir/app/Pesalink.exe" >"$dir/exe.log" 2>&1 &
exe_pid=$!
until_ok 60 bash -c "xdotool search --onlyvisible --name 'DSD TECH SH-B35' >/dev/null 2>&1" ||
  fail "Pesalink's window did not show"
WINE_DISPLAY=$DISPLAY "$wine_run" notepad.exe >"$dir/notepad.log" 2>&1 &
bloc_pid=$!
until_ok 30 bash -c "'$wine_run' '$ayudante' leer >/dev/null 2>&1" || fail "Notepad did not start"
al_frente Notepad

# Hands-free: the load that settles is captured and typed, once.
trama "ST,GS,+  12.450kg"
until_ok 10 bloc_es '12,450\r\n' || fail "the hands-free capture typed nothing"
sleep 1.5
bloc_es '12,450\r\n' || fail "the same load was typed again"
echo "hands-free capture typed 12,450 + Enter into Notepad"

# The hot key, pressed while Notepad has the focus.
ayuda tecla F9 || fail "the helper could not press F9"
until_ok 10 bloc_es '12,450\r\n12,450\r\n' || fail "the hot key typed nothing"
echo "the hot key typed 12,450 + Enter"

# The next load, once it settles.
trama "ST,GS,+   0.000kg"
trama "ST,GS,+   3.200kg"
until_ok 10 bloc_es '12,450\r\n12,450\r\n3,200\r\n' || fail "the second load was not typed"
texto='12,450\r\n12,450\r\n3,200\r\n'

# A moving load, then an overload: the hot key types nothing.
trama "US,GS,+   5.000kg"
ayuda tecla F9
sleep 3.5
bloc_es "$texto" || fail "a moving load was typed"
trama "OL,GS,+    .  kg"
ayuda tecla F9
sleep 1
bloc_es "$texto" || fail "an overload was typed"
echo "moving and overload: nothing typed"

# Pesalink in front: the hot key captures, as F5 does, and types nothing.
trama "ST,GS,+   5.000kg"
antes=$(filas)
al_frente 'DSD TECH SH-B35'
ayuda tecla F9
until_ok 10 bash -c "[ \"\$(cat '$dir'/registro/pesadas_*.csv | grep -c '^[0-9]')\" -gt $antes ]" ||
  fail "the hot key in Pesalink did not capture (rows: $(filas))"
sleep 0.5
bloc_es "$texto" || fail "something was typed while Pesalink was in front"
echo "Pesalink in front: captured, nothing typed"

# The link lost: nothing typed.
al_frente Notepad
echo cerrar >&3
sleep 3
ayuda tecla F9
sleep 1
bloc_es "$texto" || fail "something was typed after the link was lost"
echo "lost link: nothing typed"
