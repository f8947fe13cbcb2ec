"""How the host build weighs each basic block of the firmware's code that it charges."""

import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "ports" / "host"))

from charge_blocks import rewrite, weigh  # noqa: E402

HOOK = "\tcall\t__sanitizer_cov_trace_pc"

CASES = {
    # The bounds of an inlined function's scope lie inside a block and split nothing.
    "scope labels": ([HOOK, "\tmovl\t$1, %eax", ".LBB3:", "\taddl\t$2, %eax", ".LBE3:",
                      "\t.loc 1 7 3", "\tret"], [3]),
    # A jump target ends the block; what follows it up to the next mark is that mark's block.
    "jump target": ([HOOK, "\tmovl\t$1, %eax", "\tjmp\t.L4", ".L4:", "\taddl\t$2, %eax", HOOK,
                     "\tret"], [2, 2]),
    # A part that the compiler moved out of line carries no mark of its own.
    "cold part": (["f:", HOOK, "\tret", "f.cold:", "\tud2"], [1]),
}


@pytest.mark.parametrize("lines, weights", CASES.values(), ids=CASES.keys())
def test_a_block_weighs_its_instructions(lines, weights):
    assert weigh(lines) == weights


def test_each_mark_becomes_its_blocks_cost_and_a_call_only_when_none_is_left():
    text = "\n".join([HOOK, "\tmovl\t$1, %eax", ".LBB1:", "\tret"])
    assert rewrite(text, 150.0).split("\n")[:3] == [
        "\tsubq\t$300, machine_work_left(%rip)", "\tjg\t.Lcharged0", "\tcall\tmachine_charge_work"]


def test_a_compile_charges_its_blocks_and_writes_only_its_object(tmp_path):
    (tmp_path / "f.c").write_text("int f(int x) { return x > 0 ? x : -x; }\n")
    # What another build of the same object at the same moment would be writing.
    (tmp_path / "f.o.s").write_text("another build's\n")
    launcher = Path(__file__).resolve().parents[3] / "ports" / "host" / "charge_blocks.py"
    subprocess.run([sys.executable, launcher, "gcc", "-O2", "-fsanitize-coverage=trace-pc", "-c",
                    "f.c", "-o", "f.o"], cwd=tmp_path, check=True)
    symbols = subprocess.run(["nm", "f.o"], cwd=tmp_path, check=True, capture_output=True).stdout
    assert b"machine_work_left" in symbols and b"__sanitizer_cov_trace_pc" not in symbols
    assert sorted(path.name for path in tmp_path.iterdir()) == ["f.c", "f.o", "f.o.s"]
    assert (tmp_path / "f.o.s").read_text() == "another build's\n"
