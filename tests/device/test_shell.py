"""The shell, over TCP and the USB network."""

import hashlib
import random
import re
import socket
import struct
from concurrent.futures import ThreadPoolExecutor
from contextlib import ExitStack

import pytest
from harness.device import wait_for
from harness.shell import PROMPT, Shell, threads_and_free_heap
from harness.terminal import Telnet


def enter_character_mode(telnet) -> None:
    telnet.type(b"\x1d")
    telnet.wait_for(b"telnet> ")
    telnet.type(b"mode character\n")
    telnet.wait_for_character_mode()


@pytest.mark.parametrize("character_mode", [False, True], ids=["line_mode", "character_mode"])
def test_a_real_telnet_stops_a_command_with_ctrl_c_and_stores_what_is_typed(device, character_mode):
    with Telnet(device.ports["usb_shell"]) as telnet:
        telnet.wait_for(PROMPT)
        if character_mode:
            enter_character_mode(telnet)
        telnet.type("top\r")
        telnet.wait_for(b"Threads: ")
        telnet.type(b"\x03")
        telnet.wait_for(PROMPT)
        telnet.type("echo after\r")
        telnet.wait_for(f"\r\nafter\r\n{PROMPT.decode()}".encode())

        telnet.type("storage write_chunk /ext/typed.bin 5\r")
        telnet.wait_for(b"Ready\r\n")
        telnet.type("12345\r" if character_mode else "12345\n")
        telnet.type("storage md5 /ext/typed.bin\r")
        telnet.wait_for(f"\r\n{hashlib.md5(b'12345').hexdigest()}\r\n".encode())


def test_shell_greets_and_keeps_sessions_apart(device, shell):
    assert "Welcome to Zelpora U5 Command Line Interface!" in shell.greeting
    with Shell(device) as other:
        other.start("echo theirs")
        assert shell.run("echo mine") == "mine\n"
        assert other.text_until() == "theirs\n"
        assert shell.run("netstat").count("ESTABLISHED") == 2


def test_a_real_telnet_in_character_mode_edits_recalls_and_takes_a_paste(device):
    with Telnet(device.ports["usb_shell"]) as telnet:
        assert "Welcome to Zelpora U5" in telnet.wait_for(PROMPT)
        enter_character_mode(telnet)

        def answer(keys: str, output: str) -> None:
            telnet.type(keys)
            telnet.wait_for(f"\r\n{output}\r\n{PROMPT.decode()}".encode())

        answer("echo ready\r", "ready")
        answer("echo one two three\x17four\r", "one two four")
        answer("ech\t again\r", "again")
        answer("\x1b[A\x1b[A\r", "one two four")
        answer("junk\x03echo after\r", "after")
        assert b"could not find" not in telnet.screen

        words = [f"{number:04}-{'x' * 54}" for number in range(256)]
        paste = "".join(f"echo {word}\r" for word in words)
        assert len(paste) >= 16 * 1024
        answer(paste, words[-1])
        assert re.findall(r"\r\n(\d+-x+)\r\n", telnet.screen.decode()) == words

        telnet.type("exit\r")
        assert "Connection closed by foreign host" in telnet.wait_for(b"host.")
        assert telnet.wait_until_ended() == 0


def test_shell_loses_nothing_of_a_long_paste_and_sends_all_before_it_exits(shell):
    words = [f"{number:04}-{'x' * 54}" for number in range(256)]
    with ThreadPoolExecutor(1) as pool:
        pool.submit(shell.send, "".join(f"echo {word}\r\n" for word in words) + "exit\r")
        output = shell.text_until(b">: exit\r\n")
    assert re.findall(r"^\d+-x+$", output, re.M) == words
    assert shell.socket.recv(1) == b""


