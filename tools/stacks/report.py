#!/usr/bin/python3
"""Each thread's worst stack depth on the Cortex-M33, beside the stack that it declares.

The bound of a thread is the deepest path through the call graph from where the kernel starts it,
frames summed, plus what a preemption leaves on its stack and the guard at its bottom. Calls through
a pointer go where indirect_calls.txt says. Recursion, frames of unbounded size, functions that
neither the build nor the image describes and calls that the table does not cover are named
beside the thread; none of them is taken as costing nothing silently.

    tools/stacks/report.py build/firmware [--check] [--figures] [--only REGEX] [--path]
"""

import argparse
import os
import subprocess
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.setrecursionlimit(100_000)  # the walk follows the deepest call chains

from callgraph import INDIRECT, Function, Graph, add_image_functions, image_symbols, \
    read_address_taken, read_callgraph_files, read_unset_references, _demangle_all
from threads import Thread, named_threads, table_entries, table_threads
from threads import evaluate, read_constants
from sites import in_this_tree, literal_without_floats, starts_own_record
from layers import Built, built_layers

ROOT = Path(__file__).resolve().parents[2]
TABLE = Path(__file__).resolve().parent / "indirect_calls.txt"

# A preemption puts the core's extended frame (26 words, with the FPU's registers, and a word to
# align it) on the thread's stack; the switch adds r4 to r11, exc_return, the stack limit, errno and
# s16 to s31. The core moves to the main stack before a handler's first instruction, so that is all
# an interrupt costs a thread; the handlers' own depth is bounded on the main stack.
PREEMPTION_BYTES = 27 * 4 + 27 * 4
# The MPU's read-only guard is the first whole 32-byte granule of the stack, which the heap aligns
# to 8 bytes.
GUARD_BYTES = 32 + 24
# Callbacks that a thread hands to the runtime, as the compiler names them.
CALLBACK = re.compile(r"::call<|::_FUN\(|\{lambda\(|::operator\(\)\(|::invoke<")
# The types of what an event loop calls back (pended, timer, tick, object and custom callbacks): a
# function of one of them whose address the thread's own code takes may be handed to its loop.
LOOP_CALLBACK = re.compile(r"\((void\*|DaxoEventLoopObject\*, void\*|unsigned long, void\*)\)$")

# The forms whose callers each call a copy of the function that the row names.
SPECIALISING = ("@argument ", "@caller ", "@base ", "@record ")


@dataclass
class Result:
    depth: int
    path: tuple[Function, ...]
    own: bool = False  # whether it depends on the thread's own callbacks
    notes: frozenset[str] = frozenset()
    nesting: bool = False  # whether a function of a row "F ^= N" stands below it


@dataclass
class Rule:
    caller: re.Pattern
    targets: str  # a pattern, or "@own"
    reason: str
    elsewhere: bool = False  # a direct call that only the callee's own thread makes
    never: bool = False  # `caller` is a thread's name, and it never reaches the targets
    limit: int = 0  # `caller` is a thread's name, whose recursion stops within this many bytes
    frame: int | None = None  # `caller` is a function of unbounded frame, which takes this at most
    within_limit: bool = False  # or whose growth the thread's own limit holds
    times: int = 0  # `caller` is in a cycle whose functions each stand at most this often on a path
    nests: int = 0  # `caller` stands at most this often on a path, however the cycles through it run
    # With "^=" and `refused_by`, the call one deeper is made and refused there: it reaches the
    # function's frame and the check, and nothing beyond them.
    # Or, with `below`: the cycle of the functions that it finds goes that deep under `caller`,
    # deeper than its row for every caller says.
    below: re.Pattern | None = None
    # With "/>": the function that each callee calls first and that refuses the call there, so
    # that the callee's frame and the refusal stay on the path and nothing beyond them does.
    refused_by: re.Pattern | None = None
    # With "?>": what a thread's code must reach for it to reach `caller`'s functions at all.
    unless: re.Pattern | None = None

    @property
    def formats(self) -> bool:
        """`caller` takes a format, and a literal without floats never reaches the targets; or
        `caller` never reaches them at all ("/>")."""
        return self.targets.startswith(("@formats ", "@through "))
    thread: re.Pattern | None = None  # the threads that the row holds for, if not all
    matched: list[Function] = field(default_factory=list)
    row: int = 0  # its line in the table


def recursion_limit(where: str) -> int | None:
    """"NAME in FILE": the value of a constant (or an expression of them) in one of our sources."""
    name, _, file = where.partition(" in ")
    path = ROOT / file.strip()
    text = path.read_text() if path.is_file() else ""
    constants = read_constants([text])
    if path.name == "CMakeLists.txt":
        # A library's configuration, which its build defines on the compiler's line.
        for match in re.finditer(r"\b([A-Z_][A-Z0-9_]*)=(\d+)\b", text):
            constants.setdefault(match[1], match[2])
    return evaluate(name.strip(), constants)


LAYER_ROW = re.compile(r"^@layer\s+(\w+)\s+(\S+)")


def read_layers(path: Path) -> dict[str, str]:
    """Rows "@layer LAYER THREADS": the threads whose code builds on that layer of the GUI. Other
    rows name them as @LAYER, wherever the table has the row."""
    return {found[1]: found[2] for line in path.read_text().splitlines()
            if (found := LAYER_ROW.match(line.strip()))}


