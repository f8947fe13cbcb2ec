"""Every thread that the image can start, with its declared stack and where its code begins.

Rows of the generated application tables are threads of their own. Beside them the code names
threads where it creates them; those calls are found in the sources that the build compiled.
"""

import ast
import operator
import re
from dataclasses import dataclass
from pathlib import Path


@dataclass
class Thread:
    name: str
    stack: int
    entry: str  # a pattern for the demangled name of the function that the thread runs
    entry_file: str  # where the entry is written, to pick it among functions of the same name
    wrappers: tuple[str, ...]  # the functions between the kernel's start and the entry
    declared_at: str
    unreadable: str = ""  # what of its creation the report could not read, if anything


# The kernel starts each thread in the runtime's body, which calls the thread's callback.
# Each wrapper is a pattern for its demangled name and the file that defines it.
BODY = (r"thread_body\(", "lib/daxo/core/thread.cpp")
MEMBER_THREAD = ((r"Thunk<&daxo::Thread::run>::call\(", ""),)

_TABLE_ROW = {
    # table: (pattern of a row, thread name or None for the entry's, wrappers)
    "APPS": (r"\{(\w+), \"([^\"]*)\", \"[^\"]*\", (\d+),", ()),
    "ON_SYSTEM_START": (r"\{(\w+), (\d+)\}",
                        ((r"startup_hook_thread_callback\(", "targets/k21/src/service_runner.cpp"),)),
    "CLI_COMMANDS": (r"\{(\w+), \"([^\"]*)\", (\d+),",
                     MEMBER_THREAD + ((r"call<&(\(anonymous namespace\)::)?CommandRun::run,",
                                       "lib/cli/shell.cpp"),)),
}


def declarations(root: Path) -> dict[str, str]:
    """Where each row's entry is declared: the CMakeLists.txt beside its code."""
    found = {}
    for top in ("applications", "lib", "targets"):
        for path in (root / top).rglob("CMakeLists.txt"):
            for match in re.finditer(r"zelpora_(?:service|app|hook|command)\((\w+)", path.read_text()):
                found[match[1]] = str(path.relative_to(root))
    return found


def table_threads(generated: Path, root: Path) -> list[Thread]:
    declared = declarations(root)
    threads = []
    table = None
    for line in generated.read_text().splitlines():
        if start := re.match(r"constinit const \w+ PELLARN_(\w+)\[\]", line):
            table = start[1]
            continue
        kind = "ON_SYSTEM_START" if table == "ON_SYSTEM_START" else (
            "CLI_COMMANDS" if table == "CLI_COMMANDS" else "APPS")
        if table is None or not (row := re.match(r"\s+" + _TABLE_ROW[kind][0], line)):
            continue
        if kind == "ON_SYSTEM_START":
            entry, name, stack = row[1], f"Hook thread: {row[1]}", int(row[2])
        elif kind == "CLI_COMMANDS":
            entry, name, stack = row[1], f"command {row[2]}", int(row[3])
        else:
            entry, name, stack = row[1], row[2], int(row[3])
        where = {"SERVICES": "service", "ON_SYSTEM_START": "start-up hook",
                 "CLI_COMMANDS": "shell command"}.get(table, "app")
        threads.append(Thread(name, stack, rf"^{entry}\(", "", (BODY,) + _TABLE_ROW[kind][1],
                              f"{where} table, {declared.get(entry, generated.name)}"))
    return threads


def table_entries(generated: Path) -> dict[str, list[str]]:
    """The functions that each generated table names first in its rows, by the table's name."""
    tables: dict[str, list[str]] = {}
    table = None
    for line in generated.read_text().splitlines():
        if start := re.match(r"constinit const \w+ PELLARN_(\w+)\[\]", line):
            table = tables.setdefault(start[1], [])
        elif table is not None and (row := re.match(r"\s+\{(\w+),", line)):
            table.append(row[1])
        elif line.startswith("}"):
            table = None
    return tables