def test_dropped_shells_give_back_their_threads_and_heap(device, shell):
    device.skip_greeting()
    threads, free = threads_and_free_heap(shell)
    reset = struct.pack("ii", 1, 0)
    for number in range(125):  # 100 shells, and 25 connections reset before their greeting
        if number % 5 == 4:
            early = socket.create_connection(("127.0.0.1", device.ports["usb_shell"]))
            early.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, reset)
            early.close()
            continue
        with Shell(device) as dropped:
            if number % 3 == 0:
                dropped.start("top 20")
                dropped.read_until(b"%CPU")
            if number % 2 == 0:
                dropped.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, reset)

    def is_back():
        threads_now, free_now = threads_and_free_heap(shell)
        # A block may come with up to 16 bytes more or less than before.
        return threads_now <= threads and free_now >= free - 256

    device.advance_until(is_back)


def test_too_many_shells_get_the_overload_banner(device, shell):
    with ExitStack() as open_shells, pytest.raises(ConnectionError, match="stack overloaded"):
        for _ in range(128):
            open_shells.enter_context(Shell(device))
    assert shell.run("echo alive") == "alive\n"


def test_shell_carries_a_file_there_and_back(shell):
    content = random.Random(1).randbytes(200_000)
    shell.write_file("/ext/random.bin", content)
    assert shell.run("storage md5 /ext/random.bin") == hashlib.md5(content).hexdigest() + "\n"
    assert shell.read_file("/ext/random.bin", block_size=30_000) == content


def test_shell_power_info_follows_the_board(device, shell):
    device.set_board(battery_mv=3700)
    device.advance_until(lambda: re.search(r"BAT.voltage +: 3[67]\d\d mV", shell.run("power info")), step_ms=1000)


def test_shell_reboots_the_device(device, shell):
    shell.start("power reboot")
    wait_for(lambda: device.logged("Storage shutdown done"), "the shutdown")
    device.expect_log("Startup complete")
    with Shell(device) as again:
        again.send("\r")
        again.read_until(PROMPT)


def test_log_dump_writes_the_device_and_both_logs(device, shell):
    # The name service adds its part to the device's info as it starts, which it may not have yet.
    assert device.usb.get("/api/name").status == 200
    assert shell.run("log_dump") == "Log successfully saved to /ext/log.txt.\n"
    dump = shell.run("storage read /ext/log.txt")
    sections = re.split(r"\n?\[------ (.+?) ------\]\n", dump)
    assert sections[1::2] == ["Device Info", "STM32U5", "SiWG917"]
    info, local, _ = sections[2::2]
    assert "\nname: Zelpora\n" in info
    assert "[I][CliSocketServer] Accepted " in local  # this very shell


def test_shell_switches_the_device_off_once_usb_is_gone(device, shell):
    shell.start("power off")
    assert shell.text_until(b"\r\n") == "Disconnect USB for shutdown"
    device.advance(3000)  # three refusals
    assert device.board["powered"]
    device.set_board(usb=False)
    device.advance_until(lambda: not device.board["powered"], limit_ms=2000)


def test_board_commands_come_and_go_with_the_debug_switch_and_outlive_a_power_cut(device, shell):
    missing = "could not find command `gpio`"
    assert missing in shell.run("gpio")
    assert shell.run("sysctl debug 1") == "Debug enabled."
    assert "Pins: en_back_disp, en_front_disp, en_audio" in shell.run("gpio")

    device.cut_power()
    device.expect_log("Startup complete")
    with Shell(device) as again:
        assert "Pins: " in again.run("gpio")
        assert again.run("sysctl debug 0") == "Debug disabled."
        assert missing in again.run("gpio")
        assert missing.replace("gpio", "otp") in again.run("otp")


def test_sl_cli_relays_both_ways_until_the_far_shell_exits(device, shell):
    shell.start("sl_cli")
    shell.read_until(b"radio>: ")
    shell.send("echo far away\r")
    assert shell.text_until(b"radio>: ") == "echo far away\nfar away\n"
    with Shell(device) as other:
        assert "can only be run once" in other.run("sl_cli")
    shell.send("exit\r")
    shell.read_until(PROMPT)
    assert shell.run("echo near") == "near\n"
