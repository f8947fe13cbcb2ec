#!/usr/bin/python3
"""Every way that code reaches a function from a thread, on small images of their own: a 16 KiB
array reached that way fails the check naming the thread, whether the report follows the way (the
bound exceeds the stack) or cannot (the bound is unproven). Where the report follows it, the same
path with a small array passes. And a cycle gives the same bound whichever thread the walk meets it
from first."""

import json
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from fixture_test import COMPILE as FIXTURE_COMPILE, DEEP  # noqa: E402

REPORT = HERE / "report.py"
ROOT = HERE.parents[1]
COMPILE = FIXTURE_COMPILE + ["-fno-rtti"]

# The runtime's entry points as the table knows them, each reduced to what the graph sees.
PRELUDE = DEEP + """
#include <functional>
[[gnu::noinline]] int shallow() { return 1; }
volatile int chosen;

struct DaxoEventLoop { void (*pended)(void*); void* context; };
DaxoEventLoop loop;
[[gnu::noinline]] void daxo_event_loop_pend_callback(DaxoEventLoop* loop, void (*callback)(void*),
                                                     void* context) {
    loop->pended = callback;
    loop->context = context;
}
[[gnu::noinline]] void daxo_event_loop_run(DaxoEventLoop* loop) { loop->pended(loop->context); }
namespace daxo::detail {
template <auto method> struct Thunk;
template <class Owner, void (Owner::*method)()> struct Thunk<method> {
    static void call(void* self) { (static_cast<Owner*>(self)->*method)(); }
};
}

enum DaxoHalInterruptId { DaxoHalInterruptIdSdMmc1 };
void (*volatile routine)(void*);
[[gnu::noinline]] void daxo_hal_interrupt_set_isr(DaxoHalInterruptId, void (*isr)(void*), void*) {
    routine = isr;
}
[[gnu::noinline]] void daxo_hal_interrupt_dispatch(unsigned) { routine(nullptr); }
extern "C" void EXTI0_IRQHandler() { daxo_hal_interrupt_dispatch(0); }

struct tmrTimerControl { void (*callback)(tmrTimerControl*); void* id; };
tmrTimerControl kernel_timer;
extern "C" [[gnu::noinline]] void prvTimerTask(void*) { kernel_timer.callback(&kernel_timer); }
struct DaxoTimer { void (*callback)(void*); void* context; };
DaxoTimer daxo_timer;
namespace {
[[gnu::noinline]] void on_expiry(tmrTimerControl* handle) {
    auto* timer = static_cast<DaxoTimer*>(handle->id);
    timer->callback(timer->context);
}
}
[[gnu::noinline]] DaxoTimer* daxo_timer_alloc(void (*callback)(void*), int, void* context) {
    kernel_timer = {on_expiry, &daxo_timer};
    daxo_timer = {callback, context};
    return &daxo_timer;
}
void provide_kernel_task(const char*, uint32_t);
void kernel_tasks() { provide_kernel_task("TimersSrv", 1024); }

struct lv_event_t { int code; };
namespace gfx {
struct Listeners {
    void (*listener)(lv_event_t*);
    [[gnu::noinline]] void notify(lv_event_t& event);
};
void Listeners::notify(lv_event_t& event) { listener(&event); }
}
gfx::Listeners listeners;
[[gnu::noinline]] void lv_obj_add_event_cb(void (*callback)(lv_event_t*)) {
    listeners.listener = callback;
}
struct _lv_timer_t { void (*callback)(_lv_timer_t*); };
using lv_timer_t = _lv_timer_t;
lv_timer_t graphics_timer;
[[gnu::noinline]] lv_timer_t* lv_timer_create(void (*callback)(lv_timer_t*), uint32_t, void*) {
    graphics_timer.callback = callback;
    return &graphics_timer;
}
[[gnu::noinline]] uint32_t lv_timer_handler() {
    if (graphics_timer.callback) graphics_timer.callback(&graphics_timer);
    return 0;
}
int32_t gui_srv(void*) {
    lv_event_t event{1};
    listeners.notify(event);
    return lv_timer_handler();
}
"""

TABLE = """
constinit const PellarnInternalApplication PELLARN_SERVICES[] = {
    {victim_srv, "Victim", "victim", 2048, PellarnInternalApplicationFlagDefault},
    {gui_srv, "Gui", "gui", 8192, PellarnInternalApplicationFlagDefault},
};
"""

# Each way: its code, the thread whose stack it reaches, and whether the report follows the way
# (a small array then passes) or names it as what leaves the bound unproven.
WAYS = {
    "a virtual call with two overrides": ("""
struct Work { virtual int run() = 0; };
struct Light : Work { int run() override { return shallow(); } };
struct Heavy : Work { int run() override { return deep(); } };
Light light; Heavy heavy;
Work* volatile work = &heavy;
int32_t victim_srv(void*) { work = chosen ? static_cast<Work*>(&light) : &heavy; return work->run(); }
""", "Victim", False),
    "a std::function": ("""
namespace std { void __throw_bad_function_call() { for (;;) {} } }
int32_t victim_srv(void*) {
    std::function<int()> work = chosen ? shallow : deep;
    return work();
}
""", "Victim", False),
    "a lambda through a pointer": ("""
int (*volatile work)() = [] { return deep() + 1; };
int32_t victim_srv(void*) { return work(); }
""", "Victim", False),
    "a function from a table": ("""
int (*const volatile works[])() = {shallow, deep};
int32_t victim_srv(void*) { return works[chosen](); }
""", "Victim", False),
    "a plain function pended on the thread's loop": ("""
void on_pended(void*) { deep(); }
int32_t victim_srv(void*) {
    daxo_event_loop_pend_callback(&loop, on_pended, nullptr);
    daxo_event_loop_run(&loop);
    return 0;
}
""", "Victim", True),
    "a member pended through daxo::thunk": ("""
struct Worker { void work() { deep(); } };
Worker worker;
int32_t victim_srv(void*) {
    daxo_event_loop_pend_callback(&loop, daxo::detail::Thunk<&Worker::work>::call, &worker);
    daxo_event_loop_run(&loop);
    return 0;
}
""", "Victim", True),
    "a graphics event's listener on the Gui thread": ("""
void on_click(lv_event_t*) { deep(); }
int32_t victim_srv(void*) { lv_obj_add_event_cb(on_click); return 0; }
""", "Gui", True),
    "a graphics timer's callback on the Gui thread": ("""
void on_frame(lv_timer_t*) { deep(); }
int32_t victim_srv(void*) { lv_timer_create(on_frame, 10, nullptr); return 0; }
""", "Gui", True),
    "a timer's callback on TimersSrv": ("""
void on_tick(void*) { deep(); }
int32_t victim_srv(void*) { daxo_timer_alloc(on_tick, 0, nullptr); return 0; }
""", "TimersSrv", True),
    "a registered interrupt routine": ("""
void on_interrupt(void*) { deep(); }
int32_t victim_srv(void*) {
    daxo_hal_interrupt_set_isr(DaxoHalInterruptIdSdMmc1, on_interrupt, nullptr);
    return 0;
}
""", "Interrupts, on the main stack", True),
    "recursion": ("""
[[gnu::noinline]] int descend(int depth) { return depth > 0 ? descend(depth - 1) + deep() : 0; }
int32_t victim_srv(void*) { return descend(chosen); }
""", "Victim", False),
    "a variable-length array": ("""
[[gnu::noinline]] int spill(int size) { volatile char buffer[size]; buffer[0] = 1; return buffer[0]; }
int32_t victim_srv(void*) { return spill(chosen) + shallow(); }
""", "Victim", False),
    "alloca": ("""
[[gnu::noinline]] int spill(int size) {
    auto* buffer = static_cast<volatile char*>(__builtin_alloca(size));
    buffer[0] = 1;
    return buffer[0];
}
int32_t victim_srv(void*) { return spill(chosen) + shallow(); }
""", "Victim", False),
}

