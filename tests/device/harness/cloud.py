"""A real broker (tests/broker.sh) for one device, and the device's cloud settings."""

import json
import os
import socket
import subprocess
import threading
from collections import Counter
from pathlib import Path

from harness.device import Device, wait_for
from harness.http import PATIENCE_S

SCRIPT = Path(__file__).resolve().parents[2] / "broker.sh"
GATEWAY = "10.0.2.2"
BUNDLE = "/ext/apps_assets/shared/ca/cacert.pem"
STATE = "/ext/apps_data/mqtt/state.json"

#: What the cloud hands a device that it links.
ACCOUNT = {
    "session_id": "session-1",
    "user_id": "user-1",
    "email": "owner@example.com",
    "token": "the-secret-token",
}


def configure(device: Device, url: str, *, linked: bool, roots: str = "", **config) -> None:
    """Restarts the device on Wi-Fi, set to connect to `url`. `roots` replaces the CA bundle."""
    device.stop()
    config = {"client_cert_type": "default", "ignore_server_cert": False, **config}
    device.image.write_settings("mqtt", config={"server_url": url, **config})
    if linked:
        values = {"client_id": "zelpora-1", **ACCOUNT}
        device.image.write(STATE, json.dumps({"version": 1, "values": values}))
    if roots:
        device.image.write(BUNDLE, roots)
    device.join_wifi()


class Cloud:
    """Speaks MQTT 5 over TLS 1.3 only, and only to a client with `device`'s certificate."""

    def __init__(self, device: Device, folder: Path, max_packet_size: int = 0):
        self.device = device
        self.folder = folder
        self._taken = Counter()
        folder.mkdir()
        (folder / "clients.pem").write_text(device.control("GET", "/radio/root.pem").text)
        limit = {"MAX_PACKET_SIZE": str(max_packet_size)} if max_packet_size else {}
        self._process = subprocess.Popen([SCRIPT, GATEWAY], cwd=folder, stdin=subprocess.PIPE,
                                         env={**os.environ, **limit})
        port = folder / "port"
        wait_for(lambda: port.exists() or self._process.poll() is not None, "the broker")
        self.url = f"mqtts://{GATEWAY}:{int(port.read_text())}"
        self.root = (folder / "ca.pem").read_text()

    def stop(self) -> None:
        self._process.communicate(timeout=PATIENCE_S)

    @property
    def observers(self) -> list[int]:
        """The process ids of the broker's own subscribers, which write `messages` and `raw`."""
        found = []
        for stat in Path("/proc").glob("[0-9]*/stat"):
            try:
                pid, rest = stat.read_text().split(" (", 1)
            except OSError:
                continue  # gone meanwhile
            name, fields = rest.rsplit(") ", 1)
            if name == "mosquitto_sub" and int(fields.split()[1]) == self._process.pid:
                found.append(int(pid))
        return found

    def connect(self, linked: bool = True) -> None:
        """Restarts the device, set up for this broker, and waits until it has subscribed."""
        configure(self.device, self.url, linked=linked, roots=self.root)
        self.expect_online()

    @property
    def log(self) -> str:
        return (self.folder / "log").read_text()

    def messages(self, name: str) -> list[dict]:
        """Those from the device so far, with "topic", "qos", "payload" and "properties"."""
        lines = (self.folder / "messages").read_text().split("\n")[:-1]
        return [m for m in map(json.loads, lines) if m["topic"].endswith(f"/up/v1/{name}")]

    def payloads(self, name: str) -> list[bytes]:
        """The payloads of that name so far, byte for byte, for those that are not text."""
        lines = (self.folder / "raw").read_text().split("\n")[:-1]
        pairs = [line.split(" ", 1) for line in lines]
        return [bytes.fromhex(hex) for topic, hex in pairs if topic.endswith(f"/up/v1/{name}")]

    def expect(self, name: str) -> dict:
        """Waits for the next message of that name."""
        index = self._taken[name]
        self._taken[name] += 1
        return wait_for(lambda: self.messages(name)[index:], f"a message on {name}")[0]

    def expect_online(self) -> dict:
        """Waits for the device's next connection, by which time it has subscribed."""
        while "offline" in (message := self.expect("presence"))["payload"]:
            pass
        return message

    def send(self, name: str, payload: dict | str, *options: str) -> None:
        """To the device's own topics for "link/...", else to the session's."""
        root = f"sessions/{ACCOUNT['session_id']}"
        if name.startswith("link/"):
            root = self.messages("presence")[0]["topic"].split("/up/")[0]
        text = payload if isinstance(payload, str) else json.dumps(payload)
        command = ["mosquitto_pub", "--unix", "socket", "-V", "5", "-q", "2"]
        message = ["-t", f"{root}/down/v1/{name}", *(["-m", text] if text else ["-n"])]
        subprocess.run([*command, *message, *options], cwd=self.folder, check=True)


class CloudClient:
    """The cloud's side as an MQTT 5 client of the broker's local socket, for what the command-line
    clients cannot send: requests with binary correlation data, many at once. `answers` maps each
    correlation datum to the payloads that came back with it."""

    def __init__(self, cloud: Cloud, reply_to: str = "reply"):
        import paho.mqtt.client as mqtt  # Only the tests that use it need it.
        from paho.mqtt.packettypes import PacketTypes

        socket_path = str(cloud.folder / "socket")

        class UnixClient(mqtt.Client):
            def _create_socket_connection(self):
                connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                connection.connect(socket_path)
                return connection

        self._properties = lambda: mqtt.Properties(PacketTypes.PUBLISH)
        self.root = f"sessions/{ACCOUNT['session_id']}"
        self.reply_to = f"{self.root}/up/v1/{reply_to}"
        self.answers: dict[bytes, list[bytes]] = {}
        self._lock = threading.Lock()
        self._subscribed = threading.Event()
        self._client = UnixClient(client_id="cloud", protocol=mqtt.MQTTv5)
        self._client.on_message = self._on_message
        self._client.on_subscribe = lambda *_: self._subscribed.set()
        self._client.connect("localhost", 1)
        self._client.loop_start()
        self._client.subscribe(self.reply_to, qos=1)
        assert self._subscribed.wait(PATIENCE_S)

    def _on_message(self, _client, _data, message) -> None:
        correlation = getattr(message.properties, "CorrelationData", None)
        with self._lock:
            self.answers.setdefault(correlation, []).append(message.payload)

    def request(self, http: bytes, correlation: bytes) -> None:
        properties = self._properties()
        properties.ResponseTopic = self.reply_to
        properties.CorrelationData = correlation
        self._client.publish(f"{self.root}/down/v1/http-request", http, qos=2,
                             properties=properties).wait_for_publish(PATIENCE_S)

    def await_answers(self, correlations) -> dict[bytes, list[bytes]]:
        """Waits until each has an answer, and returns them all."""
        wait_for(lambda: all(c in self.answers for c in correlations), "the answers")
        with self._lock:
            return dict(self.answers)

    def close(self) -> None:
        self._client.loop_stop()
        self._client.disconnect()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
