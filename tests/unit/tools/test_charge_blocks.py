"""How the host build weighs each basic block of the firmware's code that it charges."""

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
