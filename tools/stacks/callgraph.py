"""The Cortex-M33 image's call graph with each function's frame.

GCC writes both beside each object of the firmware build: `-fstack-usage` the frame, and
`-fcallgraph-info=su` the calls with it. Code that the build did not compile (the C library,
libgcc, the assembly of the port) is read back from the image's disassembly instead.
"""

import re
import subprocess
from dataclasses import dataclass, field
from pathlib import Path

INDIRECT = "__indirect_call"

_NODE = re.compile(r'^node: \{ title: "([^"]+)" label: "((?:[^"\\]|\\.)*)"(.*)\}$')
_EDGE = re.compile(r'^edge: \{ sourcename: "([^"]+)" targetname: "([^"]+)"(?: label: "([^"]*)")?')
_FRAME = re.compile(r"(\d+) bytes \(([a-z,]+)\)")


# A function is itself: two definitions are never one, so a lookup among them compares identities,
# which keeps the many lookups of a large image quick.
@dataclass(eq=False)
class Function:
    symbol: str
    name: str  # demangled
    source: str  # file:line, or "image" for what only the disassembly knows
    unit: str  # the file whose compilation emitted it
    frame: int
    dynamic: bool = False  # alloca or a variable-length array: the frame is not bounded
    dynamic_site: str = ""  # where the image's code moves the stack pointer by a register
    calls: list[str] = field(default_factory=list)  # symbols, INDIRECT for each call through a pointer
    indirect_sites: list[str] = field(default_factory=list)
    passed: list["Function"] = field(default_factory=list)  # where its calls through a pointer go
    resolved: bool = False  # whether `passed` holds them all, even when it is empty
    via: str = ""  # the caller that a copy of it is for
    sites: dict[str, list[str]] = field(default_factory=dict)  # where it calls each callee
    # A copy's calls through a pointer whose targets depend on the thread: what each target found
    # on the thread becomes (its copy, or a stand-in that only refuses), None for dropped.
    retarget: dict[int, "Function | None"] | None = None


@dataclass
class Graph:
    functions: dict[str, list[Function]] = field(default_factory=dict)  # symbol: its definitions

    def add(self, function: Function) -> None:
        self.functions.setdefault(function.symbol, []).append(function)

    aliases: dict[str, list[str]] = field(default_factory=dict)  # symbols at the same address
    # Inline functions and templates that a unit emits for itself are named after that unit; a call
    # from code that only the image describes names the bare symbol, which any of the copies
    # may answer.
    copies: dict[str, list[Function]] = field(default_factory=dict)
    unset: set[str] = field(default_factory=set)  # weak references that the link left empty

    def resolve(self, symbol: str) -> list[Function]:
        """The definitions that a call of `symbol` may reach. The compiler names a local function
        after its file; the linker may have folded a function into another of the same code."""
        if symbol in self.functions:
            return self.functions[symbol]
        file, colon, bare = symbol.rpartition(":")
        for alias in self.aliases.get(bare, []):
            for name in (f"{file}{colon}{alias}", alias):
                if name in self.functions:
                    return self.functions[name]
        if not colon:
            if not self.copies:
                for key, definitions in self.functions.items():
                    if ":" in key:
                        self.copies.setdefault(key.rpartition(":")[2], []).extend(definitions)
            for alias in self.aliases.get(bare, [bare]):
                if alias in self.copies:
                    return self.copies[alias]
        return []


def read_callgraph_files(units: dict[Path, str], wrapped: set[str]) -> Graph:
    """Reads the call graph of each unit: the file that GCC wrote, and the source it compiled."""
    graph = Graph()
    for path, unit in sorted(units.items()):
        defined: dict[str, Function] = {}
        for line in path.read_text(errors="replace").splitlines():
            if node := _NODE.match(line):
                symbol, label = node[1], node[2].split("\\n")
                frame = _FRAME.search(node[2])
                if frame and len(label) >= 3:
                    function = Function(symbol, label[0], label[1], unit, int(frame[1]),
                                        dynamic="dynamic" in frame[2] and "bounded" not in frame[2])
                    defined[symbol] = function
                    graph.add(function)
            elif edge := _EDGE.match(line):
                caller = defined.get(edge[1])
                if caller is None:
                    continue
                target = edge[2]
                if target in wrapped:
                    target = "__wrap_" + target
                caller.calls.append(target)
                if edge[3]:
                    caller.sites.setdefault(target, []).append(edge[3])
                if target == INDIRECT:
                    caller.indirect_sites.append(edge[3] or "")
    return graph


