#!/usr/bin/python3
"""The stack report on a small image of its own: a service whose function holds a 4 KiB array
fails the check by name, and passes once the array is small. And the threads that the code
creates, found in its sources by each way it creates them."""

import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path

REPORT = Path(__file__).resolve().parent / "report.py"
sys.path.insert(0, str(REPORT.parent))

from callgraph import Function, Graph
from threads import named_threads
COMPILE = ["arm-none-eabi-g++", "-mcpu=cortex-m33", "-mthumb", "-Os", "-fno-exceptions",
           "-ffunction-sections",
           "-fstack-usage", "-fcallgraph-info=su"]

# A function whose frame holds an array of ARRAY_BYTES, which the fixtures reach.
DEEP = """
#include <cstdint>
[[gnu::noinline]] void fill(volatile char* buffer, int size) {
    for (int i = 0; i < size; ++i) buffer[i] = char(i);
}
[[gnu::noinline]] int deep() {
    volatile char buffer[ARRAY_BYTES];
    fill(buffer, ARRAY_BYTES);
    return buffer[7];
}
"""

SOURCE = DEEP + """
int32_t big_srv(void*) { return deep(); }
int32_t small_srv(void*) { return 0; }
// As in the firmware, a table holds the entries.
int32_t (*const volatile services[])(void*) = {big_srv, small_srv};
[[gnu::noinline]] void start_detached(const char*, unsigned, int32_t (*body)(void*), void* self) {
    body(self);
}
extern "C" [[noreturn]] void entry() {
    for (auto service : services) service(nullptr);
    start_detached("Shallow", 1024, [](void*) -> int32_t { return 0; }, nullptr);
    start_detached("Deep", 2048,
                   [](void*) -> int32_t { return deep(); }, nullptr);
    for (;;) {}
}
"""

TABLE = """
constinit const PellarnInternalApplication PELLARN_SERVICES[] = {
    {big_srv, "BigSrv", "big", 2048, PellarnInternalApplicationFlagDefault},
    {small_srv, "SmallSrv", "small", 1024, PellarnInternalApplicationFlagDefault},
};
"""


def check(array_bytes: int) -> subprocess.CompletedProcess:
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        (folder / "fixture.cpp").write_text(SOURCE)
        command = COMPILE + [f"-DARRAY_BYTES={array_bytes}", "-o", "fixture.cpp.obj", "-c",
                             "fixture.cpp"]
        subprocess.run(command, cwd=folder, check=True)
        subprocess.run(["arm-none-eabi-g++", "-nostdlib", "-Wl,--gc-sections,-e,entry",
                        "fixture.cpp.obj", "-o", "zelpora.elf"], cwd=folder, check=True)
        (folder / "compile_commands.json").write_text(json.dumps([{
            "directory": str(folder), "command": " ".join(command),
            "file": str(folder / "fixture.cpp")}]))
        (folder / "generated").mkdir()
        (folder / "generated" / "applications.cpp").write_text(TABLE)
        return subprocess.run([sys.executable, REPORT, folder, "--check"], capture_output=True,
                              text=True)


