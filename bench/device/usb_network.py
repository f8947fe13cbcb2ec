"""A real iperf client against the device's server, over the forwarded port."""

import subprocess

from figure import Figure


def measure(start_device):
    device = start_device()
    device.advance_until(lambda: device.board["usb_link"] == "up")
    port = str(device.ports["usb_iperf"])
    # Long enough that what is still in the host's socket buffers at the end hardly counts.
    report = subprocess.check_output(["iperf", "-c127.0.0.1", "-p", port, "-t5", "-yC"], text=True)
    bits_per_second = float(report.split(",")[8])
    yield Figure("USB network: iperf, wall time", bits_per_second / 1e6, "Mbit/s", at_least=50)
