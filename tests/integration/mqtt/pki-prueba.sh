#!/usr/bin/env bash
# A small PKI for the TLS tests, made with the openssl command into a folder:
#   ca.pem ca.key            the CA the broker's certificates come from
#   otra-ca.pem              a CA nobody uses: trusting it alone must fail
#   srv.pem srv.key          the broker on 127.0.0.1 (and localhost)
#   srv-otro.pem             the same key under another name only
#   cli.pem cli.key          a client certificate of the CA
#   cli-cifrada.key          that key under the passphrase <frase>
#   cli-otra.pem             a client certificate of the other CA (key cli.key)
# Usage: pki-prueba.sh <folder> <frase>
set -euo pipefail
dir=$1 frase=$2
cd "$dir"
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
q() { openssl "$@" >/dev/null 2>&1 || { echo "pki-prueba: openssl $* failed" >&2; openssl "$@" >&2; exit 1; }; }
q req -x509 "${ec[@]}" -days 2 -subj "/CN=Prueba CA" -keyout ca.key -out ca.pem
q req -x509 "${ec[@]}" -days 2 -subj "/CN=Otra CA" -keyout otra-ca.key -out otra-ca.pem
# <out> <key> <CA> <subject> <extensions>
firmar() {
  printf '%s\n' "$5" >"$1.ext"
  q req -new -key "$2" -subj "$4" -out "$1.csr"
  q x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -CAcreateserial -days 2 -extfile "$1.ext" -out "$1"
  rm -f "$1.csr" "$1.ext"
}
q genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out srv.key
q genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out cli.key
firmar srv.pem srv.key ca /CN=broker 'subjectAltName=IP:127.0.0.1,DNS:localhost'
firmar srv-otro.pem srv.key ca /CN=otro 'subjectAltName=DNS:otro.example'
firmar cli.pem cli.key ca /CN=bascula 'extendedKeyUsage=clientAuth'
firmar cli-otra.pem cli.key otra-ca /CN=bascula 'extendedKeyUsage=clientAuth'
q pkey -in cli.key -aes256 -passout "pass:$frase" -out cli-cifrada.key