def read_table(path: Path) -> list[Rule]:
    rules = []
    layers = read_layers(path)

    def named(text: str) -> str:
        for name in re.findall(r"@(\w+)", text):
            if name in layers:
                text = text.replace(f"@{name}", layers[name])
        return text

    for number, line in enumerate(path.read_text().splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#") or LAYER_ROW.match(line):
            continue
        calls, _, reason = line.partition("#")
        # A scope, or the mates of "@made with", may be a layer's threads.
        calls = re.sub(r"^\{@\w+\}", lambda m: named(m[0]), calls)
        calls = re.sub(r"@made with @\w+ ", lambda m: named(m[0]), calls)
        if re.search(r"^\{@\w+\}|@made with @", calls):
            sys.exit(f"{path.name}: no such layer: {line}")
        arrow = next((a for a in ("<=", "=>", "!>", "?>", "+=", "%=", "*=", "/>", "^=")
                      if a in calls),
                     "->")
        caller, found, targets = calls.partition(arrow)
        if not found:
            sys.exit(f"{path.name}: a row needs 'caller -> targets' or 'caller => callee': {line}")
        limit, frame = 0, None
        if arrow == "+=":
            limit = recursion_limit(targets.strip())
            if limit is None:
                sys.exit(f"{path.name}: no such constant: {line}")

        def count(text: str) -> int:
            """A number, or a constant of the sources that gives one."""
            found = int(text.strip()) if text.strip().isdigit() else recursion_limit(text.strip())
            if found is None:
                sys.exit(f"{path.name}: no such constant: {line}")
            return found

        def refusal(text: str) -> tuple[str, re.Pattern | None]:
            """The row's targets, and the check after " refused by " that refuses them."""
            text, refused, refuser = text.partition(" refused by ")
            return text, re.compile(refuser.strip()) if refused else None

        if arrow == "<=" and targets.strip() != "@limit":
            frame = count(targets)
        times, below = 0, None
        if arrow == "*=":
            targets, under, cycle = targets.partition(" below ")
            below = re.compile(cycle.strip()) if under else None
            times = count(targets) or sys.exit(f"{path.name}: no such constant: {line}")
        nests, refused_by = 0, None
        if arrow == "^=":
            targets, refused_by = refusal(targets)
            nests = count(targets) or sys.exit(f"{path.name}: no such constant: {line}")
        thread = None
        if scoped := re.match(r"\{([^}]*)\}\s*(.*)$", caller.strip()):
            thread, caller = re.compile(scoped[1]), scoped[2]
        if arrow == "^=" and thread:
            sys.exit(f"{path.name}: a nesting row holds on every thread: {line}")
        if arrow == "%=":
            targets = "@formats " + targets.strip()
        if arrow == "/>":
            targets, refused_by = refusal(targets)
            targets = "@through " + targets.strip()
        if arrow == "?>":
            rules.append(Rule(re.compile(caller.strip()), "", reason.strip(),
                              unless=re.compile(targets.strip()), thread=thread, row=number))
            continue
        rules.append(Rule(re.compile(caller.strip()), targets.strip(), reason.strip(),
                          elsewhere=arrow == "=>", never=arrow == "!>", limit=limit,
                          frame=frame, within_limit=arrow == "<=" and frame is None,
                          times=times or 0, below=below, thread=thread, refused_by=refused_by,
                          nests=nests or 0, row=number))
    return rules


class Analysis:
    def __init__(self, graph: Graph, rules: list[Rule], kept: set[str]):
        self.graph = graph
        self.rules = rules
        self.limits = [rule for rule in rules if rule.limit]
        frames = [rule for rule in rules if rule.frame is not None or rule.within_limit]
        self.depths = [rule for rule in rules if rule.times and not rule.below]
        self.nesting = [rule for rule in rules if rule.nests]
        self.needs = [rule for rule in rules if rule.unless]
        self.rules = [rule for rule in rules if not (rule.limit or rule.times or rule.nests
                                                     or rule.unless) and rule not in frames]
        self.kept = kept  # the symbols of the functions that the image holds
        self.all = [f for definitions in graph.functions.values() for f in definitions
                    if f.symbol.rpartition(":")[2] in kept]
        # A frame of unbounded size that the table bounds takes its bound on top of its fixed part;
        # one whose growth the engine checks against its limit is bounded only on a thread with it.
        self.within_limit: set[int] = set()
        for function in (f for f in self.all if f.dynamic):
            rule = next((r for r in frames if r.caller.search(function.name)), None)
            if rule and rule.frame is not None:
                function.frame += rule.frame
                function.dynamic = False
            elif rule:
                self.within_limit.add(id(function))
        for rule in (r for r in rules if r.below):
            self.go_deeper(rule)
        self.match_rules()
        self._nests: dict[int, list[int]] | None = None
        self._refusals: dict[int, Function] = {}
        self.shared: dict[tuple[int, tuple], Result] = {}
        # Bounds below which no nesting function stands, whatever the counts above them.
        self.shared_flat: dict[int, Result] = {}
        self.entries: set[int] = set()  # where threads begin
        self.captured: dict[tuple[str, str], list[Function]] = {}
        self.captured_registered: dict[str, list[Function]] = {}
        self.captured_taken: dict[str, list[Function]] = {}
        self.takes: dict[int, list[Function]] = {}  # what each function takes the address of
        self.unit_takes: dict[str, set[int]] = {}  # what each unit's code takes the address of
        self.taken: list[Function] = []  # every function whose address the image takes
        self.tables: dict[str, list[str]] = {}  # the functions that each generated table names
        self.records: dict = {}  # the objects of data and the pointers that they hold
        self.refers: dict = {}  # the objects of data that each function's code points at
        # The runtime's functions between the kernel's start and a thread's entry, which it hands
        # to the kernel alone: never the target of another call through a pointer.
        self.trampolines: set[int] = set()
        # Where each thread begins, by its name: its entries, each with its folder.
        self.starts: dict[str, list[tuple[Function, str]]] = {}
        # The class records of the objects that each thread's code makes ("@made"), while found.
        self._made: dict[str, dict[int, object]] = {}
        self._reached: dict[str, set[int]] = {}  # and the functions that its code reaches

    def go_deeper(self, rule: Rule) -> None:
        """A row "CALLER *= TIMES below CYCLE": beneath CALLER the cycle holds each of its functions
        TIMES often, where its own row allows fewer. CALLER's frame takes the difference, so that
        every path through it has it, on every thread and whatever the order of the walk."""
        frames: dict[str, int] = {}
        for function in (f for f in self.all if rule.below.search(f.name)):
            frames[function.name] = max(frames.get(function.name, 0), function.frame)
        held = next((r.times for r in self.depths for name in frames if r.caller.search(name)), 1)
        extra = max(0, rule.times - held) * sum(frames.values())
        for function in (f for f in self.all if rule.caller.search(f.name)):
            function.frame += extra

    def callbacks_of(self, folder: str) -> list[Function]:
        """What a thread's loop may call back: its folder's callbacks, less other threads' bodies."""
        taken = set().union(*(ids for unit, ids in self.unit_takes.items()
                              if unit.startswith(folder)))
        return [f for f in self.all if (f.unit.startswith(folder) and CALLBACK.search(f.name)
                                        or id(f) in taken and LOOP_CALLBACK.search(f.name))
                and id(f) not in self.entries]

    def match_rules(self) -> None:
        for rule in self.rules:
            if (rule.elsewhere or rule.never or not rule.targets.startswith("@")) \
                    and "\\1" not in rule.targets:
                pattern = re.compile(rule.targets)
                rule.matched = [f for f in self.all if pattern.search(f.name)]

    def specialise(self) -> None:
        """Rows "-> @argument FUNCTION TYPE": the pointer is the one that FUNCTION's caller passes.
        FUNCTION, and what it calls in its own file, are copied once for each caller, whose copy
        calls what that caller takes the address of among the functions of TYPE. A caller that
        takes none passes a pointer that it was given, and its copy stays unresolved, unless the
        row ends "or none in SETUP HANDLERS POINTERS" and each of its calls hands over a record
        of its own that holds none of them (`starts_own_record`): its copy then calls nothing.
        Rows "-> @caller FUNCTION" copy the same way, and each copy calls where the table's row
        for its caller says: a typed wrapper's row names what the pointer is for that type. A
        caller that no row finds leaves its copy unresolved.
        Rows "-> @base FUNCTION HANDLER BASE" copy the same way, for a class's handler that passes
        an event on to its base's: each copy calls the handler of the records that hold its caller
        at the offset HANDLER, found at that offset of the first record up their chain of bases (a
        record's pointer at BASE) that has one. A caller that no record holds, or a base that is no
        record of the image, leaves its copy unresolved.
        Rows "-> @record FUNCTION CALLBACK BASE TYPE" copy the same way, for a call of a class's
        callbacks that a maker of objects runs down the class's chain: each copy calls the
        functions of TYPE at the offset CALLBACK of the records that its caller's code points at
        (and of those that they point at), and of every record up their chains of bases, and the
        functions of TYPE whose address code takes, which it may store in a record as it runs. A
        caller that points at no record holding such a function or a base, or that is given a
        class itself (a parameter of the type that BASE points at), leaves its copy unresolved:
        its row's FUNCTION names it too, so that its own callers are copied in turn."""
        specialising = SPECIALISING
        for rule in [r for r in self.rules if r.targets.startswith(specialising)]:
            by_caller = rule.targets.startswith("@caller ")
            by_record = rule.targets.startswith("@base ")
            by_chain = rule.targets.startswith("@record ")
            entry, _, parameters = rule.targets.partition(" ")[2].partition(" ")
            parameters, _, own = parameters.partition(" or none in ")
            own_record = [re.compile(p) for p in own.split()]
            if own and len(own_record) != 3:
                sys.exit(f"a row's 'or none in' takes SETUP HANDLERS POINTERS: {rule.targets}")
            entry, kind = re.compile(entry), re.compile(parameters)
            tops = [f for f in self.all if entry.search(f.name)]
            inside: dict[int, Function] = {}
            pending = list(tops)
            while pending:
                function = pending.pop()
                if id(function) in inside:
                    continue
                inside[id(function)] = function
                pending += [t for callee in function.calls if callee != INDIRECT
                            for t in self.graph.resolve(callee) if t.unit == function.unit]
            symbols = {f.symbol for f in inside.values()}
            for caller in [f for f in self.all if id(f) not in inside]:
                called = [c for c in caller.calls
                          if any(t.symbol in symbols and t in tops for t in self.graph.resolve(c))]
                if not called:
                    continue
                passed = [t for t in self.takes.get(id(caller), ()) if kind.search(t.name)]
                if not passed and not (by_caller or by_record or by_chain):
                    # Or it reads the pointer from a table that its code points at.
                    tables = [self.record_named(n, caller.unit)
                              for n in self.refers.get(id(caller), ())]
                    passed = list({id(t): t for r in tables
                                   if r is not None and not self.is_class(r)
                                   for t in r.functions.values() if kind.search(t.name)}.values())
                resolved = bool(passed)
                sites = [site for c in dict.fromkeys(called) for site in caller.sites.get(c, [])]
                if not passed and own_record and len(sites) == len(called):
                    # Or it hands over a record of its own that it gives no such pointer.
                    resolved = all(starts_own_record(site, caller.unit, *own_record)
                                   for site in sites)
                if by_caller:
                    row = self.rule_for(caller)
                    resolved = bool(row) and not row.targets.startswith(specialising)
                    passed = self.indirect_targets(caller, [])[0] if resolved else []
                if by_record:
                    handler, base = (int(n) for n in parameters.split())
                    bases = self.base_handlers(caller, handler, base)
                    resolved, passed = bases is not None, bases or []
                if by_chain:
                    chain = self.chain_callbacks(caller, parameters)
                    resolved, passed = chain is not None, chain or []
                suffix = f"@{caller.symbol}"
                renamed = {}
                for function in inside.values():
                    copy = Function(function.symbol + suffix, function.name, function.source,
                                    function.unit, function.frame, function.dynamic,
                                    function.dynamic_site,
                                    indirect_sites=function.indirect_sites,
                                    via=caller.name if by_caller or by_record or by_chain
                                    else f"{caller.name} at {_site(sites[0])}" if sites
                                    else caller.name)
                    if resolved and rule.caller.search(function.name):
                        copy.passed, copy.resolved = passed, True
                    renamed[function.symbol] = copy
                for function in inside.values():
                    copy = renamed[function.symbol]
                    for callee in function.calls:
                        found = self.graph.resolve(callee) if callee != INDIRECT else []
                        mine = [t for t in found if t.symbol in renamed and id(t) in inside]
                        copy.calls.append(renamed[mine[0].symbol].symbol if mine else callee)
                    self.graph.add(copy)
                    self.all.append(copy)
                caller.calls = [renamed[self.graph.resolve(c)[0].symbol].symbol
                                if c in called else c for c in caller.calls]
            # The originals are reached only through their copies now.
            self.all = [f for f in self.all if id(f) not in inside]
        self.match_rules()

    def record_named(self, name: str, unit: str):
        """The image's record that a pointer of `unit` names, or None: a local record is named the
        same in other units, so its own unit's comes first."""
        if not hasattr(self, "_by_name"):
            self._by_name: dict[str, list] = {}
            for record in self.records.values():
                self._by_name.setdefault(record.name, []).append(record)
        named = self._by_name.get(name, [])
        named = [r for r in named if r.unit == unit] or \
            ([] if re.match(r"_ZL|_ZN12_GLOBAL__N_", name) else named)
        return named[0] if len(named) == 1 else None

    def chain_callbacks(self, caller: Function, parameters: str) -> list[Function] | None:
        """What a row "@record FUNCTION CALLBACK BASE TYPE" gives `caller`'s copy: the callbacks of
        TYPE at CALLBACK up the chains of the class records that its code points at, and those of
        TYPE that code takes the address of. None where it points at no class record, is given a
        class, or a chain leaves the image's records."""
        callback, base, kind = parameters.split(" ", 2)
        callback, base, pattern = int(callback), int(base), re.compile(kind)
        if not hasattr(self, "_chained"):
            self._chained: dict[str, list[Function]] = {}
            self._classes: dict[str, dict[int, object]] = {}
        if kind not in self._chained:
            self._chained[kind] = [t for taker in self.all for t in self.takes.get(id(taker), ())
                                   if pattern.search(t.name)]
        found = {id(f): f for f in self._chained[kind]}

        if kind not in self._classes:
            # The class records: those that hold such a callback, and their bases up their chains.
            classes = {}
            pending = [r for r in self.records.values() if (f := r.functions.get(callback))
                       and pattern.search(f.name) and not r.name.startswith(".")]
            while pending:
                record = pending.pop()
                if id(record) not in classes:
                    classes[id(record)] = record
                    above = self.record_named(record.objects.get(base, ""), record.unit)
                    pending += [above] if above is not None else []
            # And the records whose base is one: a class with no constructor of its own.
            grown = True
            while grown:
                below = [r for r in self.records.values() if id(r) not in classes
                         and id(self.record_named(r.objects.get(base, ""), r.unit)) in classes]
                classes.update((id(r), r) for r in below)
                grown = bool(below)
            self._classes[kind] = classes

        pointed = [r for r in (self.record_named(n, caller.unit)
                               for n in self.refers.get(id(caller), ())) if r is not None]
        pointed += [r for record in list(pointed) for r in
                    (self.record_named(n, record.unit) for n in record.objects.values())
                    if r is not None]
        classes = [r for r in pointed if id(r) in self._classes[kind]]
        # A parameter of the type that the callbacks take first, the class: one that the caller
        # was given.
        takes_class = {re.sub(r"^.*?\(|[,)].*$", "", f.name).rstrip(" *&").removesuffix(" const")
                       for r in classes for f in [r.functions.get(callback)] if f is not None}
        given = any(re.search(r"\(.*\b" + re.escape(t) + r" const[*&]", caller.name)
                    for t in takes_class if t)
        if not classes or given:
            return None
        for record in classes:
            seen: set[int] = set()
            while record is not None and id(record) not in seen:
                seen.add(id(record))
                function = record.functions.get(callback)
                if function is not None and pattern.search(function.name):
                    found[id(function)] = function
                if base not in record.objects:
                    break
                record = self.record_named(record.objects[base], record.unit)
                if record is None:
                    return None
        return list(found.values())

    def base_handlers(self, caller: Function, handler: int, base: int) -> list[Function] | None:
        """What a handler's call of its base's reaches: for each record that holds `caller` at the
        offset `handler`, the function at that offset of the nearest of its bases that holds one.
        None where no record holds the caller, where code takes its address (and may store it in
        a record that it fills as it runs), or where a base is no record that the image has."""
        holders = [r for r in self.records.values() if r.functions.get(handler) is caller
                   and not r.name.startswith(".")]
        if not holders or self.takers_of(caller):
            return None
        found: dict[int, Function] = {}
        for record in holders:
            seen = set()
            while base in record.objects:
                record = self.record_named(record.objects[base], record.unit)
                if record is None or id(record) in seen:
                    return None
                seen.add(id(record))
                if handler in record.functions:
                    target = record.functions[handler]
                    found[id(target)] = target
                    break
        return list(found.values())

    # A graphics class is a record whose chain of bases (the pointer at its start) ends in the
    # library's base class.
    BASE_CLASS = "lv_obj_class"

    def is_class(self, record) -> bool:
        if not hasattr(self, "_is_class"):
            self._is_class: dict[int, bool] = {}
        if id(record) not in self._is_class:
            self._is_class[id(record)] = False  # a chain that comes back to itself is none
            base = record.objects.get(0, "")
            above = self.record_named(base, record.unit)
            self._is_class[id(record)] = record.name == self.BASE_CLASS or base == self.BASE_CLASS \
                or above is not None and self.is_class(above)
        return self._is_class[id(record)]

    def class_and_bases(self, record) -> list:
        """A class record and its bases up the chain."""
        chain = []
        while record is not None and all(r is not record for r in chain):
            chain.append(record)
            record = self.record_named(record.objects.get(0, ""), record.unit)
        return chain

    def held_by_class(self, record) -> list[Function]:
        """The functions that a class record holds, and those of the records that it points at
        which are no classes themselves (its tables of handlers, its class data), two deep."""
        held = list(record.functions.values())
        level = [record]
        for _ in range(2):
            level = [r for each in level for name in each.objects.values()
                     for r in [self.record_named(name, each.unit)]
                     if r is not None and not self.is_class(r)]
            held += [f for r in level for f in r.functions.values()]
        return held

    def made_of(self, thread: str) -> dict[int, object]:
        """The class records, with their bases, of the objects that a thread's code may make: those
        that the functions which it reaches name, where it reaches what its entries call, what
        its classes hold (their handlers, input and style callbacks, which the GUI's thread may
        run on its objects) and every function whose address code that it reaches takes (a
        timer's, an animation's or a layer's callback that it hands to the GUI's thread, which may
        make objects in its trees). A call whose row is "@made" follows the classes found so far,
        until no call finds more."""
        if thread in self._made:
            return self._made[thread]
        made: dict[int, object] = {}
        self._made[thread] = made  # a call of its own rows asks for what is found so far
        seen: set[int] = set()
        self._reached[thread] = seen
        starts = self.starts.get(thread, [])
        own = [f for folder in {folder for _, folder in starts} for f in self.callbacks_of(folder)]
        asking: list[Function] = []
        pending = [entry for entry, _ in starts]

        def origins(function: Function) -> list[Function]:
            """A copy's original (a copy's symbol is its original's with a suffix)."""
            base = re.split(r"[@%]", function.symbol, maxsplit=1)[0]
            return [function] + [f for f in self.graph.functions.get(base, []) if f is not function]

        def add_class(record) -> None:
            for each in self.class_and_bases(record):
                if id(each) not in made:
                    made[id(each)] = each
                    pending.extend(self.held_by_class(each))

        while True:
            while pending:
                function = pending.pop()
                if id(function) in seen:
                    continue
                seen.add(id(function))
                for callee in dict.fromkeys(function.calls):
                    if callee != INDIRECT:
                        pending += self.graph.resolve(callee)
                        continue
                    rule = self.rule_for(function, thread)
                    if rule is not None and "@made " in rule.targets:
                        asking.append(function)
                    pending += self.indirect_targets(function, own, thread)[0]
                for original in origins(function):
                    pending += self.takes.get(id(original), ())
                    for name in self.refers.get(id(original), ()):
                        record = self.record_named(name, original.unit)
                        for pointed in [record] + ([self.record_named(n, record.unit)
                                                    for n in record.objects.values()]
                                                   if record is not None else []):
                            if pointed is not None and self.is_class(pointed):
                                add_class(pointed)
            # What the rows "@made" find now, with the classes found since they were asked.
            pending = [t for function in asking
                       for t in self.indirect_targets(function, own, thread)[0]
                       if id(t) not in seen]
            if not pending:
                break
        return made

    def needing(self) -> dict[int, list[Rule]]:
        """The functions that rows "CALLEE ?> NEEDED" find, copies too, with the rows."""
        if not hasattr(self, "_needing"):
            self._needing: dict[int, list[Rule]] = {}
            for rule in self.needs:
                for function in (f for f in self.all if rule.caller.search(f.name)):
                    self._needing.setdefault(id(function), []).append(rule)
        return self._needing

    def lacks(self, thread: str, function: Function) -> bool:
        """Whether a thread never reaches `function`, as its code reaches nothing that a row
        "CALLEE ?> NEEDED" for it needs first."""
        key = (thread, id(function))
        if not hasattr(self, "_lacks"):
            self._lacks: dict[tuple[str, int], bool] = {}
        if key not in self._lacks:
            self.made_of(thread)
            reached = self._reached[thread]
            self._lacks[key] = any(not any(id(f) in reached for f in self.finding(rule.unless))
                                   for rule in self.needing()[id(function)]
                                   if rule.thread is None or rule.thread.search(thread))
        return self._lacks[key]

    def finding(self, pattern: re.Pattern) -> list[Function]:
        if ("@finding", pattern.pattern) not in self.captured:
            self.captured[("@finding", pattern.pattern)] = [f for f in self.all
                                                            if pattern.search(f.name)]
        return self.captured[("@finding", pattern.pattern)]

    def made_targets(self, targets: str, thread: str) -> list[Function]:
        """"@made PATTERN": what PATTERN finds among the functions that the classes of the thread's
        objects hold, and among those of PATTERN whose address code takes (which it may store in a
        class record that it fills as it runs). "@made with THREADS PATTERN" adds the classes of
        the threads that THREADS names: their objects stand on the same screens, and a layout pass
        or a change that one of them makes reaches the others'. On no thread in particular, every
        class's."""
        mates = ""
        if targets.startswith("with "):
            mates, _, targets = targets[5:].partition(" ")
        pattern = re.compile(targets)
        key = ("@made", targets)
        if key not in self.captured:
            self.captured[key] = [t for taker in self.all for t in self.takes.get(id(taker), ())
                                  if pattern.search(t.name)]
        found = {id(f): f for f in self.captured[key]}
        if not thread:
            classes = [r for r in self.records.values() if self.is_class(r)]
        else:
            classes = list(self.made_of(thread).values())
            if mates:
                names = [name for name in self.starts if re.search(mates, name)]
                classes += [r for name in names if name != thread
                            for r in self.made_of(name).values()]
        for record in {id(r): r for r in classes}.values():
            found.update((id(f), f) for f in self.held_by_class(record) if pattern.search(f.name))
        return list(found.values())

    def without_floats(self) -> None:
        """Rows "FUNCTION %= CONVERSION": a call of FUNCTION whose format is a literal with no
        floating-point conversion never reaches CONVERSION. Such a caller calls a copy of FUNCTION,
        and of what leads from it to CONVERSION, without that call. Rows "FUNCTION /> CALLEE" are
        the same for every caller: what FUNCTION does never leads to CALLEE, though the graph's
        shared functions could. With "refused by REFUSER", each callee is there as a stand-in with
        its frame that calls only REFUSER, the check that it makes first."""
        pruning = [r for r in self.rules if r.targets.startswith(("@formats ", "@through "))]
        for number, rule in enumerate(pruning):
            always = rule.targets.startswith("@through ")
            suffix = f"%through{number}" if always else f"%plain{number}"
            pruned = re.compile(rule.targets.partition(" ")[2])
            tops = [f for f in self.all if rule.caller.search(f.name)]
            refusers = [f.symbol for f in self.all if rule.refused_by.search(f.name)] \
                if rule.refused_by else []
            if tops and rule.refused_by and not refusers:
                sys.exit(f"no function is {rule.refused_by.pattern}, which refuses the callees "
                         f"of {rule.caller.pattern}")
            stand_ins: dict[int, Function] = {}

            def instead(callee: Function) -> Function | None:
                """What a copy calls in place of a pruned callee."""
                if not refusers:
                    return None
                if id(callee) not in stand_ins:
                    stand_in = Function(callee.symbol + suffix + "%refused", callee.name,
                                        callee.source, callee.unit, callee.frame,
                                        calls=list(refusers))
                    self.graph.add(stand_in)
                    self.all.append(stand_in)
                    stand_ins[id(callee)] = stand_in
                return stand_ins[id(callee)]

            # One walk from every top at once: what a function's copy calls depends only on what
            # the function itself reaches, not on which top reached it, so each is copied once.
            reach: dict[int, Function] = {}
            # Calls through pointers are followed where the table resolves them for every thread
            # alike, or, where it resolves them by thread, to what any thread's row finds; the
            # others stay as they are, and may still reach the callee.
            through: dict[int, list[Function]] = {}
            by_thread: dict[int, list[Function]] = {}
            pending = list(tops)
            while pending:
                function = pending.pop()
                if id(function) not in reach:
                    reach[id(function)] = function
                    pending += [t for c in function.calls if c != INDIRECT
                                for t in self.graph.resolve(c)]
                    if INDIRECT in function.calls and not self.scoped(function):
                        found, own, note = self.indirect_targets(function, [])
                        if not (own or note):
                            through[id(function)] = found
                            pending += found
                    elif INDIRECT in function.calls:
                        found = self.targets_on_any_thread(function)
                        if found is not None:
                            by_thread[id(function)] = found
                            pending += found
            successors = {key: [t for c in function.calls if c != INDIRECT
                                for t in self.graph.resolve(c)]
                          + through.get(key, []) + by_thread.get(key, [])
                          for key, function in reach.items()}
            # What leads to the conversion: the functions that reach it, found by walking the
            # calls backwards from it.
            callers: dict[int, list[Function]] = {}
            for key, targets in successors.items():
                for target in targets:
                    callers.setdefault(id(target), []).append(reach[key])
            leads = {id(f) for f in reach.values() if pruned.search(f.name)}
            walk = list(leads)
            while walk:
                for caller in callers.get(walk.pop(), []):
                    if id(caller) not in leads:
                        leads.add(id(caller))
                        walk.append(id(caller))
            leading = {id(top): top for top in tops if id(top) in leads}
            if not leading:
                continue
            copies: dict[int, Function] = {}
            for function in reach.values():
                # A top is copied even where the row prunes its own kind: its copy then never
                # calls back into it.
                if id(function) in leads and (not pruned.search(function.name)
                                              or id(function) in leading):
                    copies[id(function)] = Function(
                        function.symbol + suffix, function.name, function.source,
                        function.unit, function.frame, function.dynamic,
                        function.dynamic_site,
                        indirect_sites=function.indirect_sites, passed=function.passed,
                        resolved=function.resolved, via=function.via,
                        sites=dict(function.sites))
            for key, copy in copies.items():
                if key in through:
                    copy.passed = [copies.get(id(t), t) if not pruned.search(t.name)
                                   else instead(t) for t in through[key]]
                    copy.passed = [t for t in copy.passed if t]
                if key in by_thread:
                    # The thread's row finds the originals: each becomes what an earlier copy
                    # made of it, and then its copy here.
                    earlier = reach[key].retarget or {}
                    copy.retarget = {}
                    for found in self.targets_on_any_thread(reach[key], raw=True):
                        target = earlier.get(id(found), found)
                        copy.retarget[id(found)] = target and (
                            copies.get(id(target), target) if not pruned.search(target.name)
                            else instead(target))
                for callee in reach[key].calls:
                    if callee == INDIRECT and key in through and not copy.passed:
                        continue  # each of its targets was the callee
                    found = self.graph.resolve(callee) if callee != INDIRECT else []
                    if any(pruned.search(t.name) for t in found):
                        copy.calls += [instead(t).symbol for t in found
                                       if pruned.search(t.name) and instead(t)]
                        continue
                    inside = [t for t in found if id(t) in copies]
                    copy.calls.append(copies[id(inside[0])].symbol if inside else callee)
                    if inside and callee in reach[key].sites:
                        # A later row reads the call's format where it stands.
                        copy.sites[copy.calls[-1]] = reach[key].sites[callee]
                self.graph.add(copy)
                self.all.append(copy)
            # A caller inside a cycle through a top is copied with it: its copy already calls the
            # top's copy, and the original keeps its call.
            cycle = {} if always else strong_components(reach, successors)
            for key, top in leading.items():
                if always:
                    # However FUNCTION is reached, through a pointer too, it is the copy.
                    top.calls = list(copies[key].calls)
                    if key in through:
                        top.passed, top.resolved = copies[key].passed, True
            for caller in self.all:
                rewired = {}
                for c in set(caller.calls):
                    top = next((t for t in self.graph.resolve(c) if id(t) in leading), None)
                    if top is None or top is caller:
                        continue
                    # A row for every caller holds also where a function that leads to the callee
                    # calls it, and where a call through a pointer was resolved to it.
                    if always or (not (id(caller) in cycle and cycle[id(caller)] == cycle[id(top)]
                                       and not pruned.search(caller.name))
                                  and all(literal_without_floats(site)
                                          for site in caller.sites.get(c, [""]))):
                        rewired[c] = copies[id(top)].symbol
                if rewired:
                    caller.calls = [rewired.get(c, c) for c in caller.calls]
                if always and any(id(t) in leading for t in caller.passed):
                    caller.passed = [copies[id(t)] if id(t) in leading else t
                                     for t in caller.passed]
        # Each row copies a definition once: two copies of one would each be walked again.
        twice = [s for s, d in self.graph.functions.items() if "%" in s and not s.endswith(
            "%refused") and len(d) > len(self.graph.functions.get(s.partition("%")[0], ()))]
        if twice:
            sys.exit(f"copied twice under one row: {twice[0]}")
        # The copies have their originals' names: a row that a thread never reaches a function,
        # or reaches it only on its own thread, holds for its copies too. (Rows that name targets
        # keep the originals, which each copy's own calls replace.)
        for rule in self.rules:
            if (rule.elsewhere or rule.never) and "\\1" not in rule.targets:
                pattern = re.compile(rule.targets)
                rule.matched = [f for f in self.all if pattern.search(f.name)]

    def rule_for(self, caller: Function, thread: str = "") -> Rule | None:
        """The row for a call through a pointer: one that names the thread comes before those
        for every thread, wherever the table has it."""
        found = [rule for rule in self.rules if not (rule.elsewhere or rule.never or rule.formats)
                 and (rule.thread is None or rule.thread.search(thread))
                 and rule.caller.search(caller.name)]
        return next((rule for rule in found if rule.thread is not None), found[0] if found else None)

    def scoped(self, caller: Function) -> bool:
        """Whether where its calls through pointers go depends on the thread."""
        return any((rule.thread is not None or rule.targets.startswith("@made "))
                   and rule.caller.search(caller.name) for rule in self.rules)

    def targets_of(self, rule: Rule, caller: Function, targets: str = "") -> list[Function]:
        """A rule's targets may name what its caller's pattern captured, as \\1."""
        targets = targets or rule.targets
        if "\\1" not in targets and targets == rule.targets:
            return rule.matched
        match = rule.caller.search(caller.name)
        captured = (match[1] if match and match.re.groups else "") or ""
        key = (targets, captured)
        if key not in self.captured:
            pattern = re.compile(targets.replace("\\1", re.escape(captured)))
            self.captured[key] = [f for f in self.all if pattern.search(f.name)]
        return self.captured[key]

    def only_on_own_thread(self, caller: Function, callee: Function) -> bool:
        if not hasattr(self, "_elsewhere"):
            self._elsewhere = [(rule.caller, {id(f) for f in rule.matched})
                               for rule in self.rules if rule.elsewhere]
        return any(id(callee) in matched and caller_pattern.search(caller.name)
                   for caller_pattern, matched in self._elsewhere)

    def takers_of(self, function: Function) -> list[Function]:
        """The functions whose code takes the address of `function`."""
        if not hasattr(self, "_takers"):
            self._takers: dict[int, list[Function]] = {}
            callers = {id(f): f for definitions in self.graph.functions.values()
                       for f in definitions}
            for key, taken in self.takes.items():
                for target in taken:
                    if key in callers:
                        self._takers.setdefault(id(target), []).append(callers[key])
        return self._takers.get(id(function), [])

    def registered_by(self, registrar: str) -> list[Function]:
        """What the functions that call a registrar directly take the address of: the callbacks
        that they may hand to it."""
        if registrar not in self.captured_registered:
            pattern = re.compile(registrar)
            registrars = {f.symbol for f in self.all if pattern.search(f.name)}
            # A call may name another symbol at the same address: a complete constructor its base.
            registrars |= {alias for symbol in list(registrars)
                           for alias in self.graph.aliases.get(symbol.rpartition(":")[2], [])}
            found = {id(t): t for f in self.all
                     if any(callee in registrars for callee in f.calls)
                     for t in self.takes.get(id(f), ())}
            self.captured_registered[registrar] = list(found.values())
        return self.captured_registered[registrar]

    def taken_of_type(self, parameters: str) -> list[Function]:
        """Every function whose address the image takes, of a type that the pattern finds in its
        parameters: where a pointer of that type may go, whoever set it."""
        if parameters not in self.captured_taken:
            pattern = re.compile(parameters)
            self.captured_taken[parameters] = [f for f in self.taken if pattern.search(f.name)]
        return self.captured_taken[parameters]

    def taken_in(self, file: str) -> list[Function]:
        """Every function of `file` whose address the image takes: where a table of that file's own
        functions may lead."""
        if ("@defined", file) not in self.captured:
            self.captured[("@defined", file)] = [f for f in self.taken
                                                 if ("/" + f.unit).endswith("/" + file)]
        return self.captured[("@defined", file)]

    def of_type(self, functions: list[Function], parameters: str, where: str) -> list[Function]:
        """Those of `functions` of a type that the pattern finds in their parameters, or all of
        them where there is no pattern: a row "@registered REGISTRAR TYPE" or "@defined FILE TYPE"
        names only the callbacks of the pointer's type among what its registrars or file hold."""
        if not parameters:
            return functions
        key = (f"@type {where}", parameters)
        if key not in self.captured:
            pattern = re.compile(parameters.strip())
            self.captured[key] = [f for f in functions if pattern.search(f.name)]
        return self.captured[key]

    def targets_on_any_thread(self, function: Function, raw: bool = False) -> list[Function] | None:
        """Where a call through a pointer whose row depends on the thread may go on any thread:
        what each of its rows finds, or None where one takes the thread's own callbacks or its
        caller's argument. Of a copy, what its copy of the call reaches, unless `raw`."""
        found: dict[int, Function] = {}
        rules = [r for r in self.rules if not (r.elsewhere or r.never or r.formats)
                 and r.caller.search(function.name)]
        rules = [r for r in rules if r.thread is not None] \
            + [r for r in rules if r.thread is None][:1]
        for rule in rules:
            for part in rule.targets.split(" + "):
                if part.startswith(("@own", "@argument ")):
                    return None
                found.update((id(f), f) for f in self.targets_by(rule, function, [], part))
        targets = list(found.values())
        if function.retarget is not None and not raw:
            targets = [t for t in (function.retarget.get(id(t), t) for t in targets) if t]
        return targets

    def indirect_targets(self, function: Function, own_callbacks: list[Function], thread: str = ""):
        """Where the calls through a pointer in `function` go, whether that depends on the thread,
        and a note when nothing says."""
        if function.passed or function.resolved:
            return function.passed, False, None
        if function.retarget is not None:
            original = Function(function.symbol, function.name, function.source, function.unit,
                                function.frame, indirect_sites=function.indirect_sites)
            found, own, note = self.indirect_targets(original, own_callbacks, thread)
            return [t for t in (function.retarget.get(id(t), t) for t in found) if t], own, note
        rule = self.rule_for(function, thread)
        if rule is None or rule.targets.startswith(SPECIALISING):
            sites = ", ".join(_site(site) for site in function.indirect_sites[:2])
            via = f" for {function.via}" if function.via else ""
            return [], False, f"call through a pointer that the table does not cover: " \
                              f"{function.name}{via} ({sites})"
        own = rule.targets.startswith(("@own", "@made ")) or rule.thread is not None
        if rule.targets.startswith("@beside "):
            # What those that take the caller's address hand it beside: a handler that the
            # function which registers the caller stores with it. One that takes none of the type
            # passes a handler that it was given. A taker that the image does not hold registers
            # nothing: an image beside the firmware shares the firmware's headers, not its code.
            pattern = self.targets_of(rule, function, rule.targets.partition(" ")[2])
            kind = {id(f) for f in pattern}
            targets, bare = [], []
            for taker in [t for t in self.takers_of(function)
                          if t.symbol.rpartition(":")[2] in self.kept]:
                found = [t for t in self.takes.get(id(taker), ()) if id(t) in kind]
                targets += found
                bare += [] if found else [taker]
            if bare:
                return [], False, f"call through a pointer that the table does not cover: " \
                                  f"{function.name} for {bare[0].name}"
            return list({id(t): t for t in targets}.values()), own, None
        # "A + B": where either kind of target says.
        found: dict[int, Function] = {}
        for part in rule.targets.split(" + "):
            found.update((id(f), f) for f in self.targets_by(rule, function, own_callbacks, part,
                                                             thread)
                         if id(f) not in self.trampolines)
        return list(found.values()), own, None

    def targets_by(self, rule: Rule, function: Function, own_callbacks: list[Function],
                   targets: str, thread: str = "") -> list[Function]:
        if targets.startswith(("@registered ", "@defined ", "@taken ", "@made ")) \
                and "\\1" in targets:
            # A form's regex may take what the caller's pattern captured too.
            match = rule.caller.search(function.name)
            captured = (match[1] if match and match.re.groups else "") or ""
            targets = targets.replace("\\1", re.escape(captured))
        if targets.startswith("@own "):
            return [f for f in own_callbacks if f in self.targets_of(rule, function, targets[5:])]
        if targets == "@own":
            return own_callbacks
        if targets.startswith("@registered "):
            registrar, _, kind = targets.partition(" ")[2].partition(" ")
            return self.of_type(self.registered_by(registrar), kind, registrar)
        if targets.startswith("@defined "):
            file, _, kind = targets.partition(" ")[2].partition(" ")
            return self.of_type(self.taken_in(file), kind, file)
        if targets.startswith("@table "):
            names = self.tables.get(targets.partition(" ")[2].strip(), [])
            return [f for f in self.all if re.match(r"(\w+)\(", f.name)
                    and re.match(r"(\w+)\(", f.name)[1] in names]
        if targets.startswith("@taken "):
            return self.taken_of_type(targets.partition(" ")[2])
        if targets.startswith("@made "):
            return self.made_targets(targets.partition(" ")[2], thread)
        if targets.startswith("@"):
            return []
        return self.targets_of(rule, function, targets)

    def refusal(self, function: Function, rule: Rule) -> Function:
        """What a call to `function` one deeper than its row "^= N refused by CHECK" reaches: its
        own frame, which calls only CHECK."""
        if id(function) not in self._refusals:
            refusers = [f.symbol for f in self.all if rule.refused_by.search(f.name)]
            if not refusers:
                sys.exit(f"no function is {rule.refused_by.pattern}, which refuses "
                         f"{rule.caller.pattern} nested deeper than {rule.nests}")
            self._refusals[id(function)] = Function(
                function.symbol + "%refused", function.name, function.source, function.unit,
                function.frame, calls=refusers)
        return self._refusals[id(function)]

    def bound(self, start: Function, folder: str, thread: str = "", limited: bool = False) -> Result:
        """The deepest path from `start`. Functions that call each other are taken together: a path
        through them holds each at most once, so their frames summed bound it, whatever the order
        of the walk; the recursion itself is named. On a thread whose own code stops its recursion
        within a depth (`limited`), that depth holds the cycles: each costs its largest frame once
        more, beside what it calls beyond itself.
        A function that a row "F ^= N" finds is entered at most N times on a path: the walk counts
        how often it stands below each function that it visits, and so follows each cycle through
        it N times at most, with what the cycle holds beside it each time; a call that would enter
        it once more is not made. Below its Nth entry only what never leads to it again remains.
        With "refused by CHECK" that call is made and refused: its frame and CHECK stand there."""
        own_callbacks = self.callbacks_of(folder) if folder else []
        never = {id(f) for rule in self.rules if rule.never and rule.caller.search(thread)
                 for f in rule.matched}
        # Bounds that do not depend on the thread are shared by all threads.
        shared = self.shared if not (never or limited) else {}
        shared_flat = self.shared_flat if not (never or limited) else {}
        flat: dict[int, Result] = {}
        done: dict[tuple[int, tuple], Result] = {}
        index: dict[tuple[int, tuple], int] = {}
        low: dict[tuple[int, tuple], int] = {}
        stack: list[tuple[Function, tuple]] = []
        on_stack: set[tuple[int, tuple]] = set()
        edges: dict[int, list[Function]] = {}
        owns: dict[int, bool] = {}
        own_notes: dict[int, set[str]] = {}
        if self._nests is None:
            # Each function that rows "F ^= N" find, copies too, with the rows that find it.
            self._nests = {}
            for f in self.all:
                rows = [n for n, r in enumerate(self.nesting) if r.caller.search(f.name)]
                if rows:
                    self._nests[id(f)] = rows
        nests = self._nests
        limits = [rule.nests for rule in self.nesting]
        needing = self.needing()

        def entered(target: Function, level: tuple) -> tuple | int | None:
            """How often the functions of each nesting row stand on the path at `target`, called
            with `level`; where one would stand once more than its row allows, the row's number if
            the function refuses that call itself, else None."""
            if id(target) not in nests:
                return level
            counts = list(level)
            for row in nests[id(target)]:
                counts[row] += 1
                if counts[row] > limits[row]:
                    return row if self.nesting[row].refused_by else None
            return tuple(counts)

        def finished(key: tuple[int, tuple]) -> Result | None:
            return shared.get(key) or done.get(key) or shared_flat.get(key[0]) \
                or flat.get(key[0])

        def successors(function: Function) -> None:
            key = id(function)
            targets: dict[int, Function] = {}
            own = False
            notes: set[str] = set()
            if function.dynamic and not (limited and key in self.within_limit):
                notes.add(f"frame of unbounded size: {function.name} "
                          f"({_site(function.dynamic_site or function.source)})")
            for callee in dict.fromkeys(function.calls):
                if callee == INDIRECT:
                    found, depends, note = self.indirect_targets(function, own_callbacks, thread)
                    own |= depends or self.scoped(function)
                    if note:
                        notes.add(note)
                else:
                    found = self.graph.resolve(callee)
                    if not found and callee not in self.graph.unset:
                        where = (function.sites.get(callee) or [function.source])[0]
                        notes.add(f"no stack figure for {callee}, called by {function.name} "
                                  f"({_site(where)})")
                for target in found:
                    if id(target) in never:
                        continue
                    if id(target) in needing:
                        own = True  # whether it is reached depends on the thread
                        if thread and self.lacks(thread, target):
                            continue
                    if self.only_on_own_thread(function, target):
                        own = True  # whether it is taken depends on the thread
                        if not target.unit.startswith(folder):
                            continue
                    targets[id(target)] = target
            edges[key], owns[key], own_notes[key] = list(targets.values()), own, notes

        def calls_of(function: Function, level: tuple) -> list[tuple[Function, tuple]]:
            found = []
            for target in edges[id(function)]:
                at = entered(target, level)
                if isinstance(at, int):
                    found.append((self.refusal(target, self.nesting[at]), level))
                elif at is not None:
                    found.append((target, at))
            return found

        def visit(function: Function, level: tuple) -> None:
            key = (id(function), level)
            index[key] = low[key] = len(index)
            stack.append((function, level))
            on_stack.add(key)
            if id(function) not in edges:
                successors(function)
            for target, at in calls_of(function, level):
                other = (id(target), at)
                if finished(other):
                    continue
                if other not in index:
                    visit(target, at)
                    low[key] = min(low[key], low[other])
                elif other in on_stack:
                    low[key] = min(low[key], index[other])
            if low[key] != index[key]:
                return
            entries = []
            while True:
                entry = stack.pop()
                on_stack.discard((id(entry[0]), entry[1]))
                entries.append(entry)
                if entry[0] is function and entry[1] == level:
                    break
            members = [member for member, _ in entries]
            inside = {(id(m), at) for m, at in entries}
            best, own, notes = Result(0, ()), False, set()
            # Also where a call into one was not made for its count: at a smaller count it is.
            nesting = any(id(m) in nests or any(id(t) in nests for t in edges[id(m)])
                          for m in members)
            cyclic = len(members) > 1
            for member, at in entries:
                own |= owns[id(member)]
                notes |= own_notes[id(member)]
                for target, deeper in calls_of(member, at):
                    if (id(target), deeper) in inside:
                        cyclic = True
                        continue
                    result = finished((id(target), deeper))
                    own |= result.own
                    nesting |= result.nesting
                    notes |= result.notes
                    if result.depth > best.depth:
                        best = result
            # A cycle that the table bounds holds each of its functions that many times at most.
            # Where rows for several of its functions meet in one cycle, the largest holds, so
            # that the bound does not depend on which row the table has first.
            times = max((rule.times for rule in self.depths for m in members
                         if rule.caller.search(m.name)), default=0) if cyclic else 0
            if cyclic and not times:
                named = sorted(members, key=lambda m: m.name)
                names = [m.name for m in named]
                notes.add(f"recursion through {len(names)} function{'s' * (len(names) > 1)}: "
                          + ", ".join(names[:3]) + (", ..." if len(names) > 3 else "")
                          + f" ({_site(named[0].source)})")
            members.reverse()
            if times:
                frames = times * sum(m.frame for m in members)
            elif cyclic and limited:
                frames = max(m.frame for m in members)
            else:
                frames = sum(m.frame for m in members)
            result = Result(frames + best.depth,
                            tuple(members) + best.path, own, frozenset(notes), nesting)
            for member, at in entries:
                done[(id(member), at)] = result
                if not own:
                    shared[(id(member), at)] = result
                if not nesting:
                    flat[id(member)] = result
                    if not own:
                        shared_flat[id(member)] = result

        first = entered(start, (0,) * len(limits))
        if not finished((id(start), first)):
            visit(start, first)
        return finished((id(start), first))


def _site(site: str) -> str:
    """A call's file and line, from where the repository's files begin."""
    path, _, line = site.partition(":")
    path = Path(path)
    if path.is_absolute() and in_this_tree(path).is_relative_to(ROOT):
        path = in_this_tree(path).relative_to(ROOT)
    elif path.parts[:1] == ("..",):
        # As the build folder names a unit that it compiled itself.
        path = Path(*[part for part in path.parts if part != ".."])
    return f"{path}:{line.partition(':')[0]}" if line else str(path)


# Notes that leave a bound unproven: what follows them counts as nothing.
UNSOUND = ("call through a pointer", "recursion through", "frame of unbounded size",
           "no stack figure", "builds on ", "a root of a layer")


@dataclass
class Bound:
    thread: Thread
    depth: int | None  # None when its entry is not in the image
    path: tuple[Function, ...] = ()
    notes: frozenset[str] = frozenset()

    @property
    def exceeds(self) -> bool:
        return self.depth is not None and self.depth > self.thread.stack

    @property
    def unsound(self) -> list[str]:
        return sorted(n for n in self.notes if n.startswith(UNSOUND))

    @property
    def fails(self) -> bool:
        return self.exceeds or bool(self.thread.unreadable) or bool(self.unsound)


def find(analysis: Analysis, pattern: str, file: str) -> list[Function]:
    regex = re.compile(pattern)
    found = [f for f in analysis.all if regex.search(f.name)]
    if file:
        # A file and line (a lambda's) names one function; a file alone prefers its own.
        exact = file.endswith(":")
        # Sources are named from the build folder ("../../lib/...") or, for objects that the
        # cache made elsewhere, by an absolute path: the file is the tail of either.
        found = [f for f in found if ("/" + f.source).find("/" + file) >= 0] or (
            [] if exact else found)
    return found


def thread_bound(analysis: Analysis, thread: Thread) -> Bound:
    if thread.unreadable:
        return Bound(thread, None, notes=frozenset({f"the report cannot read {thread.unreadable}"}))
    entries = find(analysis, thread.entry, thread.entry_file)
    if not entries:
        return Bound(thread, None)
    folder = lambda f: str(Path(f.unit).parent) + "/"
    limits = recursion_limits(analysis, thread.name)
    results = [analysis.bound(entry, folder(entry), thread.name, bool(limits)) for entry in entries]
    result = max(results, key=lambda r: r.depth)
    result = Result(result.depth, result.path, notes=frozenset().union(*(r.notes for r in results)))
    wrappers = [max(find(analysis, pattern, file), key=lambda f: f.frame, default=None)
                for pattern, file in thread.wrappers]
    frames = sum(w.frame for w in wrappers if w)
    notes = set(result.notes)
    notes |= {f"wrapper not found: {pattern}"
              for (pattern, _), w in zip(thread.wrappers, wrappers) if not w}
    # Where the thread's own code stops its recursion at a depth, that depth comes on top of the
    # graph's.
    if limits:
        notes = {n for n in notes if not n.startswith("recursion through")}
    notes |= {f"recursion, stopped by {rule.targets} after {rule.limit:,} bytes" for rule in limits}
    depth = frames + result.depth + sum(r.limit for r in limits) + PREEMPTION_BYTES + GUARD_BYTES
    return Bound(thread, depth, tuple(w for w in wrappers if w) + result.path, frozenset(notes))


# The vector table's entries: faults, the kernel's exceptions, and the routines of interrupts.
# The tamper interrupt reports and resets, as a fault does.
FAULT = re.compile(r"^(NMI|HardFault|MemManage|BusFault|UsageFault|SecureFault)_Handler$|^TAMP_IRQHandler$")
KERNEL_EXCEPTION = re.compile(r"^(SVC|PendSV)_Handler$|(DaxoSysTick|DebugMon)_Handler\(\)$")
INTERRUPT = re.compile(r"^(?!TAMP_)\w+_IRQHandler$|^\(anonymous namespace\)::routines<.*::_FUN\(\)$")
# An interrupt preempts only one of lower priority: the hardware layer has this many levels.
INTERRUPT_LEVELS = 8
# Each nested exception puts the core's extended frame on the main stack.
EXCEPTION_FRAME_BYTES = 27 * 4


def main_stack_bytes() -> int:
    """What the linker script leaves for the main stack, below its top."""
    text = (ROOT / "ports" / "cortex-m33" / "sections.ld").read_text()
    return int(re.search(r"__heap_end = __stack_top - (\d+);", text)[1])


# Where the hardware layer's handlers hand an interrupt to the routine registered for its slot.
DISPATCH = re.compile(r"^daxo_hal_interrupt_dispatch\(")


def interrupt_bound(analysis: Analysis) -> Bound:
    """Handlers run on the main stack, nested at worst once for each level of interrupt, once for
    the kernel's exceptions and once for a fault. An interrupt never preempts itself, so the levels
    hold as many different routines: the deepest handlers, and the routines registered for the
    slots each with the frames that dispatch it."""
    deepest: list[Result] = []
    notes: set[str] = set()
    dispatch = [f for f in analysis.all if DISPATCH.search(f.name)]
    for kind, levels in ((INTERRUPT, INTERRUPT_LEVELS), (KERNEL_EXCEPTION, 1), (FAULT, 1)):
        handlers = {f.name: f for f in analysis.all if kind.search(f.name)}
        results = [analysis.bound(handler, "") for handler in handlers.values()]
        if kind is INTERRUPT and dispatch:
            # A dispatching handler reaches every registered routine; each is one interrupt.
            through = [r for r in results if any(f in dispatch for f in r.path)]
            results = [r for r in results if r not in through]
            above = max((r.path[0].frame for r in through), default=0) + dispatch[0].frame
            rule = analysis.rule_for(dispatch[0])
            routines = analysis.indirect_targets(dispatch[0], [])[0] if rule else []
            for routine in routines:
                result = analysis.bound(routine, "")
                results.append(Result(above + result.depth, (dispatch[0],) + result.path,
                                      notes=result.notes))
            notes = notes.union(*(r.notes for r in through))
        results.sort(key=lambda r: -r.depth)
        deepest += results[:levels]
        notes = notes.union(*(r.notes for r in results))
    depth = sum(r.depth + EXCEPTION_FRAME_BYTES for r in deepest)
    thread = Thread("Interrupts, on the main stack", main_stack_bytes(), "", "", (),
                    "ports/cortex-m33/sections.ld")
    path = max(deepest, key=lambda r: r.depth).path if deepest else ()
    return Bound(thread, depth, path, frozenset(notes))


# The build's folders of the images beside the firmware, whose objects the firmware does not hold.
OTHER_IMAGES = ("bench", "tests")


def compiled_units(build: Path, image: Path) -> dict[Path, str]:
    """Each call-graph file of the build that `image` may hold, with the source that it describes.
    ccache gives back an object and its frames but not its call graph, so a unit whose call graph is
    older than its frames is compiled once more, past the cache."""
    import json
    from concurrent.futures import ThreadPoolExecutor
    units, stale = {}, []
    # The bench image has its own build of a library beside the firmware's, with more in it.
    own = image.resolve().relative_to(build.resolve()).parts[0]
    skipped = lambda output: output.split("/")[0] in OTHER_IMAGES and output.split("/")[0] != own
    entries = json.loads((build / "compile_commands.json").read_text())
    # A source that the image's own target compiles too, as a bench does the status bar's, is
    # linked from that object: an object of the link stands before an archive's member, and a
    # member that defined the same functions beside it would not link. Another compile of that
    # source is none of the image's, nor are its functions and records.
    target = f"/CMakeFiles/{image.stem}.dir/"
    mine = {entry["file"] for entry in entries if target in entry["command"]}
    for entry in entries:
        output = re.search(r"-o (\S+)", entry["command"])
        if not output or skipped(output[1]) or entry["file"] in mine and target not in output[1]:
            continue
        base = Path(entry["directory"]) / output[1].removesuffix(".obj")
        graph, frames = base.with_name(base.name + ".ci"), base.with_name(base.name + ".su")
        if not frames.exists() and not graph.exists():
            continue  # not compiled with the call graph: assembly, or another tool's output
        if not graph.exists() or abs(graph.stat().st_mtime - frames.stat().st_mtime) > 0.5:
            stale.append(entry)
        source = Path(entry["file"])
        units[graph] = str(source.relative_to(ROOT) if source.is_relative_to(ROOT) else source)
    with ThreadPoolExecutor(int(os.environ.get("ZELPORA_JOBS", os.cpu_count() or 1))) as pool:
        list(pool.map(call_graph_of, stale))
    return units


def call_graph_of(entry: dict) -> None:
    """Compiles a unit once more for its call graph alone. The object is left as the build made
    it: this compile, past the cache, names the sources by their whole paths, and an image linked
    from it would differ from the same build's."""
    output = re.search(r"-o (\S+)", entry["command"])[1]
    # Two reports at once (the tests run several) may compile the same unit: each its own scratch.
    scratch = output.removesuffix(".obj") + f".graph{os.getpid()}.obj"
    command = entry["command"].replace(f"-o {output}", f"-o {scratch}", 1)
    subprocess.run(command, shell=True, cwd=entry["directory"], check=True)
    folder = Path(entry["directory"])
    base, made = folder / output.removesuffix(".obj"), folder / scratch.removesuffix(".obj")
    graph, frames = base.with_name(base.name + ".ci"), base.with_name(base.name + ".su")
    made.with_name(made.name + ".ci").replace(graph)
    for leftover in (folder / scratch, made.with_name(made.name + ".su")):
        leftover.unlink(missing_ok=True)
    # The graph now stands beside the frames of the same source.
    os.utime(graph, (frames.stat().st_atime, frames.stat().st_mtime))


def sources_of(build: Path) -> list[Path]:
    """What the build compiled, and the headers beside our own code."""
    import json
    files = {Path(entry["file"]) for entry in json.loads((build / "compile_commands.json").read_text())}
    # Headers hold the names and sizes; third_party/ holds the libraries' configurations.
    for top in ("applications", "lib", "targets", "third_party"):
        files |= set((ROOT / top).rglob("*.h"))
    # The test and bench images' own threads are no threads of the firmware.
    others = (ROOT / "tests", ROOT / "bench")
    return sorted(f for f in files if f.exists() and f.suffix in (".c", ".cpp", ".h")
                  and not any(f.is_relative_to(folder) for folder in others))


# The demangler prints the parameters of the invoker of a lambda that a variable's initializer holds
# (a table's row, a class's record) without their pointers and references; the lambda's own list,
# in its name, has them, and the table's rules by type read that.
def with_invoker_parameters(name: str) -> str:
    head, found, rest = name.rpartition("}::_FUN(")
    own = re.search(r"\{lambda\(([^{}]*)\)#\d+$", head)
    suffix = re.search(r"(?: \[clone [^\]]*\])*$", rest)[0]
    body = rest[:len(rest) - len(suffix)]
    depth = 1
    for at, character in enumerate(body):
        depth += (character == "(") - (character == ")")
        if depth == 0:
            break
    # Only where the invoker's list ends the name: an invoker inside a template's arguments stays.
    if not (found and own and depth == 0 and at == len(body) - 1):
        return name
    return f"{head}}}::_FUN({own[1]}){suffix}"


def strong_components(nodes: dict[int, Function],
                      successors: dict[int, list[Function]]) -> dict[int, int]:
    """Each node's strongly connected component, as a number, over the edges among `nodes`."""
    component: dict[int, int] = {}
    index: dict[int, int] = {}
    low: dict[int, int] = {}
    stack: list[int] = []
    on_stack: set[int] = set()
    edges: dict[int, list[int]] = {}
    for root in nodes:
        if root in index:
            continue
        work = [(root, 0)]
        while work:
            node, at = work.pop()
            if at == 0:
                index[node] = low[node] = len(index)
                stack.append(node)
                on_stack.add(node)
            if node not in edges:
                edges[node] = [id(t) for t in successors.get(node, []) if id(t) in nodes]
            targets = edges[node]
            for position in range(at, len(targets)):
                target = targets[position]
                if target not in index:
                    work.append((node, position + 1))
                    work.append((target, 0))
                    break
                if target in on_stack:
                    low[node] = min(low[node], index[target])
            else:
                if low[node] == index[node]:
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        component[member] = node
                        if member == node:
                            break
                if work:
                    parent = work[-1][0]
                    low[parent] = min(low[parent], low[node])
    return component


def load(build: Path, image: Path, table: Path = TABLE) -> Analysis:
    """The call graph of what `image` holds, from the build's files and the image itself."""
    wrapped = {line.strip() for line in (ROOT / "lib/daxo/wrapped_symbols.txt").read_text().splitlines()
               if re.match(r"^[A-Za-z_]", line)}
    units = compiled_units(build, image)
    graph = read_callgraph_files(units, wrapped)
    own = image.resolve().relative_to(build.resolve()).parts[0]
    if own in OTHER_IMAGES:
        # A function of a test or bench image's own code stands in for the firmware's of the
        # same name: the linker took the image's, and none of the object that defines the other.
        for symbol, definitions in graph.functions.items():
            mine = [f for f in definitions if f.unit.startswith(own + "/")]
            if mine and len(mine) < len(definitions):
                graph.functions[symbol] = mine
    kept = image_symbols("arm-none-eabi-nm", image, graph)
    add_image_functions(graph, "arm-none-eabi-objdump", image)
    objects = [path.with_name(path.name.removesuffix(".ci") + ".obj") for path in units]
    read_unset_references("arm-none-eabi-nm", [o for o in objects if o.exists()], graph, kept)
    names = _demangle_all([symbol.rpartition(":")[2] for symbol in graph.functions])
    for symbol, definitions in graph.functions.items():
        for function in definitions:
            function.name = with_invoker_parameters(names.get(symbol.rpartition(":")[2], symbol))
            if function.source != "image":
                source = Path(os.path.normpath(build.resolve() / function.source))
                if source.is_relative_to(ROOT):
                    function.source = str(source.relative_to(ROOT))
    analysis = Analysis(graph, read_table(table), kept)
    generated = build / "generated" / "applications.cpp"
    analysis.tables = table_entries(generated) if generated.is_file() else {}
    analysis.takes, analysis.unit_takes, analysis.taken, analysis.records, analysis.refers = \
        read_address_taken("arm-none-eabi-objdump", units, graph)
    kept_ids = {id(f) for f in analysis.all}
    analysis.taken = [f for f in analysis.taken if id(f) in kept_ids]
    analysis.specialise()
    analysis.without_floats()
    return analysis


def thread_overhead(analysis: Analysis, wrappers: tuple[tuple[str, str], ...]) -> int:
    """What a thread needs beside its entry's depth: the frames that call the entry, a preemption
    and the guard."""
    frames = [max(find(analysis, pattern, file), key=lambda f: f.frame, default=None)
              for pattern, file in wrappers]
    return sum(f.frame for f in frames if f) + PREEMPTION_BYTES + GUARD_BYTES


def recursion_limits(analysis: Analysis, thread: str) -> list[Rule]:
    """The table's rows that stop the recursion of a thread of this name."""
    return [rule for rule in analysis.limits if rule.caller.search(thread)]


@dataclass
class CaseBound:
    """A case's bound, with the notes that leave it unproven (`unsound`) beside it."""
    depth: int | None  # None when the case or the runner is not in the image
    path: tuple[Function, ...] = ()
    notes: frozenset[str] = frozenset()

    @property
    def unsound(self) -> list[str]:
        return sorted(n for n in self.notes if n.startswith(UNSOUND))


def case_bound(analysis: Analysis, body: str, runner: str, thread: str = "") -> CaseBound:
    """The bound of a thread that a test or bench runner starts for one case: the kernel starts the
    runtime's body, which calls the runner's `run_case`, which calls the case through a pointer and
    then goes on by itself. What a preemption leaves is counted; the guard is not, as a run that
    reached it would have stopped. A case whose recursion the table stops takes that depth too.
    The notes are those of every path, the runner's own too, so that a gap shows on the case."""
    cases = find(analysis, body, "")
    start = find(analysis, r"thread_body\(", "lib/daxo/core/thread.cpp")
    run_case = [f for f in find(analysis, r"run_case\(void\*\)", runner) if f.source.startswith(runner)]
    if not (cases and start and run_case):
        return CaseBound(None)
    # What the runner does beside the case: its call through the pointer is the case itself.
    runner_alone = Function(run_case[0].symbol + "%alone", run_case[0].name, run_case[0].source,
                            run_case[0].unit, run_case[0].frame,
                            calls=[c for c in run_case[0].calls if c != INDIRECT],
                            sites=run_case[0].sites)
    rest = analysis.bound(runner_alone, "")
    rules = recursion_limits(analysis, thread)
    # A case's callbacks are its own file's.
    results = [analysis.bound(f, f.unit, thread, bool(rules)) for f in cases]
    case = max(results, key=lambda r: r.depth)
    notes = set(rest.notes).union(*(r.notes for r in results))
    if rules:
        notes = {n for n in notes if not n.startswith("recursion through")}
    limits = sum(rule.limit for rule in rules)
    inner = run_case[0].frame + case.depth + limits
    depth = start[0].frame + max(rest.depth, inner) + PREEMPTION_BYTES
    path = (start[0],) + ((run_case[0],) + case.path if inner >= rest.depth else rest.path)
    return CaseBound(depth, path, frozenset(notes))


def analyse(build: Path, table: Path = TABLE) -> tuple[list[Bound], Analysis]:
    analysis = load(build, build / "zelpora.elf", table)
    unique = firmware_threads(analysis, build)
    bounds = [thread_bound(analysis, t) for t in unique.values()] + [interrupt_bound(analysis)]
    layer_notes(analysis, bounds, read_layers(table))
    return bounds, analysis


def firmware_threads(analysis: Analysis, build: Path) -> dict[tuple[str, str], Thread]:
    """The threads that the firmware makes, each with its entries noted in the analysis."""
    threads = table_threads(build / "generated" / "applications.cpp", ROOT)
    threads += named_threads(ROOT, sources_of(build))
    unique = {(t.name, t.entry): t for t in threads}
    # What the kernel starts is never handed to a loop: a thread's entry, the trampoline that the
    # compiler folded it into, and the functions between the runtime's body and it.
    for thread in (t for t in unique.values() if not t.unreadable):
        analysis.entries |= {id(f) for f in find(analysis, thread.entry, thread.entry_file)}
        if not thread.entry_file.endswith(":"):  # a lambda's entry is the one at its line
            analysis.entries |= {id(f) for f in find(analysis, thread.entry, "")
                                 if CALLBACK.search(f.name)}
        for pattern, file in thread.wrappers:
            analysis.trampolines |= {id(f) for f in find(analysis, pattern, file)}
    analysis.entries |= analysis.trampolines
    for thread in (t for t in unique.values() if not t.unreadable):
        analysis.starts.setdefault(thread.name, []).extend(
            (f, str(Path(f.unit).parent) + "/")
            for f in find(analysis, thread.entry, thread.entry_file))
    return unique


def started_bound(analysis: Analysis, build: Path, name: str) -> CaseBound:
    """The bound of the firmware's thread NAME in another image whose code starts it with the
    firmware's own code (a bench that has the runner make an app's thread): that image's graph,
    under the thread's rules. None when the image holds no entry of it. It notes the firmware's
    entries in the analysis, which a bound of the image's own threads then sees too."""
    bounds = [thread_bound(analysis, t) for t in firmware_threads(analysis, build).values()
              if t.name == name]
    found = [b for b in bounds if b.depth is not None]
    if not found:
        return CaseBound(None)
    deepest = max(found, key=lambda b: b.depth)
    return CaseBound(deepest.depth, deepest.path, frozenset().union(*(b.notes for b in found)))


def overlapping_rows(analysis: Analysis, table: Path = TABLE) -> list[str]:
    """Rows that say where the same caller's calls through pointers go, on the same threads: both
    rows for every thread, or two rows whose threads share one that the image starts. Which of them
    held would depend on their order in the table."""
    rows = [r for r in analysis.rules if not (r.elsewhere or r.never or r.formats)]
    threads = list(analysis.starts)
    callers = sorted({f.name for definitions in analysis.graph.functions.values()
                      for f in definitions if INDIRECT in f.calls})
    found: dict[tuple[int, int], str] = {}
    for name in callers:
        finding = [r for r in rows if r.caller.search(name)]
        for at, first in enumerate(finding):
            for second in finding[at + 1:]:
                if (first.row, second.row) in found:
                    continue
                if (first.thread is None) != (second.thread is None):
                    continue  # the row for named threads holds on them, the other elsewhere
                if first.thread is not None and first.thread.pattern != second.thread.pattern \
                        and not any(first.thread.search(t) and second.thread.search(t)
                                    for t in threads):
                    continue
                found[(first.row, second.row)] = name
    return [f"{table.name}: rows {a} and {b} both find {name}"
            for (a, b), name in sorted(found.items())]


def layer_notes(analysis: Analysis, bounds: list[Bound], layers: dict[str, str]) -> None:
    """A thread that builds on a layer whose threads the table names must be among them: its
    sends reach the objects of the others on that layer. A root whose layer the report cannot
    read may be any."""
    if not layers:
        return
    built: dict[str, Built] = {}
    for bound in (b for b in bounds if b.thread.name in analysis.starts):
        name = bound.thread.name
        if name not in built:
            built[name] = built_layers(analysis, name)
        notes = {f"builds on {layer} ({built[name].layers[layer]}), which the row "
                 f"\"@layer {layer}\" leaves out" for layer, threads in layers.items()
                 if layer in built[name].layers and not re.search(threads, name)}
        notes |= {f"a root of a layer that the report cannot read: {where}"
                  for where in built[name].unread}
        bound.notes = bound.notes | notes


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=Path)
    parser.add_argument("--check", action="store_true",
                        help="fail if a bound exceeds its stack or anything leaves it unproven")
    parser.add_argument("--table", type=Path, default=TABLE, help="where calls through pointers go")
    parser.add_argument("--figures", action="store_true", help="lines for bench/run.py")
    parser.add_argument("--only", default="", help="threads whose name this regex finds")
    parser.add_argument("--path", action="store_true", help="print each deepest path")
    parser.add_argument("--uncovered", action="store_true",
                        help="list the calls through pointers that the table misses")
    arguments = parser.parse_args()

    bounds, analysis = analyse(arguments.build, arguments.table)
    bounds = [b for b in bounds if re.search(arguments.only, b.thread.name)]
    if arguments.uncovered:
        counts: dict[str, int] = {}
        for bound in bounds:
            for note in bound.notes:
                if note.startswith("call through"):
                    counts[note] = counts.get(note, 0) + 1
        for note, count in sorted(counts.items(), key=lambda item: -item[1]):
            print(f"{count:4} {note}")
        return
    overlaps = overlapping_rows(analysis, arguments.table) if arguments.check else []
    if arguments.check:
        # Only what fails, with its path, so that a test's output shows the cause.
        bounds = [b for b in bounds if b.fails]
    for bound in sorted(bounds, key=lambda b: b.thread.name.lower()):
        if arguments.figures:
            value = -1 if bound.depth is None else bound.depth
            print(f"figure\tstack: {bound.thread.name}\t{value}\tbytes\t<=\t{bound.thread.stack}")
            continue
        depth = "not in the image" if bound.depth is None else f"{bound.depth:,}"
        depth = "not read" if bound.thread.unreadable else depth
        flag = "  EXCEEDS" if bound.exceeds else ("  unproven" if bound.unsound else "")
        print(f"{bound.thread.name:<40} {depth:>16} of {bound.thread.stack:>6,} bytes{flag}")
        for note in sorted(bound.notes):
            print(f"    {note}")
        if arguments.path or bound.exceeds:
            for function in bound.path:
                print(f"      {function.frame:>6}  {function.name[:100]}  {function.source}")
    if arguments.check:
        for bound in bounds:
            if bound.thread.unreadable:
                print(f"stack of {bound.thread.name} ({bound.thread.declared_at}): the report "
                      f"cannot read {bound.thread.unreadable}")
                continue
            if bound.exceeds:
                print(f"stack of {bound.thread.name} ({bound.thread.declared_at}) may need "
                      f"{bound.depth:,} bytes of its {bound.thread.stack:,}")
            for note in bound.unsound:
                print(f"stack of {bound.thread.name} ({bound.thread.declared_at}) is not "
                      f"proven: {note}")
        for overlap in overlaps:
            print(overlap)
        sys.exit(1 if bounds or overlaps else 0)


if __name__ == "__main__":
    main()
