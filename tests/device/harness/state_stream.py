"""The state stream from a client's side: its schema, written here apart from the firmware's, and a
WebSocket client that decodes what comes."""

import asyncio
import importlib
import json
import subprocess
import sys
import tempfile
from pathlib import Path

import websockets

# One file per package, as protoc wants them.
SCHEMA = {
    "kvz_error.proto": """
        syntax = "proto3"; package KVZ.Error;
        enum Cause { RESOURCE_LIMIT = 0; }
        enum Severity { FATAL = 0; ERROR = 1; WARNING = 2; }
        message Error { Cause cause = 1; Severity severity = 2; }
    """,
    "kvz_util.proto": """
        syntax = "proto3"; package KVZ.Util;
        enum Compression { PLAIN = 0; GZIP = 1; }
        message Json { Compression compression = 1; bytes data = 2; }
    """,
    "kvz_timer.proto": """
        syntax = "proto3"; package KVZ.Timer; import "kvz_util.proto";
        message Timer { KVZ.Util.Json json = 1; }
        message Profile { string name = 1; KVZ.Util.Json json = 2; }
        message Profiles { repeated Profile profiles = 1; }
    """,
    "kvz_input.proto": """
        syntax = "proto3"; package KVZ.Input;
        enum Button { OK = 0; BACK = 1; START = 2; }
        enum ButtonAction { PRESS = 0; RELEASE = 1; }
        enum SwitchPosition { VESK = 0; CUSTOM = 1; OFF = 2; APPS = 3; SETTINGS = 4; }
        message ButtonEvent { Button button = 1; ButtonAction action = 2; }
        message SwitchEvent { SwitchPosition position = 1; }
        message EncoderEvent { sint32 delta = 1; }
        message InputEvent {
            oneof event { ButtonEvent button_event = 1; SwitchEvent switch_event = 2;
                          EncoderEvent encoder_event = 3; }
        }
    """,
    "kvz_frame.proto": """
        syntax = "proto3"; package KVZ.Frame;
        enum Screen { FRONT = 0; BACK = 1; }
        enum Encoding { PLAIN = 0; RUN_LENGTH = 1; DEFLATE = 2; DEFLATE_RUN_LENGTH = 3; }
        enum PixelFormat { RGB888 = 0; L8 = 1; L4 = 2; }
        message Frame { Screen screen = 1; uint32 width = 2; uint32 height = 3;
                        Encoding encoding = 4; PixelFormat pixel_format = 5; bytes data = 6; }
    """,
    "kvz_update.proto": """
        syntax = "proto3"; package KVZ.Update;
        enum UpdateEvent { SESSION_START = 0; SESSION_STOP = 1; ACTION_BEGIN = 2; ACTION_DONE = 3;
                           DETAIL_CHANGE = 4; ACTION_PROGRESS = 5; EVENT_NONE = 6; }
        enum UpdateAction { DOWNLOAD = 0; SHA_VERIFICATION = 1; UNPACK = 2;
                            INSTALLATION_PREPARE = 3; INSTALLATION_APPLY = 4; ACTION_NONE = 5; }
        enum UpdateStatus { OK = 0; BATTERY_LOW = 1; VESK = 2; DOWNLOAD_FAILURE = 3;
                            DOWNLOAD_ABORT = 4; SHA_MISMATCH = 5;
                            UNPACK_CREATE_STAGING_DIRECTORY_FAILURE = 6;
                            UNPACK_ARCHIVE_OPEN_FAILURE = 7; UNPACK_ARCHIVE_UNPACK_FAILURE = 8;
                            INSTALLATION_PREPARE_MANIFEST_NOT_FOUND = 9;
                            INSTALLATION_PREPARE_MANIFEST_INVALID = 10;
                            INSTALLATION_PREPARE_SESSION_CONFIG_SETUP_FAILURE = 11;
                            INSTALLATION_PREPARE_POINTER_SETUP_FAILURE = 12;
                            UNKNOWN_FAILURE = 13; }
        message UpdateState { UpdateEvent event = 1; UpdateAction action = 2;
                              UpdateStatus status = 3; }
        enum CheckError { NOT_AVAILABLE = 0; FAILURE = 1; IDLE = 2; }
        enum CheckEvent { START = 0; STOP = 1; NONE = 2; }
        message UpdateAvailable { string version = 1; }
        message UpdateUnavailable { CheckError reason = 1; }
        message CheckState {
            oneof status { UpdateAvailable available = 1; UpdateUnavailable unavailable = 2; }
            CheckEvent event = 3;
        }
        message AutoUpdateInterval { uint32 start = 1; uint32 end = 2; }
        message AutoUpdateState { bool enabled = 1; AutoUpdateInterval interval = 2; }
    """,
    "kvz_ble.proto": """
        syntax = "proto3"; package KVZ.State.Ble;
        enum ServiceStatus { RESET = 0; INITIALIZATION = 1; READY = 2; ADVERTISING = 3;
                             CONNECTABLE = 4; CONNECTED = 5; ERROR = 6; }
        message Ble { ServiceStatus status = 1; optional string remote_address = 2; }
    """,
    "kvz_state.proto": """
        syntax = "proto3"; package KVZ.State;
        import "kvz_error.proto"; import "kvz_frame.proto"; import "kvz_input.proto";
        import "kvz_timer.proto"; import "kvz_update.proto"; import "kvz_ble.proto";
        message State { fixed64 timestamp = 1; repeated StateUpdate updates = 2;
                        KVZ.Error.Error error = 3; }
        message StateUpdate {
            oneof state {
                DeviceName device_name = 1; Power power = 2; Brightness brightness = 3;
                AudioVolume audio_volume = 4; Wifi wifi = 5;
                KVZ.Update.UpdateState update_state = 6; KVZ.Update.CheckState update_check = 7;
                Timezone timezone = 8; Matter matter = 9; KVZ.Frame.Frame frame = 10;
                KVZ.Input.InputEvent input = 11; KVZ.Timer.Timer timer = 12;
                KVZ.State.Ble.Ble ble = 13; KVZ.Update.AutoUpdateState auto_update_state = 14;
                KVZ.Timer.Profiles timer_profiles = 15;
            }
        }
        message DeviceName { string name = 1; }
        message UnknownPowerState {}
        enum BatteryStatus { DISCHARGING = 0; CHARGING = 1; CHARGED = 2; }
        message PowerState { BatteryStatus battery_status = 1; uint32 battery_charge_percent = 2;
                             uint32 battery_voltage_mv = 3; sint32 battery_current_ma = 4;
                             uint32 usb_voltage_mv = 5; }
        message Power { oneof state { UnknownPowerState unknown = 1; PowerState known = 2; } }
        message BrightnessAutomatic {}
        message BrightnessManual { uint32 brightness = 1; }
        message Brightness {
            oneof setting { BrightnessAutomatic automatic = 1; BrightnessManual manual = 2; }
            uint32 actual_brightness = 3;
        }
        message AudioVolume { uint32 volume = 1; }
        message WifiStateUnknown {}
        message WifiStateInactive {}
        enum WifiConnectionStatus { CONNECTED = 0; CONNECTING = 1; DISCONNECTING = 2;
                                    RECONNECTING = 3; }
        enum WifiSecurity { UNKNOWN = 0; OPEN = 1; WPA = 2; WPA2 = 3; WEP = 4; WPA_WPA2 = 5;
                            WPA3 = 6; WPA2_WPA3 = 7; }
        message WifiStateActive { WifiConnectionStatus status = 1; string ssid = 2;
                                  string bssid = 3; uint32 channel = 4; sint32 rssi = 5;
                                  WifiSecurity security = 6; }
        enum IpProtocol { IPV4 = 0; IPV6 = 1; }
        enum IpConfigurationMethod { DHCP = 0; STATIC = 1; }
        message IpAddress { IpProtocol protocol = 1; IpConfigurationMethod method = 2;
                            string address = 3; string gateway = 4; string netmask = 5; }
        message Wifi {
            oneof wifi_state { WifiStateUnknown unknown = 1; WifiStateInactive inactive = 2;
                               WifiStateActive active = 3; }
            repeated IpAddress ip_addresses = 4;
        }
        message Timezone { string name = 1; sint32 offset = 2; string abbr = 3; }
        enum MatterCommissioningStatus { NEVER_STARTED = 0; STARTED = 1;
                                         COMPLETED_SUCCESSFULLY = 2; FAILED = 3; }
        message MatterCommissioningState { MatterCommissioningStatus status = 1;
                                           fixed64 timestamp = 2; }
        message Matter { uint32 fabric_count = 1; MatterCommissioningState state = 2; }
    """,
}