DIRECT = """
int32_t victim_srv(void*) { return shallow(); }
"""

ENTRY = """
extern "C" [[noreturn]] void entry() {
    victim_srv(nullptr);
    gui_srv(nullptr);
    prvTimerTask(nullptr);
    EXTI0_IRQHandler();
    kernel_tasks();
    for (;;) {}
}
void provide_kernel_task(const char*, uint32_t) {}
"""


def report(code: str, array_bytes: int, arguments: tuple[str, ...] = (), table: str = TABLE,
           options: tuple[str, ...] = (), entry: str = ENTRY) -> subprocess.CompletedProcess:
    """The stack report's check on an image of the prelude, `code` and the table's threads."""
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        (folder / "fixture.cpp").write_text(PRELUDE + code + entry)
        command = COMPILE + list(options) + [f"-DARRAY_BYTES={array_bytes}", "-o",
                                             "fixture.cpp.obj", "-c", "fixture.cpp"]
        subprocess.run(command, cwd=folder, check=True)
        subprocess.run(COMPILE[:3] + ["-nostdlib", "-Wl,--gc-sections,-e,entry",
                                      "fixture.cpp.obj", "-lgcc", "-o", "zelpora.elf"],
                       cwd=folder, check=True)
        (folder / "compile_commands.json").write_text(json.dumps([{
            "directory": str(folder), "command": " ".join(command),
            "file": str(folder / "fixture.cpp")}]))
        (folder / "generated").mkdir()
        (folder / "generated" / "applications.cpp").write_text(table)
        return subprocess.run([sys.executable, REPORT, folder, *arguments], capture_output=True,
                              text=True)


def image_refuses(code: str) -> str:
    """What the compiler says of `code` with the flags that every source of the image gets."""
    options = re.search(r"set\(ZELPORA_BOUNDED_FRAMES([^)]*)\)",
                        (ROOT / "ports/cortex-m33/options.cmake").read_text())[1].split()
    with tempfile.TemporaryDirectory() as name:
        (Path(name) / "way.cpp").write_text(PRELUDE + code)
        result = subprocess.run(COMPILE + options + ["-DARRAY_BYTES=64", "-c", "way.cpp"],
                                cwd=name, capture_output=True, text=True)
    assert result.returncode != 0, "the image's flags let it through"
    return result.stderr


def check_way(way: str) -> None:
    code, thread, followed = WAYS[way]
    big = report(code, 16384, ("--check",))
    assert big.returncode == 1 and f"stack of {thread} " in big.stdout, \
        f"{way}: {big.stdout}{big.stderr}"
    if followed:
        assert "may need" in big.stdout, f"{way}: {big.stdout}"
        small = report(code, 64, ("--check",))
        assert small.returncode == 0, f"{way}, a small array: {small.stdout}{small.stderr}"
    else:
        assert "is not proven" in big.stdout, f"{way}: {big.stdout}"
        # Each gap names the file and line where it stands.
        gaps = [l for l in big.stdout.splitlines() if "is not proven" in l]
        assert all(re.search(r"\S+\.\w+:\d+\b", gap) for gap in gaps), f"{way}: {gaps}"
    if way in ("alloca", "a variable-length array"):
        assert re.search(r"alloca|variable length array|-Wvla", image_refuses(code)), way


# Routines of assembly, which only the image's disassembly describes, that a thread calls: each
# branch through a register other than a return is a call through a pointer (here to `deep`), each
# stack pointer moved by a register a frame of unbounded size; returns, epilogues and a switch's
# own table are none of those. Each is (its body, whether it fails, the bytes its frame counts).
ROUTINES = {
    "blx ip": ("push {r4, lr}\n ldr ip, =_Z4deepv\n blx ip\n pop {r4, pc}", True, 0),
    "blx lr": ("push {r4, lr}\n ldr lr, =_Z4deepv\n blx lr\n pop {r4, pc}", True, 0),
    "bx ip, a tail call": ("ldr ip, =_Z4deepv\n bx ip", True, 0),
    "bx r3, a tail call": ("ldr r3, =_Z4deepv\n bx r3", True, 0),
    "a conditional bx r3": ("ldr r3, =_Z4deepv\n cmp r0, #0\n it ne\n bxne r3\n bx lr",
                            True, 0),
    "mov pc, r3": ("ldr r3, =_Z4deepv\n mov pc, r3", True, 0),
    "ldr pc of a literal": ("ldr pc, =_Z4deepv", True, 0),
    "ldr pc, [sp], #4 of what the routine pushed":
        ("ldr r3, =_Z4deepv\n str r3, [sp, #-4]!\n ldr pc, [sp], #4", True, 0),
    "pop {pc} of what the routine pushed": ("ldr r3, =_Z4deepv\n push {r3}\n pop {pc}", True, 0),
    "ldm of pc from elsewhere than the stack": ("push {r4, lr}\n ldmia r0!, {r4, pc}", True, 0),
    "ldr pc from a table the routine did not point at":
        ("adr r2, 1f\n ldr pc, [r1, r0, lsl #2]\n .align 2\n1: .word _Z4deepv", True, 0),
    "sub sp, sp, r0": ("push {r7, lr}\n mov r7, sp\n sub sp, sp, r0\n mov sp, r7\n pop {r7, pc}",
                       True, 0),
    "add sp, r0": ("push {r7, lr}\n mov r7, sp\n add sp, r0\n mov sp, r7\n pop {r7, pc}", True, 0),
    "mov sp, r0": ("push {r7, lr}\n mov sp, r0\n pop {r7, pc}", True, 0),
    "bx lr": ("bx lr", False, 0),
    "pop {r4, pc}": ("push {r4, lr}\n bl _Z7shallowv\n pop {r4, pc}", False, 8),
    "a conditional pop": ("push {r4, lr}\n cmp r0, #0\n it eq\n popeq {r4, pc}\n"
                          " bl _Z7shallowv\n pop {r4, pc}", False, 8),
    "ldr pc, [sp], #8 after a store of lr":
        ("str lr, [sp, #-8]!\n bl _Z7shallowv\n ldr pc, [sp], #8", False, 8),
    "a store down the stack": ("str r4, [sp, #-200]!\n ldr r4, [sp], #200\n bx lr", False, 200),
    "a frame pointer's epilogue": ("push {r7, lr}\n mov r7, sp\n sub sp, #16\n bl _Z7shallowv\n"
                                   " mov sp, r7\n pop {r7, pc}", False, 24),
    "a switch's own table": ("cmp r0, #1\n bhi 3f\n adr r2, 1f\n ldr pc, [r2, r0, lsl #2]\n"
                             " .align 2\n1: .word 2f + 1, 3f + 1\n2: b _Z7shallowv\n3: bx lr",
                             False, 0),
}

