import re
import shutil
from pathlib import Path

import pytest
from harness.cloud import Cloud
from harness.device import DeviceFactory, wait_for
from harness.shell import Shell
from harness.namespace import Namespace, may_use_namespaces


def pytest_addoption(parser):
    parser.addoption("--sim", default="build/host/zelpora-sim", help="the simulator to test")
    parser.addoption("--matching", default="", help="a regex that selects tests, as CTest's does")


def pytest_collection_modifyitems(config, items):
    wanted = re.compile(config.getoption("--matching"), re.IGNORECASE)
    items[:] = [item for item in items if wanted.search(item.nodeid)]


@pytest.fixture
def start_device(request, tmp_path):
    """`start_device(*options, booted=True)` gives a factory-fresh device."""
    with DeviceFactory(Path(request.config.getoption("--sim")).resolve(), tmp_path) as factory:
        yield factory
        for device in factory.devices:
            print(device.console[-6000:], device.errors)  # shown if the test failed
    for device in factory.devices:
        shutil.rmtree(device.state)


@pytest.fixture
def device(start_device):
    """A booted device whose clock follows real time, as network clients need."""
    return start_device()


@pytest.fixture
def online(device):
    """`device`, having joined "Workshop"."""
    device.join_wifi()
    return device


@pytest.fixture
def paused(start_device):
    """A booted device whose clock moves only when advanced."""
    return start_device("--paused")


@pytest.fixture
def namespace(tmp_path):
    """Moves the test, and all that it starts from then on, into an empty network namespace."""
    if not may_use_namespaces():
        pytest.skip("network namespaces and TAP devices need root")
    with Namespace(tmp_path) as made:
        yield made


@pytest.fixture
def shell(device):
    """A shell on `device`, over USB."""
    with Shell(device) as connected:
        yield connected


@pytest.fixture
def broker(device, tmp_path):
    """A broker that would accept `device`, which does not know of it yet."""
    cloud = Cloud(device, tmp_path / "broker")
    yield cloud
    cloud.stop()
    print(cloud.log[-3000:])


@pytest.fixture
def cloud(broker):
    """The same, with `device` on Wi-Fi, connected to it and linked to an account."""
    broker.connect()
    return broker


@pytest.fixture
def streaming_everywhere(broker):
    """The cloud's device, with the state stream going out over all three transports."""
    device = broker.device
    with device.stopped() as image:
        image.write_settings("ble", enabled=True)
    broker.connect()
    device.advance_until(lambda: device.board["ble"] == "advertising")
    device.control("POST", "/phone/connect")
    broker.send("stream-request", "{}", "-D", "publish", "response-topic",
                "sessions/session-1/up/v1/stream")
    wait_for(lambda: broker.payloads("stream"), "the cloud's stream")
    return broker