# Calls that create a thread: the positions of its name, stack size and entry among the arguments,
# and the functions between the runtime's body and that entry.
_CREATORS = {
    "daxo_thread_alloc_ex": (0, 1, 2, ()),
    "daxo_thread_alloc_service": (0, 1, 2, ()),
    "start_detached": (0, 1, 2, ()),
    "daxo::Thread": (0, 1, 2, MEMBER_THREAD),
    "sys_thread_new": (0, 3, 1, ((r"run_thread\(", "targets/k21/lwip/sys_arch.cpp"),)),
    "lv_thread_init": (1, 4, 3, ((r"run_thread\(", "lib/lvgl_addons/os.cpp"),)),
}
_CREATION = re.compile(r"\b(daxo_thread_alloc_ex|daxo_thread_alloc_service|start_detached|sys_thread_new|lv_thread_init)\s*\("
                       r"|\bdaxo::Thread\s+\w+\s*[({]|\bmake_unique<daxo::Thread>\s*\(")


def _arguments(text: str, start: int) -> list[str]:
    """The top-level arguments of the call whose parenthesis or brace opens at `start`."""
    depth, current, arguments = 0, "", []
    for char in text[start:]:
        if char in "([{":
            depth += 1
            if depth == 1:
                continue
        elif char in ")]}":
            depth -= 1
            if depth == 0:
                arguments.append(current.strip())
                return arguments
        if depth == 1 and char == ",":
            arguments.append(current.strip())
            current = ""
        else:
            current += char
    return arguments


# How our constants and the libraries' macros are named.
_CONSTANT = r"k[A-Z]\w*|[A-Z][A-Z0-9_]*"

_OPERATORS = {ast.Add: operator.add, ast.Sub: operator.sub, ast.Mult: operator.mul,
              ast.FloorDiv: operator.floordiv, ast.Div: operator.floordiv,
              ast.LShift: operator.lshift}


def evaluate(expression: str, constants: dict[str, str], depth: int = 0) -> int | None:
    expression = re.sub(r"(?<=\d)'(?=\d)", "", expression)
    expression = re.sub(r"\b(\d+)[uUlL]+\b", r"\1", expression)
    expression = re.sub(r"\b(?:static_cast<\w+>|uint32_t|size_t)\b", "", expression)
    try:
        tree = ast.parse(expression.strip(), mode="eval").body
    except SyntaxError:
        return None

    def value(node):
        if isinstance(node, ast.Constant) and isinstance(node.value, int):
            return node.value
        if isinstance(node, ast.BinOp) and type(node.op) in _OPERATORS:
            left, right = value(node.left), value(node.right)
            return None if left is None or right is None else _OPERATORS[type(node.op)](left, right)
        if isinstance(node, ast.Name) and node.id in constants and depth < 4:
            return evaluate(constants[node.id], constants, depth + 1)
        if isinstance(node, ast.Attribute):  # Class::kName, read as Class.kName; not a member
            named = re.fullmatch(_CONSTANT, node.attr) and node.attr in constants
            return value(ast.Name(node.attr)) if named else None
        return None

    return value(tree)


def read_constants(texts: list[str]) -> dict[str, str]:
    constants = {}
    for text in texts:
        for match in re.finditer(r"\b(\w+)(?:\[\])?\s*=\s*([^;,{}]+);", text):
            constants.setdefault(match[1], match[2])
        for match in re.finditer(r"^#define (\w+) (.+)$", text, re.MULTILINE):
            constants.setdefault(match[1], match[2])
    return constants


def _entry_pattern(argument: str) -> str | None:
    if argument.startswith("["):
        # A lambda's conversion to a function pointer; the entry's file and line tell which.
        return r"::\{lambda\([^)]*\)#\d+\}::_FUN\("
    if member := re.search(r"(?:thunk|bind)<&([\w:]+)>", argument):
        # The member itself, or the trampoline that the compiler folded it into.
        method = re.escape(member[1])
        return rf"(^|::){method}\(|<&(\(anonymous namespace\)::)?{method}[,>]"
    if re.fullmatch(r"[A-Za-z_]\w*", argument):
        return rf"(^|::){argument}(\(|$)"  # a C function's name has no parameters
    return None