ROUTINE = """
extern "C" int route(int);
asm(R"(.syntax unified
    .thumb
    .section .text.route,"ax",%progbits
    .global route
    .type route, %function
    .thumb_func
route:
    BODY
    .ltorg
    .size route, . - route
)");
int32_t victim_srv(void*) { return route(chosen) + shallow(); }
"""


def check_routine(form: str) -> tuple[int, subprocess.CompletedProcess]:
    """The check of a thread that calls the routine `form`, and the report of its bound."""
    body, fails, frame = ROUTINES[form]
    result = report(ROUTINE.replace("BODY", body), 16384, ("--check",))
    if fails:
        gaps = [l for l in result.stdout.splitlines() if "stack of Victim " in l]
        assert result.returncode == 1 and gaps and "is not proven" in gaps[0], \
            f"{form}: {result.stdout}{result.stderr}"
        # With no line to name, the gap names where in the image it stands.
        assert re.search(r"route \(0x[0-9a-f]+ in zelpora\.elf\)", gaps[0]), f"{form}: {gaps}"
    else:
        assert result.returncode == 0, f"{form}: {result.stdout}{result.stderr}"
    return frame, report(ROUTINE.replace("BODY", body), 16384, ("--only", "^Victim$"))


def routine_frames(results: dict[str, tuple[int, subprocess.CompletedProcess]]) -> None:
    """What a passing routine's pushes and stores take is counted in the thread's bound."""
    depths = {form: depth_of(result) for form, (_, result) in results.items()
              if not ROUTINES[form][1]}
    for form, depth in depths.items():
        assert depth >= depths["bx lr"] + ROUTINES[form][2], (form, depths)


def depth_of(result: subprocess.CompletedProcess) -> int:
    found = re.search(r"^Victim\s+([\d,]+) of", result.stdout, re.MULTILINE)
    assert found, result.stdout + result.stderr
    return int(found[1].replace(",", ""))


CYCLE = """
[[gnu::noinline]] int upper(int n);
[[gnu::noinline]] int lower(int n) { return n > 0 ? upper(n - 1) : 0; }
[[gnu::noinline]] int upper(int n) { return n > 0 ? lower(n - 1) : deep(); }
int32_t first_srv(void*) { return upper(chosen); }
int32_t second_srv(void*) { return lower(chosen); }
int32_t victim_srv(void*) { return first_srv(nullptr) + second_srv(nullptr); }
"""


def cycle_bounds(order: list[str]) -> dict[str, str]:
    """The bounds of two threads that meet a cycle at its two ends, the table in `order`."""
    row = '    {{{0}_srv, "{1}", "{0}", 8192, PellarnInternalApplicationFlagDefault}},'
    table = TABLE.replace("};", "\n".join(row.format(o, o.title()) for o in order) + "\n};")
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as rules:
        # The cycle's depth is the code's own to stop; the fixture says where.
        source = tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False)
        source.write("constexpr int kCycleLimit = 100;\n")
        source.close()
        rules.write((HERE / "indirect_calls.txt").read_text() +
                    f"\n^(First|Second)$ += kCycleLimit in {source.name}  # the fixture's\n")
        rules.flush()
        result = report(CYCLE, 4400, ("--table", rules.name, "--only", "^(First|Second)$"),
                        table)
        Path(source.name).unlink()
    return dict(re.findall(r"^(First|Second)\s+([\d,]+) of", result.stdout, re.MULTILINE))


def bounded_frame(bytes_at_most: int | str) -> subprocess.CompletedProcess:
    """The alloca's way, with a row of the table that bounds what the frame takes."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as rules:
        rules.write((HERE / "indirect_calls.txt").read_text() +
                    f"\n^spill\\(int\\)$ <= {bytes_at_most}  # the fixture's\n")
        rules.flush()
        return report(WAYS["alloca"][0], 64, ("--check", "--table", rules.name))


def with_rows(code: str, rows: str, array_bytes: int) -> subprocess.CompletedProcess:
    """The check of `code` with the table and `rows` of the fixture's own."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as rules:
        rules.write((HERE / "indirect_calls.txt").read_text() + "\n" + rows + "\n")
        rules.flush()
        return report(code, array_bytes, ("--check", "--table", rules.name))


def victim_depth(result: subprocess.CompletedProcess) -> int:
    found = re.search(r"stack of Victim \(.*?\) may need ([\d,]+) bytes", result.stdout)
    assert found, result.stdout + result.stderr
    return int(found[1].replace(",", ""))


# A call that never leads to a callee that the function it calls could reach.
SPARED = """
[[gnu::noinline]] int route(int kind) { return kind ? deep() : shallow(); }
[[gnu::noinline]] int wake() { return route(0); }
int32_t victim_srv(void*) { return wake() + chosen; }
"""


def bounded_recursion() -> None:
    """A cycle that the table bounds costs its frames that many times, and is proven; a constant
    of a library's build may give the count."""
    recursion = WAYS["recursion"][0]
    with tempfile.TemporaryDirectory() as name:
        cmake = Path(name) / "CMakeLists.txt"
        cmake.write_text("zelpora_library(x SOURCES x.c DEFINES FIXTURE_DEPTH=4)\n")
        cases = [("3", 64, 0), ("FIXTURE_DEPTH + 1 in " + str(cmake), 64, 0),
                 ("3", 16384, 1)]
        for times, array_bytes, code in cases:
            result = with_rows(recursion, f"^descend\\(int\\)$ *= {times}  # the fixture's",
                               array_bytes)
            assert result.returncode == code and "not proven" not in result.stdout, \
                (times, result.stdout + result.stderr)
        once = victim_depth(with_rows(recursion, "^descend\\(int\\)$ *= 1  # the fixture's", 16384))
        five = victim_depth(with_rows(recursion, "^descend\\(int\\)$ *= 5  # the fixture's", 16384))
        assert five > once, (once, five)
        # A caller under which the cycle goes deeper than its own row says takes the difference.
        under = victim_depth(with_rows(recursion, "^descend\\(int\\)$ *= 1  # the fixture's\n"
                                       "^victim_srv\\( *= 5 below ^descend\\(int\\)$  # the fixture's",
                                       16384))
        assert under == five, (under, five)


# A library that calls a connection's handler through a pointer, whose handler reopens a
# connection, which the library tells at once: a cycle through the pointer.
NESTED = """
struct Conn { void (*fn)(Conn*, int); };
[[gnu::noinline]] void dispatch(Conn* conn, int event);
[[gnu::noinline]] void reopen(Conn* conn) { dispatch(conn, 1); }
[[gnu::noinline]] void on_event(Conn* conn, int event) {
    if (event == 0) reopen(conn);
    if (event == 2) chosen = deep();
}
[[gnu::noinline]] void dispatch(Conn* conn, int event) { conn->fn(conn, event); }
Conn conn{on_event};
int32_t victim_srv(void*) { dispatch(&conn, chosen); return 0; }
"""


