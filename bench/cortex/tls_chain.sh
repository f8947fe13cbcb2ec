#!/usr/bin/env bash
# Makes the TLS bench's chains as tests/broker.sh makes the broker's: a P-256 root and the
# broker's certificate that it signs, and the same for the device, in DER with their keys.
#
# The bench holds the chain that it made once, in tls/chain/, so that its figures do not move with
# new random keys; run it again only to replace them.
#
# usage: tls_chain.sh FOLDER
set -euo pipefail
mkdir -p "$1"
cd "$1"
certify() {
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650 "$@" 2>/dev/null
}
for side in broker device; do
    certify -subj "/CN=Test $side root" -keyout "$side-ca.key" -out "$side-ca.pem"
    certify -subj "/CN=Test $side" -keyout "$side.key" -out "$side.pem" \
        -CA "$side-ca.pem" -CAkey "$side-ca.key" -addext "subjectAltName=IP:127.0.0.1" \
        -addext basicConstraints=CA:FALSE
    openssl x509 -in "$side-ca.pem" -outform der -out "$side-root.der"
    openssl x509 -in "$side.pem" -outform der -out "$side.der"
    openssl pkey -in "$side.key" -outform der -out "$side-key.der"
done