def _ours(root: Path, path: Path) -> bool:
    return path.is_relative_to(root) and path.relative_to(root).parts[0] != "build"


# Where the code passes on what its own caller gave: the creators themselves, whose callers are
# found as creations of their own.
FORWARDERS = ("lib/daxo/thread.cpp", "lib/daxo/thread.h", "lib/daxo/core/thread.cpp",
              "lib/daxo/core/thread.h", "lib/lvgl_addons/os.cpp", "lib/graphics/api/system.h",
              "lib/graphics/core/single_thread.cpp", "targets/k21/lwip/sys_arch.cpp")
# Where a generated table's rows are started: each row is a thread of the table's.
TABLE_RUNNERS = ("targets/k21/src/service_runner.cpp", "applications/services/loader/loader.cpp",
                 "lib/cli/shell.cpp")
# The kernel's own tasks, whose stacks the runtime provides by name: their entries are the
# kernel's.
KERNEL_TASKS = {"(-_-)": r"^prvIdleTask$", "TimersSrv": r"^prvTimerTask$"}
_KERNEL_TASK = re.compile(r"\bprovide_kernel_task\s*\(")
_ALLOC = re.compile(r"\b(\w+)\s*=\s*daxo_thread_alloc\s*\(\s*\)")


def _setter_arguments(text: str, variable: str) -> list[str]:
    """The name, stack size and callback that the setters give a thread made by
    `daxo_thread_alloc()`, each empty where no setter gives it."""
    found = []
    for setter in ("name", "stack_size", "callback"):
        calls = (_arguments(text, call.end() - 1)
                 for call in re.finditer(rf"\bdaxo_thread_set_{setter}\s*\(", text))
        found.append(next((given[1] for given in calls if given[:1] == [variable]
                           and len(given) > 1), ""))
    return found


def _creations(text: str):
    """Each creation in `text`: where it stands, its kind, and its arguments."""
    for match in _CREATION.finditer(text):
        kind = match[1] or "daxo::Thread"
        name_at, stack_at, entry_at, wrappers = _CREATORS[kind]
        arguments = _arguments(text, match.end() - 1)
        # A declaration of the creator itself names the types of its parameters.
        declaration = re.match(r"(const\s+)?[A-Za-z_][\w:]*\s*[*&]", arguments[0]) if arguments else None
        if len(arguments) > max(name_at, stack_at, entry_at) and not declaration:
            yield (match.start(), match.end(), arguments[name_at], arguments[stack_at],
                   arguments[entry_at], wrappers)
    for match in _ALLOC.finditer(text):
        name, stack, entry = _setter_arguments(text, match[1])
        yield match.start(), match.end(), name, stack, entry, ()


# A class's thread, declared as a member and made in its constructor's list of initialisers.
_MEMBER = re.compile(r"\bdaxo::Thread\s+(\w+)\s*;")


def _member_creations(text: str, members: set[str]):
    """Each thread that a constructor of `text` makes as one of `members`, as `_creations` gives."""
    if not members:
        return
    initialiser = re.compile(r"[:,]\s*(" + "|".join(sorted(map(re.escape, members))) + r")\s*[({]")
    name_at, stack_at, entry_at, wrappers = _CREATORS["daxo::Thread"]
    for match in initialiser.finditer(text):
        arguments = _arguments(text, match.end() - 1)
        if len(arguments) > max(name_at, stack_at, entry_at):
            yield (match.start(1), match.end(), arguments[name_at], arguments[stack_at],
                   arguments[entry_at], wrappers)


# Commands that the code adds to a shell's registry while it runs: each run of one that does not
# run on the shell's own thread is a thread of the registry's default stack, or the given one.
_REGISTRATION = re.compile(r"\bcli_registry_add_command(_ex)?\s*\(")
_REGISTRY = "lib/cli/registry.cpp"
_COMMAND_WRAPPERS = _TABLE_ROW["CLI_COMMANDS"][1]