def nested_calls() -> None:
    """"function ^= N": however the cycles through it run, the function stands N times on a path
    at most, and the walk follows them that often, each with what it holds beside the function.
    Rows count apart, and together over what one row finds."""
    calls = "^dispatch\\( -> ^on_event\\(  # the fixture's"
    bare = with_rows(NESTED, calls, 64)
    assert bare.returncode == 1 and "is not proven: recursion through" in bare.stdout, \
        bare.stdout + bare.stderr
    depths = {}
    for rows in ("^dispatch\\( ^= 1", "^dispatch\\( ^= 2", "^dispatch\\( ^= 3",
                 "^dispatch\\( ^= 3\n^reopen\\( ^= 1", "^(dispatch|reopen)\\( ^= 2"):
        result = with_rows(NESTED, calls + "\n" + rows.replace("\n", "  # the fixture's\n")
                           + "  # the fixture's", 16384)
        assert "not proven" not in result.stdout, (rows, result.stdout + result.stderr)
        depths[rows] = victim_depth(result)
    once, twice, thrice, apart, together = depths.values()
    # Each entry of dispatch beyond the first adds one turn of the cycle, no more.
    assert twice - once == thrice - twice > 0, depths
    # reopen once at most: no third dispatch; together, two entries of either in all.
    assert apart == twice and together == once, depths
    small = with_rows(NESTED, calls + "\n^dispatch\\( ^= 3  # the fixture's", 64)
    assert small.returncode == 0, small.stdout + small.stderr
    # Two depth rows on one cycle: the larger holds, wherever the table has each.
    recursion = WAYS["recursion"][0]
    rows = ["^descend\\(int\\)$ *= 2  # the fixture's", "^desc\\w+\\(int\\)$ *= 4  # the fixture's"]
    forward, backward = (victim_depth(with_rows(recursion, "\n".join(order), 16384))
                         for order in (rows, rows[::-1]))
    four = victim_depth(with_rows(recursion, rows[1], 16384))
    assert forward == backward == four, (forward, backward, four)


def spared_callee() -> None:
    """"function /> callee": that function's calls are walked without the callee; others keep it."""
    spared = with_rows(SPARED, "^wake\\(\\)$ /> ^deep\\(\\)$  # the fixture's", 16384)
    assert spared.returncode == 0, spared.stdout + spared.stderr
    plain = with_rows(SPARED, "", 16384)
    assert plain.returncode == 1 and "stack of Victim " in plain.stdout \
        and "may need" in plain.stdout, plain.stdout + plain.stderr
    direct = with_rows(SPARED.replace("route(0); }", "route(0); }\nint other() { return route(1); }")
                       .replace("wake() + chosen", "wake() + other()"),
                       "^wake\\(\\)$ /> ^deep\\(\\)$  # the fixture's", 16384)
    assert direct.returncode == 1 and "may need" in direct.stdout, direct.stdout + direct.stderr
    # The callee may be of the function's own kind: its copy then never calls back into it.
    own = with_rows(SPARED, "^route\\(int\\)$ /> ^(route|deep)\\(  # the fixture's", 16384)
    assert own.returncode == 0, own.stdout + own.stderr


# A draw handler, which the Gui's loop reaches through its listeners, calls a change that refuses
# first while the frame is drawn.
REFUSED = """
volatile bool drawing;
[[gnu::noinline]] void refuse() { if (drawing) REFUSAL; }
[[gnu::noinline]] int change() { refuse(); return deep(); }
[[gnu::noinline]] void on_draw(lv_event_t*) { chosen = change(); }
int32_t victim_srv(void*) { lv_obj_add_event_cb(on_draw); return 0; }
"""


def refused_change() -> None:
    """"function /> callee refused by CHECK": beneath that function, through calls whose targets
    depend on the thread too, the callee is only its frame and the check that it makes first."""
    row = "^gfx::Listeners::notify\\( /> ^change\\(\\) refused by ^refuse\\(\\)  # the fixture's"
    cases = [("", "__builtin_trap()", 1), (row, "__builtin_trap()", 0), (row, "chosen = deep()", 1)]
    for rows, refusal, code in cases:
        result = with_rows(REFUSED.replace("REFUSAL", refusal), rows, 16384)
        assert result.returncode == code and "not proven" not in result.stdout, \
            (rows, refusal, result.stdout + result.stderr)
        assert code == 0 or "stack of Gui " in result.stdout, result.stdout


# Handlers that send each other events, through a send that counts how deep it nests and refuses
# one deeper than its limit.
SENDS = """
volatile int nesting;
[[gnu::noinline]] void too_deep() { __builtin_trap(); }
[[gnu::noinline]] int send(int n);
[[gnu::noinline]] int handle(int n) {
    volatile char frame[ARRAY_BYTES];
    frame[0] = char(n);
    return send(n - 1) + frame[0];
}
int send(int n) {
    if (++nesting > 3) too_deep();
    const int result = n > 0 ? handle(n) : shallow();
    --nesting;
    return result;
}
int32_t victim_srv(void*) { return send(chosen); }
"""


def nested_sends() -> None:
    """"function ^= TIMES refused by CHECK": a path holds the function that often at most, with
    what it calls, and then once more as its frame and the check; without the row the cycle is
    unproven, and the bound grows with TIMES."""
    row = "^send\\(int\\)$ ^= {}  refused by ^too_deep\\(\\)$  # the fixture's"
    plain = with_rows(SENDS, "", 64)
    assert plain.returncode == 1 and "is not proven: recursion through 2 functions" in \
        plain.stdout, plain.stdout + plain.stderr
    within = with_rows(SENDS, row.format(3), 64)
    assert within.returncode == 0, within.stdout + within.stderr
    once, thrice = (victim_depth(with_rows(SENDS, row.format(times), 2048)) for times in (1, 3))
    # Each depth adds the handler's array and the two frames; the refused send adds its own.
    assert 2 * 2048 < thrice - once < 2 * 2048 + 256, (once, thrice)
    assert once > 2048, once


# Classes whose handlers pass an event on to their base's, as the graphics' do: each record holds
# its base and its handler, and a class without a handler hands on to the next base that has one.
BASES = """
struct Class { const Class* base; void (*handler)(const Class*, int*); };
[[gnu::noipa]] void pass_on(const Class* own, int* event) {
    for (const Class* at = own->base; at; at = at->base) {
        if (at->handler) return at->handler(at, event);
    }
}
[[gnu::noipa]] void to_base(const Class* own, int* event) { pass_on(own, event); }
[[gnu::noinline]] void root_handler(const Class*, int* event) {
    volatile char frame[ARRAY_BYTES];
    frame[0] = char(*event);
    *event += frame[0];
}
[[gnu::noinline]] void mid_handler(const Class* own, int* event) { to_base(own, event); }
[[gnu::noinline]] void leaf_handler(const Class* own, int* event) { to_base(own, event); }
[[gnu::noinline]] void lone_handler(const Class* own, int* event) { to_base(own, event); }
extern const Class root_class{nullptr, root_handler};
extern const Class mid_class{&root_class, mid_handler};
extern const Class bare_class{&mid_class, nullptr};
extern const Class leaf_class{&bare_class, leaf_handler};
extern const Class lone_class{nullptr, lone_handler};
const Class* volatile classes[] = {&leaf_class, &lone_class};
[[gnu::noinline]] void stray(int* event) { to_base(&lone_class, event); }
int32_t victim_srv(void*) {
    int event = chosen;
    leaf_handler(classes[0], &event);
    lone_handler(classes[1], &event);
    if (chosen > 1) stray(&event);
    return event;
}
"""


FILLED = """
Class filled{&root_class, nullptr};
[[gnu::noinline]] void fill() { filled.handler = leaf_handler; }
"""