_FUNCTION_START = re.compile(r"^[0-9a-f]+ <([^>]+)>:$")
_PUSH = re.compile(r"\t(?:push(?:\.w)?|stmdb(?:\.w)?\tsp!,)\s*\{([^}]*)\}")
_VPUSH = re.compile(r"\tvpush\s*\{([^}]*)\}")
_SUB_SP = re.compile(r"\tsub(?:w|\.w)?\s+sp, (?:sp, )?#(\d+)")
_CALL = re.compile(r"\t(bl|b(?:\.w|\.n)?|b[a-z]{2}(?:\.w|\.n)?)\s+[0-9a-f]+ <([^>+]+)(\+0x[0-9a-f]+)?>")
# A push of one or two registers: a store to the stack that moves the pointer down.
_STORE_DOWN = re.compile(r"\tstrd?(?:\.w)?\s+([^\[]*)\[sp, #-(\d+)\]!")
# A branch to what a register holds, or a load of the program counter; a move of the stack pointer
# by a register.
_BRANCH_REGISTER = re.compile(r"\tb(l?)x(?:eq|ne|cs|cc|hs|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?"
                              r"(?:\.n)?\s+(\w+)\s*$")
_MOVE_PC = re.compile(r"\tmovs?(?:[a-z]{2})?(?:\.[wn])?\s+pc, ")
_LOAD_PC = re.compile(r"\t(ldr|pop|ldm)[a-z.]*\s+(?:pc, (.*)|(\w+)!?, \{([^}]*)\}|\{([^}]*)\})")
_JUMP_TABLE = re.compile(r"\[(\w+), \w+, lsl #2\]$")
_ADR = re.compile(r"\tadd(?:w|\.w)?\s+(\w+), pc, #\d+")
_FROM_SP = re.compile(r"\t(?:mov|add)(?:w|\.w)?\s+(\w+), sp(?:, #\d+)?\s*(?:$|\t)")
_SP_BY_REGISTER = re.compile(r"\t(sub|add|mov)s?(?:w|\.w)?\s+sp, (?:sp, )?([a-z]\w*)\s*(?:$|\t)")
_ADDRESS = re.compile(r"^\s*([0-9a-f]+):")


def _register_count(registers: str) -> int:
    count = 0
    for part in registers.split(","):
        part = part.strip()
        if "-" in part:
            first, last = (int(re.sub(r"\D", "", end)) for end in part.split("-"))
            count += last - first + 1
        elif part:
            count += 1
    return count


