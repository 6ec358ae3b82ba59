#!/usr/bin/env bash
# The Windows build's TLS under Wine, against brokers of the host with a CA of the
# test's own: the broker trusted through MqttCaFile, or through the Windows root
# store once the CA is put in it; refused with a CA file of another CA, or through
# a store that does not hold it; a broker that wants a client certificate refuses
# a client without one and takes one whose key has a passphrase. Each row runs
# sonda_tls.exe once and looks in the broker's log for the capture.
# Usage: tls_wine.sh <wine-run> <prefix> <sonda_tls.exe>
set -euo pipefail
wine_run=$1 prefix=$2 sonda=$3
dir=$(mktemp -d)
broker_pid=
cleanup() {
  [ -n "$broker_pid" ] && kill "$broker_pid" 2>/dev/null || true
  # The CA a row put into the prefix's root store (by its SHA-1, the key's name).
  if [ -f "$dir/pki/ca.pem" ]; then
    huella=$(openssl x509 -in "$dir/pki/ca.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
    "$wine_run" reg delete "HKCU\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$huella" /f >/dev/null 2>&1 || true
  fi
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
export WINEPREFIX=$prefix

pki=$dir/pki
mkdir "$pki"
bash "$(dirname "$0")/pki-prueba.sh" "$pki" 'frase de prueba'
w() { [ -z "$1" ] && return; echo "Z:$pki/$1"; }

fallos=0
# <row> <broker wants a client cert> <ca> <cert> <key> <passphrase> <root store CA> <expected state>
caso() {
  local nombre=$1 exige=$2 ca=$3 cert=$4 key=$5 frase=$6 raiz=$7 esperado=$8
  local c=$dir/caso$((++n)) port
  mkdir "$c"
  port=$(free_port)
  {
    # As root, the broker would switch to the "mosquitto" user and lose the folder.
    printf 'listener %s 127.0.0.1\nallow_anonymous true\nuser %s\n' "$port" "$(id -un)"
    printf 'log_dest file %s/mosquitto.log\nlog_type all\n' "$c"
    printf 'cafile %s\ncertfile %s\nkeyfile %s\n' "$pki/ca.pem" "$pki/srv.pem" "$pki/srv.key"
    [ "$exige" = 1 ] && echo 'require_certificate true'
  } >"$c/mosquitto.conf"
  /usr/sbin/mosquitto -c "$c/mosquitto.conf" 2>"$c/broker.err" &
  broker_pid=$!
  local i
  for i in $(seq 50); do (exec 9<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break; sleep 0.1; done
  local args=("Z:$c/spool" "$port" prueba/wine "$(w "$ca")" "$(w "$cert")" "$(w "$key")" "$frase")
  [ -n "$raiz" ] && args+=(--raiz "Z:$pki/$raiz")
  local salida rc=0
  salida=$("$wine_run" "$sonda" "${args[@]}" 2>"$c/sonda.err") || rc=$?
  kill "$broker_pid" 2>/dev/null || true
  wait "$broker_pid" 2>/dev/null || true
  broker_pid=
  local publicadas
  publicadas=$(grep -c "Received PUBLISH from .*'prueba/wine/captura'" "$c/mosquitto.log" || true)
  local ultimo
  ultimo=$(printf '%s\n' "$salida" | tr -d '\r' | tail -1)
  local bien=1
  [ "$rc" = 0 ] && [[ "$ultimo" == *"$esperado"* ]] || bien=0
  if [[ "$esperado" == Conectado* ]]; then [ "$publicadas" -ge 1 ] || bien=0; else [ "$publicadas" = 0 ] || bien=0; fi
  if [ "$bien" = 1 ]; then
    echo "PASS $nombre: $ultimo"
  else
    echo "FAIL $nombre: rc $rc, state \"$ultimo\", captures on the broker $publicadas, expected \"$esperado\""
    cat "$c/sonda.err" "$c/broker.err"
    fallos=$((fallos + 1))
  fi
}
n=0
desconocida='fallo de TLS: el certificado del servidor no lo firma una autoridad de confianza'
caso 'CA propia'                    0 ca.pem      ''      ''              ''                ''     'Conectado a'
caso 'CA propia equivocada'         0 otra-ca.pem ''      ''              ''                ''     "$desconocida"
caso 'almacén de Windows sin la CA' 0 ''          ''      ''              ''                ''     "$desconocida"
caso 'almacén de Windows con la CA' 0 ''          ''      ''              ''                ca.pem 'Conectado a'
# Wine may deliver the connection's reset before the broker's alert: the words
# then say what is likely, in the same terms.
caso 'exige cliente, sin certificado' 1 ca.pem    ''      ''              ''                ''     'exige un certificado de cliente'
caso 'exige cliente, clave con frase' 1 ca.pem    cli.pem cli-cifrada.key 'frase de prueba' ''     'Conectado a'
[ "$fallos" = 0 ]
