#!/usr/bin/env bash
# Makes the TLS bench's chain as tests/broker.sh makes the broker's: a P-256 root and a leaf that
# it signs, and the leaf's signature of the handshake that the bench checks (message.bin). The keys
# are thrown away; run again only to change the chain.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
certify() {
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650 "$@" 2>/dev/null
}
certify -subj "/CN=Test root" -keyout "$work/ca.key" -out "$work/ca.pem"
certify -subj "/CN=Test broker" -keyout "$work/server.key" -out "$work/server.pem" \
    -CA "$work/ca.pem" -CAkey "$work/ca.key" -addext "subjectAltName=IP:127.0.0.1" \
    -addext basicConstraints=CA:FALSE
openssl x509 -in "$work/ca.pem" -outform der -out root.der
openssl x509 -in "$work/server.pem" -outform der -out leaf.der
openssl dgst -sha256 -sign "$work/server.key" -out signature.der message.bin