def base_handlers() -> None:
    """"-> @base ENTRY HANDLER BASE": a handler's call of its base's reaches the handler that the
    class records name up its chain of bases, past a class without one, and no other; a base
    call from a function that no record holds as a handler, or from one that code stores in a
    record as it runs, stays unproven."""
    row = "^pass_on\\( -> @base ^to_base\\( 4 0  # the fixture's"

    def check(code: str, array_bytes: int) -> subprocess.CompletedProcess:
        with tempfile.NamedTemporaryFile("w", suffix=".txt") as rules:
            rules.write((HERE / "indirect_calls.txt").read_text() + "\n" + row + "\n")
            rules.flush()
            return report(code, array_bytes, ("--check", "--table", rules.name),
                          options=("-fdata-sections",))

    handled = BASES.replace("if (chosen > 1) stray(&event);", "")
    big, small = check(handled, 16384), check(handled, 64)
    assert big.returncode == 1 and "stack of Victim " in big.stdout and "may need" in big.stdout, \
        big.stdout + big.stderr
    assert small.returncode == 0, small.stdout + small.stderr
    stray = check(BASES, 64)
    assert stray.returncode == 1 and "does not cover: pass_on(Class const*, int*) for stray" in \
        stray.stdout, stray.stdout + stray.stderr
    # A handler that code stores in a record as it runs may have any base.
    filled = check(handled.replace("int32_t victim_srv", FILLED + "int32_t victim_srv")
                   .replace("int event = chosen;", "int event = chosen;\n    fill();"), 64)
    assert filled.returncode == 1 and \
        "does not cover: pass_on(Class const*, int*) for leaf_handler(" in filled.stdout, \
        filled.stdout + filled.stderr



# Makers of objects, as the graphics' are: a record holds its base and its constructor, and the
# maker runs the constructors down the chain of the class that its caller names.
CHAINS = """
struct Class { const Class* base; void (*constructor)(const Class*, int*); };
[[gnu::noipa]] void construct(const Class* own, const Class* level, int* obj) {
    if (level->base) construct(own, level->base, obj);
    if (level->constructor) level->constructor(own, obj);
}
[[gnu::noipa]] void make(const Class& chosen_class, int* obj) {
    construct(&chosen_class, &chosen_class, obj);
}
[[gnu::noinline]] void heavy_constructor(const Class*, int* obj) {
    volatile char frame[ARRAY_BYTES];
    frame[0] = char(*obj);
    *obj += frame[0];
}
[[gnu::noinline]] void light_constructor(const Class*, int* obj) { *obj += shallow(); }
extern const Class root_class{nullptr, light_constructor};
extern const Class heavy_class{&root_class, heavy_constructor};
extern const Class light_class{&root_class, light_constructor};
extern const Class leaf_class{&light_class, nullptr};
[[gnu::noinline]] void make_light(int* obj) { make(leaf_class, obj); }
[[gnu::noinline]] void make_heavy(int* obj) { make(heavy_class, obj); }
[[gnu::noinline]] void make_plain(int* obj) { make(root_class, obj); }
[[gnu::noipa]] void make_given(const Class& given, int* obj) { make(given, obj); }
int32_t victim_srv(void*) {
    int obj = chosen;
    MAKE;
    return obj;
}
"""


def chained_constructors() -> None:
    """"-> @record ENTRY CALLBACK BASE TYPE": a maker's call of its class's constructors reaches
    those up the chain of the class that its caller names, and no other class's; a caller that
    passes on a class that it was given stays unproven unless the row names it as a maker too."""
    row = ("^construct\\(Class const\\*, Class const\\*, int\\*\\)$ -> @record ^({})\\( 4 0 "
           "\\(Class const\\*, int\\*\\)$  # the fixture's\n"
           "^construct\\(Class const\\*, Class const\\*, int\\*\\)$ *= 3  # the fixture's")
    cases = [("make_light(&obj)", "make", 0, ""),
             ("make_plain(&obj)", "make", 0, ""),
             ("make_heavy(&obj)", "make", 1, "stack of Victim "),
             ("make_given(heavy_class, &obj)", "make", 1,
              "does not cover: construct(Class const*, Class const*, int*) for make_given("),
             ("make_given(light_class, &obj)", "make|make_given", 0, ""),
             ("make_given(heavy_class, &obj)", "make|make_given", 1, "stack of Victim ")]
    for make, makers, code, said in cases:
        with tempfile.NamedTemporaryFile("w", suffix=".txt") as rules:
            rules.write((HERE / "indirect_calls.txt").read_text() + "\n" + row.format(makers))
            rules.flush()
            result = report(CHAINS.replace("MAKE", make), 16384, ("--check", "--table", rules.name),
                            options=("-fdata-sections",))
        assert result.returncode == code and said in result.stdout, \
            (make, makers, result.stdout + result.stderr)


# Objects of classes, as the graphics' are: a record holds its base (the library's base class at
# the root), its handler and a key's callback, which the GUI's thread runs on the object.
MADE = """
struct Class { const Class* base; void (*handler)(const Class*, int*); void (*input)(int*); };
extern const Class lv_obj_class{nullptr, nullptr, nullptr};
[[gnu::noinline]] void on_heavy(const Class*, int* obj) {
    volatile char frame[ARRAY_BYTES];
    frame[0] = char(*obj);
    *obj += frame[0];
}
[[gnu::noinline]] void on_light(const Class*, int* obj) { *obj += shallow(); }
const Class* volatile made;
[[gnu::noipa]] void make(const Class& chosen_class) { made = &chosen_class; }
extern const Class heavy_class{&lv_obj_class, on_heavy, nullptr};
[[gnu::noinline]] void make_heavy_on_key(int*) { make(heavy_class); }
extern const Class light_class{&lv_obj_class, on_light, INPUT};
[[gnu::noipa]] void run_handlers(const Class* own, int* obj) { own->handler(own, obj); }
[[gnu::noinline]] int32_t victim_srv(void*) {
    make(VICTIM);
    int obj = chosen;
    run_handlers(made, &obj);
    return obj;
}
[[gnu::noinline]] int32_t mate_srv(void*) {
    make(MATE);
    return 0;
}
"""
MADE_ENTRY = """
extern "C" [[noreturn]] void entry() {
    victim_srv(nullptr);
    mate_srv(nullptr);
    for (;;) {}
}
"""
MADE_TABLE = """
constinit const PellarnInternalApplication PELLARN_SERVICES[] = {
    {victim_srv, "Victim", "victim", 2048, PellarnInternalApplicationFlagDefault},
    {mate_srv, "Mate", "mate", 2048, PellarnInternalApplicationFlagDefault},
};
"""


