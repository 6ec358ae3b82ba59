#!/usr/bin/env bash
# The title bar as the window system sees it: the real program on an X server
# of its own, its _NET_WM_NAME and WM_NAME read back with xprop.
# Usage: titulo_ventana.sh PATH/TO/Pesalink
set -euo pipefail
programa=$1
esperado='Comunicación de Báscula RS232 / Bluetooth - DSD TECH SH-B35'
export LC_ALL=C.UTF-8

dir=$(mktemp -d)
xvfb=
app=
terminar() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap 'terminar || true' EXIT

# A copy in a folder of its own, so its settings file starts from the defaults.
cp "$programa" "$dir/Pesalink"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/pantalla" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$dir/pantalla" ] && break; sleep 0.1; done
[ -s "$dir/pantalla" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$dir/pantalla")"

QT_QPA_PLATFORM=xcb "$dir/Pesalink" >"$dir/salida" 2>&1 &
app=$!

# The program's mapped top-level window: the one with its pid that is viewable.
ventana=
for _ in $(seq 200); do
  for id in $(xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ {print $1}'); do
    pid=$(xprop -id "$id" _NET_WM_PID 2>/dev/null | awk -F' = ' '{print $2}')
    if [ "$pid" = "$app" ] && xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
      ventana=$id
      break 2
    fi
  done
  kill -0 "$app" 2>/dev/null || { echo "Pesalink ended early:"; cat "$dir/salida"; exit 1; }
  sleep 0.1
done
[ -n "$ventana" ] || { echo "no window of Pesalink appeared"; exit 1; }

fallos=0
for propiedad in _NET_WM_NAME WM_NAME; do
  linea=$(xprop -id "$ventana" -notype "$propiedad")
  valor=${linea#*= \"}
  valor=${valor%\"}
  if [ "$valor" = "$esperado" ]; then
    echo "$propiedad: \"$valor\""
  else
    echo "$propiedad is \"$valor\", expected \"$esperado\" ($linea)"
    fallos=1
  fi
done
exit $fallos