def add_image_functions(graph: Graph, objdump: str, image: Path) -> None:
    """Adds what the image holds beyond the compiled objects: each push and stack adjustment is
    taken as part of one frame, which can only overstate it. Every branch to a register is a call
    through a pointer, a tail call through one too (it runs on the caller's frame, which counts it
    once more), except a return: `bx lr`, or a load of pc from the stack in a function that pushed
    lr. A load of pc from a table that the instruction before points at is the function's own
    switch, as `tbb` and `tbh` are. A stack pointer moved by a register leaves the frame unbounded,
    unless it is restored from the register that held it."""
    text = subprocess.run([objdump, "-d", "--no-show-raw-insn", str(image)], check=True,
                          capture_output=True, text=True).stdout
    names = _demangle_all(re.findall(r"^[0-9a-f]+ <([^>]+)>:$", text, re.MULTILINE))
    compiled = {symbol.rpartition(":")[2] for symbol in graph.functions}
    current: Function | None = None
    saved_lr = False  # whether the function pushed its return address, so that a pop returns
    frame_registers: set[str] = set()  # what holds the stack pointer as it was
    table_base = ""  # the register that the last instruction pointed at a table
    for line in text.splitlines():
        if start := _FUNCTION_START.match(line):
            symbol = start[1]
            # The disassembly names one symbol of an address: a complete constructor where the
            # build described the base one at the same code.
            same = graph.aliases.get(symbol, [symbol])
            current = None if any(s in compiled for s in same) else Function(
                symbol, names.get(symbol, symbol), "image", "image", 0)
            if current:
                graph.add(current)
            saved_lr, frame_registers, table_base = False, set(), ""
            continue
        if current is None:
            continue
        address = _ADDRESS.match(line)
        site = f"0x{address[1]} in {image.name}" if address else image.name
        after_adr, table_base = table_base, (adr[1] if (adr := _ADR.search(line)) else "")
        if push := _PUSH.search(line):
            current.frame += 4 * _register_count(push[1])
            saved_lr |= "lr" in push[1]
        elif store := _STORE_DOWN.search(line):
            current.frame += int(store[2])
            saved_lr |= "lr" in store[1]
        elif vpush := _VPUSH.search(line):
            doubles = "d" in vpush[1]
            current.frame += (8 if doubles else 4) * _register_count(vpush[1])
        elif sub := _SUB_SP.search(line):
            current.frame += int(sub[1])
        elif call := _CALL.search(line):
            target, inside = call[2], call[3]
            if target != current.symbol and not (call[1] != "bl" and inside):
                current.calls.append(target)
        elif branch := _BRANCH_REGISTER.search(line):
            if branch[1] or branch[2] != "lr":
                current.calls.append(INDIRECT)
                current.indirect_sites.append(site)
        elif _MOVE_PC.search(line):
            current.calls.append(INDIRECT)
            current.indirect_sites.append(site)
        elif load := _LOAD_PC.search(line):
            if load[2] is not None:  # ldr pc, ...
                returns = saved_lr and re.match(r"\[sp\], #\d+$", load[2])
                table = (jump := _JUMP_TABLE.match(load[2])) and jump[1] == after_adr
                through = not (returns or table)
            else:
                registers = load[4] if load[4] is not None else load[5]
                popped = "pc" in re.split(r"[,\s]+", registers)
                through = popped and not (saved_lr and (load[3] or "sp") == "sp")
            if through:
                current.calls.append(INDIRECT)
                current.indirect_sites.append(site)
        elif moved := _SP_BY_REGISTER.search(line):
            if not (moved[1] == "mov" and moved[2] in frame_registers):
                current.dynamic = True
                current.dynamic_site = current.dynamic_site or site
        elif held := _FROM_SP.search(line):
            frame_registers.add(held[1])


def _demangle_all(symbols: list[str]) -> dict[str, str]:
    if not symbols:
        return {}
    output = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True,
                            text=True, check=True).stdout.splitlines()
    return dict(zip(symbols, output))


def read_unset_references(nm: str, objects: list[Path], graph: Graph, kept: set[str]) -> None:
    """The weak references of the objects that the image defines nowhere: the link leaves them
    null, and the code calls one only after it has checked that it is there."""
    lines = subprocess.run([nm, "-u", *map(str, objects)], capture_output=True, text=True).stdout
    graph.unset = {parts[1] for parts in (line.split() for line in lines.splitlines())
                   if len(parts) == 2 and parts[0] in "vw" and parts[1] not in kept}


def image_symbols(nm: str, image: Path, graph: Graph) -> set[str]:
    """The functions that the linker kept. Notes those at one address as aliases of each other."""
    lines = subprocess.run([nm, str(image)], check=True, capture_output=True, text=True).stdout
    at: dict[str, list[str]] = {}
    for line in lines.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTW":
            at.setdefault(parts[0], []).append(parts[2])
    for symbols in at.values():
        for symbol in symbols:
            graph.aliases[symbol] = symbols
    return {symbol for symbols in at.values() for symbol in symbols}


# Relocations that call or branch; any other that names a function takes its address.
_CALL_RELOCATIONS = {"R_ARM_THM_CALL", "R_ARM_THM_JUMP24", "R_ARM_THM_JUMP19", "R_ARM_THM_JUMP11",
                     "R_ARM_THM_JUMP8", "R_ARM_CALL", "R_ARM_JUMP24", "R_ARM_NONE", "R_ARM_V4BX"}