def made_classes() -> None:
    """"-> @made PATTERN": an object's handlers are those of the classes that its thread's code
    names, and of the classes that their callbacks name, which the GUI's thread may run on its
    objects; "@made with THREADS" adds the classes of the threads whose objects share a screen."""
    own = "^run_handlers\\( -> @made ^on_\\w+\\(  # the fixture's"
    mates = own + "\n{^Victim$} ^run_handlers\\( -> @made with ^Mate$ ^on_\\w+\\(  # the fixture's"
    cases = [("light_class", "light_class", "nullptr", own, 0),
             ("heavy_class", "light_class", "nullptr", own, 1),
             ("light_class", "heavy_class", "nullptr", own, 0),
             ("light_class", "heavy_class", "nullptr", mates, 1),
             ("light_class", "light_class", "make_heavy_on_key", own, 1)]
    for victim, mate, key, rows, code in cases:
        fixture = MADE.replace("VICTIM", victim).replace("MATE", mate).replace("INPUT", key)
        with tempfile.NamedTemporaryFile("w", suffix=".txt") as rules:
            rules.write((HERE / "indirect_calls.txt").read_text() + "\n" + rows + "\n")
            rules.flush()
            result = report(fixture, 16384, ("--check", "--table", rules.name), MADE_TABLE,
                            ("-fdata-sections",), MADE_ENTRY)
        assert result.returncode == code and (not code or "stack of Victim " in result.stdout
                                              and "may need" in result.stdout), \
            (victim, mate, key, result.stdout + result.stderr)


# A callee that only a thread which reaches another function first can reach: a group's focus, of
# a thread that adds an object to a group.
NEEDED = """
int volatile members;
[[gnu::noinline]] void join() { members = members + 1; }
[[gnu::noinline]] int focus() { return members ? deep() : 0; }
[[gnu::noinline]] int32_t victim_srv(void*) {
    JOIN;
    return focus();
}
"""


def needed_first() -> None:
    """"CALLEE ?> NEEDED": a thread whose code reaches nothing that NEEDED finds never reaches
    CALLEE; one that reaches it does."""
    row = "^focus\\(\\) ?> ^join\\(  # the fixture's"
    for join, code in (("", 0), ("join()", 1)):
        result = with_rows(NEEDED.replace("JOIN", join or "(void)0"), row, 16384)
        assert result.returncode == code and (not code or "stack of Victim " in result.stdout
                                              and "may need" in result.stdout), \
            (join, result.stdout + result.stderr)


KEYED = """
struct Event { int code; };
using Handler = void (*)(Event*);
struct Entry { int code; Handler handler; };
template <int Code> [[gnu::noinline]] void on(Event*);
template <> void on<1>(Event*) { deep(); }
template <> void on<2>(Event*) { shallow(); }
const Entry entries[] = {{1, on<1>}, {2, on<2>}};
const Entry* volatile entry_table = entries;
template <int Code> [[gnu::noipa]] void run_handlers_of(Event* event) {
    for (int i = 0; i < 2; ++i) {
        if (entry_table[i].code == Code) entry_table[i].handler(event);
    }
}
Handler volatile heard[3];
template <int Filter> [[gnu::noipa]] void add(Handler callback) { heard[Filter] = callback; }
template <int Code> [[gnu::noipa]] void notify_of(Event* event) {
    if (heard[Code]) heard[Code](event);
    if (heard[0]) heard[0](event);
}
[[gnu::noinline]] void heard_first(Event*) { deep(); }
[[gnu::noinline]] void heard_second(Event*) { shallow(); }
[[gnu::noinline]] void listen_first() { add<1>(heard_first); }
[[gnu::noinline]] void listen_second() { add<2>(heard_second); }
[[gnu::noinline]] void listen_all() { add<0>(heard_second); }
int32_t victim_srv(void*) {
    listen_first();
    listen_second();
    listen_all();
    Event event{chosen};
    SEND;
    return 0;
}
"""


def keyed_by_code() -> None:
    """A dispatcher of one code reaches the handlers named for that code, and a listener list of
    one code the callbacks added through that code's registrar or the one for all: a form's regex
    takes what the caller's pattern captured. A callback added for all is heard by every code."""
    rows = ("^void run_handlers_of<(\\d+)>\\(Event\\*\\)$ -> ^void on<\\1>\\(Event\\*\\)$  "
            "# the fixture's\n"
            "^void notify_of<(\\d+)>\\(Event\\*\\)$ -> @registered add<(\\1|0)>\\( "
            "\\(Event\\*\\)$  # the fixture's")
    cases = [("run_handlers_of<2>(&event)", "", 0),
             ("run_handlers_of<1>(&event)", "", 1),
             ("notify_of<2>(&event)", "", 0),
             ("notify_of<1>(&event)", "", 1),
             ("notify_of<2>(&event)", "add<0>(heard_first)", 1)]
    for send, also, code in cases:
        fixture = KEYED.replace("SEND", send).replace("add<0>(heard_second)",
                                                      also or "add<0>(heard_second)")
        result = with_rows(fixture, rows, 16384)
        assert result.returncode == code and (not code or "stack of Victim " in result.stdout
                                              and "may need" in result.stdout), \
            (send, also, result.stdout + result.stderr)


UNION = """
int (*volatile hook)();
[[gnu::noipa]] void set_hook(int (*chosen_hook)()) { hook = chosen_hook; }
[[gnu::noinline]] int registered() { return shallow(); }
[[gnu::noinline]] int fallback() { return deep(); }
int (*volatile spare)();
[[gnu::noipa]] void keep() { spare = fallback; }
[[gnu::noipa]] int call_hook() { return hook(); }
[[gnu::noinline]] int32_t victim_srv(void*) { keep(); set_hook(registered); return call_hook(); }
"""


def union_of_targets() -> None:
    """Targets "A + B" are those of both: the fallback that only the second names is followed."""
    row = "^call_hook\\(\\)$ -> @registered ^set_hook\\({} # the fixture's"
    both = with_rows(UNION, row.format(" + ^fallback\\(\\)$  "), 16384)
    assert both.returncode == 1 and "stack of Victim " in both.stdout \
        and "may need" in both.stdout, both.stdout + both.stderr
    first = with_rows(UNION, row.format("  "), 16384)
    assert first.returncode == 0, first.stdout + first.stderr


def overlapping_rows() -> None:
    """Two rows for the same threads that find one caller fail the check in either order, naming
    both; a row for a named thread beside one for every thread is no such pair."""
    rows = ["^call_hook\\(\\)$ -> @registered ^set_hook\\(  # the fixture's",
            "^call_hook\\(\\)$ -> ^fallback\\(\\)$  # the fixture's too"]
    for order in (rows, rows[::-1]):
        both = with_rows(UNION, "\n".join(order), 64)
        assert both.returncode == 1 and re.search(r"^\S+\.txt: rows \d+ and \d+ both find "
                                                  r"call_hook\(\)$", both.stdout, re.MULTILINE), \
            both.stdout + both.stderr
    scoped = with_rows(UNION, "\n".join(["{^Victim$} " + rows[1], rows[0]]), 64)
    assert scoped.returncode == 0, scoped.stdout + scoped.stderr


def table_order() -> None:
    """The table reversed gives the same bounds: a row for named threads holds before a row for
    every thread on the same caller, wherever either stands."""
    rows = (HERE / "indirect_calls.txt").read_text().splitlines()
    rows.append("^gfx::Listeners::notify\\( -> @none  # the fixture's: off the Gui thread, nothing")
    code = WAYS["a graphics event's listener on the Gui thread"][0]
    bounds = []
    for order in (rows, rows[::-1]):
        with tempfile.NamedTemporaryFile("w", suffix=".txt") as rules:
            rules.write("\n".join(order) + "\n")
            rules.flush()
            result = report(code, 16384, ("--check", "--table", rules.name))
            figures = report(code, 16384, ("--table", rules.name))
        assert result.returncode == 1 and "stack of Gui " in result.stdout \
            and "may need" in result.stdout, result.stdout + result.stderr
        bounds.append((re.findall(r"^stack of .*$", result.stdout, re.MULTILINE),
                       re.findall(r"^(\S.*?)\s+([\d,]+) of\s+([\d,]+) bytes(.*)$", figures.stdout,
                                  re.MULTILINE)))
    assert bounds[0] == bounds[1] and bounds[0][1], bounds