def _registered_commands(text: str, root: Path):
    """Each command that `text` registers: its name, stack size and entry, as `_creations` gives
    them. A name and callback that a loop takes from a table of the same file are each row's."""
    registry = root / _REGISTRY
    texts = [registry.read_text()] if registry.is_file() else []
    default = read_constants(texts).get("kDefaultStackSize", "")
    for match in _REGISTRATION.finditer(text):
        arguments = _arguments(text, match.end() - 1)
        if len(arguments) < (6 if match[1] else 5) or re.match(r"(const\s+)?\w+\s*\*", arguments[0]):
            continue  # a declaration
        if "CliCommandFlagUseShellThread" in arguments[2]:
            continue  # it runs on the shell's own thread
        name, entry = arguments[1], arguments[3]
        stack = arguments[5] if match[1] else default
        if re.fullmatch(r"\w+\.\w+", entry):
            continue  # a row of a generated table, which has its own row in the report
        rows = [(name, entry)]
        binding = re.search(rf"\[\s*{re.escape(name)}\s*,\s*{re.escape(entry)}\s*\]\s*:\s*(\w+)",
                            text[:match.start()])
        if binding and (table := re.search(rf"\b{binding[1]}\[\]\s*=\s*\{{", text)):
            rows = re.findall(r"\{\s*(\"[^\"]*\")\s*,\s*(\w+)\s*\}",
                              text[table.end():text.find("};", table.end())])
        for row_name, row_entry in rows:
            if re.fullmatch(r'"[^"]*"', row_name):
                row_name = f'"command {row_name[1:]}'
            yield match.start(), match.end(), row_name, stack, row_entry, _COMMAND_WRAPPERS


def named_threads(root: Path, sources: list[Path]) -> list[Thread]:
    """Threads that the code creates with a name of its own, or with a name that a variable holds."""
    texts = {path: path.read_text(errors="replace") for path in sources}
    members = {match[1] for text in texts.values() for match in _MEMBER.finditer(text)}
    # The libraries' own variables are no constants of ours (a library's stack_size = 0).
    everywhere = read_constants([text for path, text in texts.items() if _ours(root, path)])
    threads = []
    for path, text in texts.items():
        here = read_constants([text]) | {}
        constants = everywhere | here
        relative = str(path.relative_to(root)) if path.is_relative_to(root) else path.name
        for match in _KERNEL_TASK.finditer(text):
            name, stack = _arguments(text, match.end() - 1)[:2]
            if name.strip('"') in KERNEL_TASKS:
                line = text.count("\n", 0, match.start()) + 1
                threads.append(Thread(name.strip('"'), evaluate(stack, constants) or 0,
                                      KERNEL_TASKS[name.strip('"')], "", (), f"{relative}:{line}"))
        if relative in FORWARDERS:
            continue
        registered = [] if relative == _REGISTRY else _registered_commands(text, root)
        for start, end, name, stack_argument, entry_argument, wrappers in [
                *_creations(text), *_member_creations(text, members), *registered]:
            if re.fullmatch(_CONSTANT, name) and name in constants:
                name = constants[name].strip()
            line = text.count("\n", 0, start) + 1
            if re.fullmatch(r"\w+\.\w+", stack_argument) and relative in TABLE_RUNNERS:
                continue  # a row of a generated table, which has its own row in the report
            if not re.fullmatch(r'"[^"]*"', name):
                # A name that the caller gives is one row for all such threads.
                name = f'"{path.stem}: thread named by {name or "no setter"}"'
            entry = _entry_pattern(entry_argument)
            stack = evaluate(stack_argument, constants) if stack_argument else None
            if entry is None or stack is None:
                # A thread that the report cannot follow is named, never left out.
                unread = "entry" if entry is None else "stack size"
                threads.append(Thread(name.strip('"'), stack or 0, "", relative, (),
                                      f"{relative}:{line}", f"its {unread}"))
                continue
            entry_file = relative
            if entry_argument.startswith("["):
                at = text.find(entry_argument, end)
                entry_file = f"{relative}:{text.count(chr(10), 0, at) + 1}:"
            threads.append(Thread(name.strip('"'), stack, entry, entry_file, (BODY,) + wrappers,
                                  f"{relative}:{line}"))
    return threads
