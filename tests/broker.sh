#!/usr/bin/env bash
# A real MQTT broker for one test, in the current folder, until standard input ends.
#
# usage: broker.sh ADDRESS    the address under which the device reaches it
#        MAX_PACKET_SIZE in the environment sets the largest packet that it takes
#
# reads   clients.pem  the root that a client's certificate must lead to
# writes  ca.pem       the root of the broker's own certificate
#         port         its TLS 1.3 port on 127.0.0.1, once all is ready
#         socket       a way in without TLS, for the test
#         messages     a line of JSON for everything published on an "up" topic
#         raw          the same as a line of "<topic> <payload in hex>", for binary payloads
#         log
set -euo pipefail
PATH=$PATH:/usr/sbin
observers=()
# mosquitto_sub's handler of SIGTERM disconnects from inside the signal, and hangs for good when the
# signal finds it sending, as at the end it is acknowledging the broker's last messages; so the
# observers are killed outright. Nothing reads their files once the broker ends.
finish() {
    kill -KILL "${observers[@]}" 2>/dev/null || true
    # shellcheck disable=SC2046
    kill $(jobs -p) 2>/dev/null || true
    wait
}
trap finish EXIT

certify() {
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 "$@" 2>/dev/null
}
certify -subj "/CN=Test root" -keyout ca.key -out ca.pem
certify -subj "/CN=Test broker" -keyout server.key -out server.pem -CA ca.pem -CAkey ca.key \
    -addext "subjectAltName=IP:$1" -addext basicConstraints=CA:FALSE

# await TEXT PID: true once the log has the text, false if the process ends first.
await() {
    until grep -q "$1" log; do
        kill -0 "$2" 2>/dev/null || return 1
        sleep 0.01
    done
}

# mosquitto cannot choose a free port itself. These lie below those that the kernel hands out.
while port=$((20000 + RANDOM % 10000)); do
    cat >mosquitto.conf <<END
user $(id -un)
log_type all
allow_anonymous true
${MAX_PACKET_SIZE:+max_packet_size $MAX_PACKET_SIZE}
listener 0 socket
listener $port 127.0.0.1
tls_version tlsv1.3
require_certificate true
cafile clients.pem
certfile server.pem
keyfile server.key
END
    : >log
    mosquitto -c mosquitto.conf >>log 2>&1 &
    await " running" $! && break
    grep -q "in use" log || { cat log >&2; exit 1; }
done

mosquitto_sub --unix socket -V 5 -i observer -q 2 -t '+/+/up/#' -F %j >messages &
observers+=($!)
await "SUBACK to observer" $!
mosquitto_sub --unix socket -V 5 -i raw-observer -q 2 -t '+/+/up/#' -F '%t %x' >raw &
observers+=($!)
await "SUBACK to raw-observer" $!
echo $port >port.new
mv port.new port
cat >/dev/null