PASSED = """
namespace {
struct Writer {
    int (*sink)(int);
    [[gnu::noipa]] int put(int value) { return sink(value); }
};
}
[[gnu::noipa]] int emit(int (*sink)(int), int value) { return Writer{sink}.put(value); }
[[gnu::noinline]] int to_deep(int) { return deep(); }
[[gnu::noinline]] int to_shallow(int) { return shallow(); }
[[gnu::noinline]] int heavy_caller() { return emit(to_deep, chosen); }
[[gnu::noinline]] int light_caller() { return emit(to_shallow, chosen); }
[[gnu::noinline]] int32_t victim_srv(void*) { return light_caller(); }
[[gnu::noinline]] int32_t heavy_srv(void*) { return heavy_caller(); }
"""


def passed_pointer() -> subprocess.CompletedProcess:
    """Two callers pass a writer different sinks: each thread pays for the sink that its own
    caller passes."""
    row = '    {heavy_srv, "Heavy", "heavy", 2048, PellarnInternalApplicationFlagDefault},'
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as rules:
        rules.write((HERE / "indirect_calls.txt").read_text() +
                    "\n^\\(anonymous namespace\\)::Writer::put\\( -> @argument ^emit\\( "
                    "\\(int\\)$  # the fixture's\n")
        rules.flush()
        return report(PASSED, 16384, ("--check", "--table", rules.name, "--only", "^(Victim|Heavy)$"),
                      TABLE.replace("};", row + "\n};"),
                      entry=ENTRY.replace("victim_srv(nullptr);", "victim_srv(nullptr); heavy_srv(nullptr);"))


# A row of a table whose callback is a lambda: the demangler names its invoker's parameters without
# their pointers, and a rule by type must find it all the same.
TABLED_LAMBDA = """
struct Row { int (*work)(int* value); };
const Row rows[] = {{[](int* value) { return deep() + *value; }}};
const Row* volatile row = rows;
int32_t victim_srv(void*) {
    int value = chosen;
    return row->work(&value);
}
"""


def tabled_lambda() -> None:
    typed = with_rows(TABLED_LAMBDA, "^victim_srv\\( -> @taken \\(int\\*\\)$  # the fixture's", 16384)
    assert typed.returncode == 1 and "stack of Victim " in typed.stdout \
        and "may need" in typed.stdout, typed.stdout + typed.stderr



# The runtime's channels, as the graph sees them: a typed publish, a subscription's thunk and a
# handler that the subscribing code stores beside it.
CHANNELS = """
struct DaxoPubSub { void (*callback)(const void*, void*); void* context; };
[[gnu::noinline]] void daxo_pubsub_subscribe(DaxoPubSub* channel,
                                             void (*callback)(const void*, void*), void* context) {
    channel->callback = callback;
    channel->context = context;
}
[[gnu::noinline]] void daxo_pubsub_publish(DaxoPubSub* channel, const void* message) {
    channel->callback(message, channel->context);
}
namespace daxo {
template <typename Signature> struct Callback;
template <typename... Args> struct Callback<void(Args...)> {
    void (*function)(Args..., void*);
    void* context;
    template <auto Method, typename Object> static void call(Args... args, void* context) {
        (static_cast<Object*>(context)->*Method)(args...);
    }
};
template <typename T> struct Subscription {
    Callback<void(const T&)> handler;
    void receive(const void* value) { handler.function(*static_cast<const T*>(value), handler.context); }
};
template <typename T> [[gnu::noipa]] void publish(DaxoPubSub* channel, const T& message) {
    daxo_pubsub_publish(channel, &message);
}
namespace detail {
template <class Owner, void (Owner::*method)(const void*)> struct Thunk<method> {
    static void call(const void* value, void* self) { (static_cast<Owner*>(self)->*method)(value); }
};
}
}
struct Light { int level; };
struct Heavy { int level; };
DaxoPubSub lights, heavies;
struct Lamp {
    void on_light(const Light&) { shallow(); }
    void on_heavy(const Heavy&) { deep(); }
} lamp;
Lamp* volatile lit = &lamp;
daxo::Subscription<Light> light_subscription;
daxo::Subscription<Heavy> heavy_subscription;
[[gnu::noinline]] void subscribe(Lamp* lamp) {
    light_subscription.handler = {daxo::Callback<void(const Light&)>::call<&Lamp::on_light, Lamp>, lamp};
    daxo_pubsub_subscribe(&lights, daxo::detail::Thunk<&daxo::Subscription<Light>::receive>::call,
                          &light_subscription);
    heavy_subscription.handler = {daxo::Callback<void(const Heavy&)>::call<&Lamp::on_heavy, Lamp>, lamp};
    daxo_pubsub_subscribe(&heavies, daxo::detail::Thunk<&daxo::Subscription<Heavy>::receive>::call,
                          &heavy_subscription);
}
// Subscribes what its caller gives: a handler that it does not take itself.
[[gnu::noinline]] void subscribe_given(daxo::Subscription<Light>* given) {
    daxo_pubsub_subscribe(&lights, daxo::detail::Thunk<&daxo::Subscription<Light>::receive>::call,
                          given);
}
int32_t victim_srv(void*) { subscribe(lit); PUBLISH; return 0; }
"""


def typed_channels() -> None:
    """A publish runs the handlers that were subscribed with its type, and no other; one that
    bypasses the typed wrapper is named as unproven, and so is a subscription of a handler that
    the subscribing code was given, unless the image leaves that code out."""
    cases = [("daxo::publish(&lights, Light{1})", 0, ""),
             ("subscribe_given(&light_subscription); daxo::publish(&lights, Light{1})", 1,
              "is not proven"),
             ("daxo::publish(&heavies, Heavy{1})", 1, "may need"),
             ("Heavy heavy{1}; daxo_pubsub_publish(&heavies, &heavy)", 1, "is not proven")]
    for publish, code, says in cases:
        result = report(CHANNELS.replace("PUBLISH", publish), 16384, ("--check",))
        assert result.returncode == code and says in result.stdout \
            and (not code or "stack of Victim " in result.stdout), \
            (publish, result.stdout + result.stderr)


# The graphics' animations as the graph sees them: a start sets the first value through the setter
# that the starter's record holds, if any.
ANIMATIONS = """
struct _lv_anim_t;
using lv_anim_t = _lv_anim_t;
using Setter = void (*)(void*, int32_t);
struct _lv_anim_t { void* var; Setter exec_cb; };
[[gnu::noinline]] void lv_anim_init(lv_anim_t* anim) { *anim = {}; }
[[gnu::noinline]] void lv_anim_set_var(lv_anim_t* anim, void* var) { anim->var = var; }
[[gnu::noinline]] void lv_anim_set_exec_cb(lv_anim_t* anim, Setter setter) { anim->exec_cb = setter; }
namespace {
struct Running { lv_anim_t anim; } running;
[[gnu::noipa]] void apply_at_start(Running& entry, int32_t value) {
    if (entry.anim.exec_cb) entry.anim.exec_cb(entry.anim.var, value);
}
}
[[gnu::noinline]] lv_anim_t* lv_anim_start(const lv_anim_t* anim) {
    running.anim = *anim;
    apply_at_start(running, 0);
    return &running.anim;
}
[[gnu::noinline]] void to_deep(void*, int32_t) { chosen = deep(); }
[[gnu::noinline]] void configure(lv_anim_t* anim, Setter setter) { anim->exec_cb = setter; }
Setter volatile handed = to_deep;
lv_anim_t* volatile shared;
[[gnu::noinline]] void starter(Setter setter) {
    (void)setter;
    START;
}
int32_t victim_srv(void*) { starter(handed); return 0; }
"""