_state_module = None


def state_message_class():
    """`KVZ.State.State`, compiled from the schema above with Debian's protoc, once."""
    global _state_module
    if _state_module is None:
        folder = Path(tempfile.mkdtemp(prefix="kvz-schema-"))
        for name, text in SCHEMA.items():
            (folder / name).write_text(text)
        subprocess.run(["protoc", f"-I{folder}", f"--python_out={folder}", *SCHEMA], check=True,
                       cwd=folder)
        sys.path.insert(0, str(folder))
        _state_module = importlib.import_module("kvz_state_pb2")
    return _state_module.State


def decode(message: bytes):
    state = state_message_class()()
    state.ParseFromString(message)
    return state


def kinds(state) -> list:
    return [update.WhichOneof("state") for update in state.updates]


def rle_expand(data: bytes, block: int) -> bytes:
    """Runs: a header with bit 7 set counts literal blocks; otherwise one block, repeated."""
    out, at = bytearray(), 0
    while at < len(data):
        header = data[at]
        at += 1
        if header & 0x80:
            size = (header & 0x7F) * block
            out += data[at:at + size]
            at += size
        else:
            out += data[at:at + block] * header
            at += block
    return bytes(out)


def frame_pixels(frame) -> bytes:
    return rle_expand(frame.data, 3) if frame.encoding == 1 else frame.data