_SECTION = re.compile(r"^RELOCATION RECORDS FOR \[([^\]]+)\]:$")
_RELOCATION = re.compile(r"^([0-9a-f]+) (R_ARM_\w+)\s+(\S+)$")
# The sections of data that may hold a record of pointers: a constant one's, named after it.
_DATA = re.compile(r"^\.(?:rodata|data\.rel\.ro(?:\.local)?|data)\.(.+)$")
_LUMPED = re.compile(r"^\.(?:rodata|data\.rel\.ro(?:\.local)?)$")


@dataclass
class Record:
    """An object of data and the pointers that it holds, by their offsets: those that the graph
    knows as functions, and the symbol of each, which may name another record."""
    unit: str
    name: str
    functions: dict[int, "Function"] = field(default_factory=dict)
    objects: dict[int, str] = field(default_factory=dict)


def read_address_taken(objdump: str, units: dict[Path, str], graph: Graph):
    """Which functions each function's code takes the address of, and each unit's code or data,
    from the relocations of the objects that the build compiled (`-ffunction-sections` gives each
    function a section of its own), and the pointers that each object of data holds (records, by
    their unit and name), and the objects of data that each function's code points at. Returns
    ({caller: [taken]}, {unit: {taken}}, [taken], records, {caller: [data]})."""
    from concurrent.futures import ThreadPoolExecutor
    by_unit: dict[str, dict[str, Function]] = {}
    for definitions in graph.functions.values():
        for function in definitions:
            by_unit.setdefault(function.unit, {})[function.symbol.rpartition(":")[2]] = function
    objects = [(path.with_name(path.name.removesuffix(".ci") + ".obj"), unit)
               for path, unit in units.items()]
    objects = [(path, unit) for path, unit in objects if path.exists()]

    def read(entry):
        path, _ = entry
        return subprocess.run([objdump, "-r", str(path)], capture_output=True, text=True).stdout

    with ThreadPoolExecutor(8) as pool:
        texts = list(pool.map(read, objects))
    takes: dict[int, dict[int, Function]] = {}
    unit_takes: dict[str, set[int]] = {}
    taken: dict[int, Function] = {}
    records: dict[tuple[str, str], Record] = {}
    refers: dict[int, dict[str, None]] = {}
    for (_, unit), text in zip(objects, texts):
        own = by_unit.get(unit, {})
        caller = None
        record = None
        for line in text.splitlines():
            if section := _SECTION.match(line):
                name = section[1]
                caller = own.get(name.removeprefix(".text.")) if name.startswith(".text") else None
                data = _DATA.match(name)
                # Constants without a section of their own share their unit's, as one record
                # named for the section.
                lumped = name if _LUMPED.match(name) else None
                record = records.setdefault((unit, data[1]), Record(unit, data[1])) if data else (
                    records.setdefault((unit, lumped), Record(unit, lumped)) if lumped else None)
                continue
            relocation = _RELOCATION.match(line)
            if not relocation or relocation[2] in _CALL_RELOCATIONS:
                continue
            symbol = re.sub(r"\+0x[0-9a-f]+$", "", relocation[3]).removeprefix(".text.")
            target = own.get(symbol) or next(iter(graph.resolve(symbol)), None)
            if record is not None:
                offset = int(relocation[1], 16)
                if target is not None:
                    record.functions[offset] = target
                # What may be another record: one that points past an object's start names none.
                pointed = _DATA.match(relocation[3])
                record.objects[offset] = pointed[1] if pointed else relocation[3]
            if caller is not None:
                pointed = _DATA.match(relocation[3])
                refers.setdefault(id(caller), {})[pointed[1] if pointed else relocation[3]] = None
            if target is None:
                continue
            taken[id(target)] = target
            if caller is not None:
                takes.setdefault(id(caller), {})[id(target)] = target
                unit_takes.setdefault(unit, set()).add(id(target))
    return ({key: list(found.values()) for key, found in takes.items()}, unit_takes,
            list(taken.values()), records, {key: list(names) for key, names in refers.items()})