def animation_starters() -> None:
    """A start calls the setter that its starter's record holds: a starter that clears a record
    of its own and gives it none calls nothing; one handed a setter, or a record, that the report
    cannot follow fails at the starter's line."""
    own = "lv_anim_t anim;\n    lv_anim_init(&anim);\n    lv_anim_set_var(&anim, nullptr);\n    "
    cases = [
        (own + "lv_anim_start(&anim)", 0, ""),
        (own + "lv_anim_set_exec_cb(&anim, to_deep);\n    lv_anim_start(&anim)", 1, "may need"),
        (own + "lv_anim_set_exec_cb(&anim, setter);\n    lv_anim_start(&anim)", 1, "not proven"),
        (own + "anim.exec_cb = setter;\n    lv_anim_start(&anim)", 1, "not proven"),
        (own + "configure(&anim, setter);\n    lv_anim_start(&anim)", 1, "not proven"),
        # Filled before it is cleared, or never cleared: what it holds is not known.
        ("lv_anim_t anim;\n    lv_anim_set_var(&anim, nullptr);\n    lv_anim_init(&anim);\n"
         "    lv_anim_start(&anim)", 1, "not proven"),
        ("lv_anim_t anim;\n    lv_anim_start(&anim)", 1, "not proven"),
        ("lv_anim_start(shared)", 1, "not proven"),
        ("lv_anim_t anim;\n    lv_anim_init(&anim);\n    {\n        lv_anim_t anim{nullptr, setter};\n"
         "        lv_anim_start(&anim);\n    }", 1, "not proven"),
    ]
    for start, code, says in cases:
        fixture = ANIMATIONS.replace("START", start)
        result = report(fixture, 16384, ("--check",))
        assert result.returncode == code and says in result.stdout, \
            (start, result.stdout + result.stderr)
        if says == "not proven":
            # The note names the starter and the line of its start.
            line = (PRELUDE + fixture)[:(PRELUDE + fixture).rindex("lv_anim_start(")].count("\n")
            assert re.search(rf"for starter\(.*\) at \S*fixture\.cpp:{line + 1}\b",
                             result.stdout), (start, result.stdout)

# The GUI's layers as the graph sees them: a root is taken through an inline function.
LAYERS = """
enum GuiLayerId { GuiLayerIdSystem, GuiLayerIdTop, GuiLayerIdMain, GuiLayerIdBottom, GuiLayerIdMax };
struct Gui;
struct GuiLayer;
struct Widget;
GuiLayer* volatile layers[GuiLayerIdMax];
[[gnu::noinline]] GuiLayer* gui_get_layer(Gui*, GuiLayerId id) { return layers[id]; }
[[gnu::noinline]] Widget* gui_layer_get_root_widget(GuiLayer* layer, int) {
    return reinterpret_cast<Widget*>(layer);
}
inline Widget* gui_get_root(Gui* gui, GuiLayerId layer_id, int display) {
    return gui_layer_get_root_widget(gui_get_layer(gui, layer_id), display);
}
Widget* volatile root;
GuiLayerId volatile chosen_layer;
int32_t victim_srv(void*) { root = ROOT; return 0; }
"""


def layer_threads() -> None:
    """A thread that takes a root of a layer whose threads the table names must be among them,
    and one whose layer the report cannot read fails too."""
    rows = re.sub(r"(?m)^@layer GuiLayerIdSystem \S+", "@layer GuiLayerIdSystem THREADS",
                  (HERE / "indirect_calls.txt").read_text())
    system = "gui_get_root(nullptr, GuiLayerIdSystem, 0)"
    cases = [(system, "^Victim$", 0, ""),
             (system, "^Other$", 1, "builds on GuiLayerIdSystem"),
             ("gui_layer_get_root_widget(gui_get_layer(nullptr, GuiLayerIdSystem), 1)", "^Other$", 1,
              "builds on GuiLayerIdSystem"),
             ("gui_get_root(nullptr, GuiLayerIdMain, 0)", "^Other$", 0, ""),
             ("gui_get_root(nullptr, chosen_layer, 0)", "^Victim$", 1, "cannot read")]
    for taken, threads, code, says in cases:
        fixture = LAYERS.replace("ROOT", taken)
        with tempfile.NamedTemporaryFile("w", suffix=".txt") as table:
            table.write(rows.replace("THREADS", threads))
            table.flush()
            result = report(fixture, 64, ("--check", "--table", table.name))
        assert result.returncode == code and says in result.stdout, \
            (taken, threads, result.stdout + result.stderr)
        if code:
            line = (PRELUDE + fixture).count("\n", 0, (PRELUDE + fixture).index("root = ")) + 1
            assert re.search(rf"stack of Victim .*fixture\.cpp:{line}\b", result.stdout), \
                (taken, result.stdout)


def main() -> None:
    animation_starters()
    layer_threads()
    tabled_lambda()
    typed_channels()
    passed = passed_pointer()
    assert passed.returncode == 1 and "stack of Heavy " in passed.stdout \
        and "may need" in passed.stdout and "Victim" not in passed.stdout, \
        passed.stdout + passed.stderr
    # A frame that the table bounds counts that much: as a thread's overrun, or within it.
    over, within = bounded_frame(16384), bounded_frame(64)
    assert over.returncode == 1 and "stack of Victim " in over.stdout \
        and "may need" in over.stdout, over.stdout + over.stderr
    assert within.returncode == 0, within.stdout + within.stderr
    # Growth that only an engine's own limit holds is unbounded on a thread without that limit.
    unlimited = bounded_frame("@limit")
    assert unlimited.returncode == 1 and "is not proven: frame of unbounded size" in \
        unlimited.stdout, unlimited.stdout + unlimited.stderr
    bounded_recursion()
    nested_calls()
    spared_callee()
    refused_change()
    nested_sends()
    base_handlers()
    chained_constructors()
    keyed_by_code()
    made_classes()
    needed_first()
    union_of_targets()
    overlapping_rows()
    table_order()
    direct = report(DIRECT, 16384, ("--check",))
    assert direct.returncode == 0, direct.stdout + direct.stderr
    with ThreadPoolExecutor(3) as pool:
        list(pool.map(check_way, WAYS))
        routine_frames(dict(zip(ROUTINES, pool.map(check_routine, ROUTINES))))
        forward, backward = pool.map(cycle_bounds, (["first", "second"], ["second", "first"]))
    assert forward == backward and len(forward) == 2, (forward, backward)
    assert all(int(depth.replace(",", "")) > 4400 for depth in forward.values()), forward
    print("ok")


if __name__ == "__main__":
    main()