async def publisher_ready(client, limit_s: float = 30.0) -> None:
    """Waits until the device streams: until then, a client is turned away at once."""
    loop = asyncio.get_running_loop()
    end = loop.time() + limit_s
    while loop.time() < end:
        async with websockets.connect(f"ws://127.0.0.1:{client.port}/api/status/ws") as ws:
            try:
                await asyncio.wait_for(ws.recv(), 0.2)
            except asyncio.TimeoutError:
                return
            except websockets.ConnectionClosed:
                pass
        await asyncio.sleep(0.05)
    raise AssertionError("the device does not stream")


class StreamClient:
    """A WebSocket client of /api/status/ws. Use within `asyncio.run`."""

    def __init__(self, client, token: str | None = None, **options):
        query = f"?x-api-token={token}" if token else ""
        self.url = f"ws://127.0.0.1:{client.port}/api/status/ws{query}"
        self.options = options
        self.ws = None

    async def __aenter__(self):
        self.ws = await websockets.connect(self.url, max_size=None, **self.options)
        return self

    async def __aexit__(self, *_):
        await self.ws.close()

    async def command(self, **members) -> None:
        await self.ws.send(json.dumps(members))

    async def next(self, timeout: float = 5.0):
        """The next state message, decoded; None if none came in time."""
        try:
            return decode(await asyncio.wait_for(self.ws.recv(), timeout))
        except asyncio.TimeoutError:
            return None

    async def until(self, condition, timeout: float = 10.0, device=None, step_ms: int = 200):
        """Reads until a message meets `condition`, and returns it. With a `device`, its clock is
        advanced meanwhile, `step_ms` at a time."""
        loop = asyncio.get_running_loop()
        end = loop.time() + timeout
        advancing = None
        try:
            while (left := end - loop.time()) > 0:
                if device and (advancing is None or advancing.done()):
                    advancing = asyncio.create_task(asyncio.to_thread(device.advance, step_ms))
                state = await self.next(min(left, 0.1) if device else left)
                if state is not None and condition(state):
                    return state
        finally:
            if advancing:
                await advancing
        raise AssertionError("no such message in time")

    async def updates_until(self, kind, condition, **options):
        """The first update of that kind that meets `condition`."""
        def find(state):
            return next((getattr(update, kind) for update in state.updates
                         if update.WhichOneof("state") == kind
                         and condition(getattr(update, kind))), None)
        return find(await self.until(find, **options))