THREADS = """
constexpr uint32_t kStack = 2 * 1024;
constexpr uint32_t kAppStack = 32768;
constexpr char kName[] = "Named";
namespace {
class Client { void run(); };
}
void start(const char* app_id, uint32_t stack_size, Row& row) {
    daxo::start_detached("Detached", kStack, daxo::thunk<&Client::run>, nullptr);
    fetch_ = std::make_unique<daxo::Thread>("Fetch", kStack + 512, daxo::bind<&Owner::fetch>(this));
    daxo::Thread member_{kName, 1024, daxo::bind<&Owner::loop>(this)};
    daxo_thread_alloc_ex(app_id, kAppStack, app_callback, nullptr);
    daxo_thread_alloc_ex(row.name, row.stack_size, row.app, nullptr);
    daxo_thread_alloc_ex(name_of(row), stack_size, app_callback, nullptr);
    daxo::start_detached("Lambda", kStack,
                         [](void* self) { return static_cast<Owner*>(self)->work(); }, this);
    daxo_thread_alloc_ex("Opaque", stack_of(row), app_callback, nullptr);
    daxo_thread_start(daxo_thread_alloc_service("Service", 768, serve, nullptr));
    DaxoThread* thread = daxo_thread_alloc();
    daxo_thread_set_name(thread, "BySetters");
    daxo_thread_set_stack_size(thread, kStack);
    daxo_thread_set_callback(thread, serve);
    idle = provide_kernel_task("(-_-)", 512, control_block, stack, depth);
}
class Watcher {
    Watcher(PipeSide* pipe)
        : pipe_(pipe), watch_("Watch", 1024, daxo::bind<&Watcher::watch>(this)), other_(watch_) {}
    daxo::Thread watch_;
};
constexpr BoardCommand kBoardCommands[] = {{"gpio", gpio_command}, {"otp", otp_command}};
void add_commands(CliRegistry* registry) {
    for (const auto& [name, callback] : kBoardCommands) {
        cli_registry_add_command_ex(registry, name, CliCommandFlagDefault, callback, nullptr, 3072);
    }
    cli_registry_add_command(registry, "help", CliCommandFlagUseShellThread, help, nullptr);
}
"""


def found_threads() -> None:
    with tempfile.TemporaryDirectory() as name:
        source = Path(name) / "threads.cpp"
        source.write_text(THREADS)
        threads = {t.name: t for t in named_threads(Path(name), [source])}
    # A table's row is no thread of its own, but a name or stack that the code computes is: a
    # thread that the report cannot follow is named, never left out.
    assert sorted(threads) == ["(-_-)", "BySetters", "Detached", "Fetch", "Lambda", "Named",
                               "Opaque", "Service", "Watch", "command gpio", "command otp",
                               "threads: thread named by app_id",
                               "threads: thread named by name_of(row)",
                               "threads: thread named by row.name"], sorted(threads)
    # A lambda is known by where it stands; a thread whose stack is no constant is named as such.
    assert threads["Lambda"].entry_file == "threads.cpp:16:", threads["Lambda"].entry_file
    assert threads["Opaque"].unreadable == "its stack size"
    assert threads["threads: thread named by name_of(row)"].unreadable == "its stack size"
    assert not threads["Lambda"].unreadable
    assert [threads[n].stack for n in ("Detached", "Fetch", "Named", "Service", "BySetters",
                                       "(-_-)")] == [2048, 2560, 1024, 768, 2048, 512]
    assert threads["threads: thread named by app_id"].stack == 32768
    assert threads["(-_-)"].entry == "^prvIdleTask$"
    # A member that its constructor makes among its initialisers; a copy of it is no thread.
    assert threads["Watch"].stack == 1024 and threads["Watch"].declared_at == "threads.cpp:27"
    # A command that the code registers runs on a thread of its own, each row of a table its own,
    # unless it runs on the shell's.
    assert threads["command otp"].stack == 3072
    assert re.search(threads["command otp"].entry, "otp_command(PipeSide*, DaxoString*, void*)")
    # A class in an anonymous namespace: the trampoline names it so.
    assert re.search(threads["Detached"].entry,
                     "daxo::detail::Thunk<&(anonymous namespace)::Client::run>::call(void*)")


def resolved_calls() -> None:
    """A call finds its callee's figure however the build and the image name it."""
    graph = Graph()
    copy = Function("/src/a.cpp:_ZNK4daxo6String4viewEv", "view", "a.h:1", "a.cpp", 16)
    local = Function("/src/b.cpp:_ZN12_GLOBAL__N_14sendEv", "send", "b.cpp:1", "b.cpp", 24)
    base = Function("_ZN4TimeC2Ev", "Time::Time()", "t.cpp:1", "t.cpp", 8)
    for function in (copy, local, base):
        graph.add(function)
    graph.aliases = {"_ZN4TimeC1Ev": ["_ZN4TimeC1Ev", "_ZN4TimeC2Ev"]}
    cases = [
        # An inline function that a unit emitted for itself, called from code only the image has.
        ("_ZNK4daxo6String4viewEv", [copy]),
        ("/src/b.cpp:_ZN12_GLOBAL__N_14sendEv", [local]),
        # The complete constructor, at the base one's address.
        ("_ZN4TimeC1Ev", [base]),
        # Another unit's local function is not that unit's to answer for.
        ("/src/c.cpp:_ZN12_GLOBAL__N_14sendEv", []),
        ("_ZN7Missing4callEv", []),
    ]
    for symbol, expected in cases:
        assert graph.resolve(symbol) == expected, (symbol, graph.resolve(symbol))


def image_units() -> None:
    """An image reads the compiles that it links: a source that a bench's own target compiles is
    that target's, not the firmware library's compile of it, nor another bench's."""
    from report import compiled_units
    with tempfile.TemporaryDirectory() as name:
        build = Path(name)
        compiles = {"lib/CMakeFiles/lib.dir/shared.cpp": "shared.cpp",
                    "lib/CMakeFiles/lib.dir/other.cpp": "other.cpp",
                    "bench/CMakeFiles/zelpora-bench-x.dir/__/shared.cpp": "shared.cpp",
                    "bench/CMakeFiles/zelpora-bench-y.dir/__/shared.cpp": "shared.cpp"}
        entries = []
        for output, source in compiles.items():
            (build / output).parent.mkdir(parents=True, exist_ok=True)
            for suffix in (".ci", ".su"):
                (build / (output + suffix)).write_text("")
            entries.append({"directory": str(build), "file": str(build / source),
                            "command": f"g++ -o {output}.obj -c {build / source}"})
        (build / "compile_commands.json").write_text(json.dumps(entries))
        cases = [("bench/zelpora-bench-x.elf", {"bench/CMakeFiles/zelpora-bench-x.dir/__/shared.cpp",
                                                "lib/CMakeFiles/lib.dir/other.cpp"}),
                 ("zelpora.elf", {"lib/CMakeFiles/lib.dir/shared.cpp",
                                  "lib/CMakeFiles/lib.dir/other.cpp"})]
        for image, expected in cases:
            found = {str(path.relative_to(build)).removesuffix(".ci")
                     for path in compiled_units(build, build / image)}
            assert found == expected, (image, found)


LOG_LINES = """\
    DAXO_LOG_T(kTag, "%s %p closed", kind_of(type), id);
    DAXO_LOG_W(kTag, "battery at %.2f V", volts);
    DAXO_LOG_E(kTag, format, value);
    daxo_log_print_format(to_log_level(level), kTag, "%.*s", length, line);
    DAXO_LOG_I(kTag, "took %lu ms, "
                     "%5.1e per byte", ms, rate);
    DAXO_LOG_D(kTag, "%d%%", percent);
    log_anything(kTag, "%d", percent);
"""


def log_formats() -> None:
    """Which log lines may convert a floating-point number: any whose format is no literal."""
    from sites import literal_without_floats
    with tempfile.NamedTemporaryFile("w", suffix=".cpp") as source:
        source.write(LOG_LINES)
        source.flush()
        cases = [(1, 5, True), (2, 5, False), (3, 5, False), (4, 26, True), (4, 5, True),
                 (5, 5, False), (7, 5, True), (8, 5, False), (30, 5, False)]
        for line, column, plain in cases:
            assert literal_without_floats(f"{source.name}:{line}:{column}") == plain, (line, column)


def main() -> None:
    image_units()
    log_formats()
    resolved_calls()
    found_threads()
    over = check(4096)
    assert over.returncode == 1, over.stdout + over.stderr
    assert "stack of BigSrv" in over.stdout and "SmallSrv" not in over.stdout, over.stdout
    assert "stack of Deep" in over.stdout and "Shallow" not in over.stdout, over.stdout
    within = check(64)
    assert within.returncode == 0, within.stdout + within.stderr
    print("ok")


if __name__ == "__main__":
    main()
