"""The layers of the GUI that a thread builds on: those whose roots the code that it calls takes.

A root is taken with `gui_get_root(gui, LAYER, display)`, or `gui_layer_get_root_widget` of
`gui_get_layer(gui, LAYER)`, which the functions that call `gui_layer_get_root_widget` hold in
their own sources (the inline `gui_get_root` among them). A scene app's windows stand on its
layout's layer, which the code that makes the app fills in its own file. A layer that is no
constant there, or a root that the report finds in no source, is one that it cannot read.
"""

import re
from dataclasses import dataclass, field
from functools import lru_cache
from pathlib import Path

from callgraph import INDIRECT, Function
from sites import ROOT, Site, call_at, code_only, in_this_tree, read_file, skip_group

ROOT_TAKER = re.compile(r"^gui_layer_get_root_widget\(")
_ROOT_CALL = re.compile(r"\b(gui_get_root|gui_layer_get_root_widget)\s*\(")
_LAYER = re.compile(r"GuiLayerId(?!Max\b)\w+")
# What a scene app builds its windows on: the layer of the layout that it was made with.
_LAYOUT_LAYER = re.compile(r"\w+(?:\.|->)layer")
SCENE_APP_MAKER = re.compile(r"^gui::SceneApp::(SceneApp[<(]|prepare\()")
SCENE_APP = re.compile(r"^gui::SceneApp::")
LAYOUT_HEADER = ROOT / "applications/services/gui/scene_app.h"


@dataclass
class Built:
    layers: dict[str, str] = field(default_factory=dict)  # each layer, and where a root is taken
    unread: list[str] = field(default_factory=list)  # roots whose layer the report cannot read


def _file(path: str, unit: str) -> Path | None:
    if not path or path == "image":
        return None
    file = Path(path)
    if not file.is_absolute():
        file = ROOT / path if (ROOT / path).is_file() else Path(unit).parent / path
    return in_this_tree(file)


@lru_cache(maxsize=None)
def _code(file: Path) -> str:
    return code_only(read_file(file) or "")


def _where(file: Path, code: str, at: int) -> str:
    name = file.relative_to(ROOT) if file.is_relative_to(ROOT) else file
    return f"{name}:{code[:at].count(chr(10)) + 1}"


@lru_cache(maxsize=None)
def roots_in(file: Path) -> tuple[tuple[str, str], ...]:
    """The layer that each root taken in `file` names, as written, with its file and line; ""
    where the call names none that can be read."""
    code, found, inside = _code(file), [], 0
    for match in _ROOT_CALL.finditer(code):
        if match.start() < inside:
            continue
        call = call_at(Site(code, 0, match.start()))
        where = _where(file, code, match.start())
        if call is None:
            found.append(("", where))
            continue
        arguments = [a.strip() for a in call.arguments]
        if re.fullmatch(r"[\w:]+\s*[*&]\s*\w*", arguments[0]):
            # A declaration: the parameters have types. What the body of gui_get_root takes is
            # the layer that its callers name.
            body = re.match(r"[^;{]*\{", code[match.end():])
            if body and match[1] == "gui_get_root":
                inside = skip_group(code, match.end() + body.end() - 1)
            continue
        if match[1] == "gui_get_root":
            found.append((arguments[1] if len(arguments) == 3 else "", where))
        else:
            layer = re.fullmatch(r"gui_get_layer\s*\([^,]+,\s*(.+?)\s*\)", arguments[0], re.DOTALL)
            found.append((layer[1] if layer else "", where))
    return tuple(found)


@lru_cache(maxsize=None)
def layout_layers(file: Path) -> tuple[tuple[str, str], ...]:
    """The layers of the scene apps' layouts that `file` fills, the layout's own where it names
    none; "" where it fills none or names a layer that is no constant."""
    code = _code(file)
    if "SceneAppLayout" not in code:
        return (("", _where(file, code, 0)),)
    named = [(m[1], _where(file, code, m.start())) for m in
             re.finditer(r"\.layer\s*=\s*([^,;}\s]+)", code)]
    if named:
        return tuple((layer if _LAYER.fullmatch(layer) else "", where) for layer, where in named)
    default = re.search(r"GuiLayerId\s+layer\s*=\s*(GuiLayerId\w+)\s*;", _code(LAYOUT_HEADER))
    return ((default[1] if default else "", _where(file, code, 0)),)


def called(analysis, thread: str) -> list[Function]:
    """What a thread's code calls, directly and through pointers where the table says."""
    starts = analysis.starts.get(thread, [])
    own = [f for folder in {folder for _, folder in starts} for f in analysis.callbacks_of(folder)]
    seen: dict[int, Function] = {}
    pending = [entry for entry, _ in starts]
    while pending:
        function = pending.pop()
        if id(function) in seen:
            continue
        seen[id(function)] = function
        for callee in dict.fromkeys(function.calls):
            if callee != INDIRECT:
                pending += analysis.graph.resolve(callee)
            else:
                pending += analysis.indirect_targets(function, own, thread)[0]
    return list(seen.values())


def _calls(analysis, function: Function, pattern: re.Pattern) -> bool:
    return any(pattern.search(t.name) for c in function.calls if c != INDIRECT
               for t in analysis.graph.resolve(c))


def built_layers(analysis, thread: str) -> Built:
    """The layers whose roots a thread's code takes."""
    built = Built()
    reached = called(analysis, thread)
    layouts: list[tuple[str, str]] | None = None
    for function in (f for f in reached if _calls(analysis, f, ROOT_TAKER)):
        files = {_file(function.unit, function.unit),
                 _file(function.source.partition(":")[0], function.unit)} - {None}
        roots = [root for file in sorted(files) for root in roots_in(file)]
        if not roots:
            built.unread.append(f"{function.name} ({function.source})")
        for layer, where in roots:
            if _LAYER.fullmatch(layer):
                built.layers.setdefault(layer, where)
                continue
            if not _LAYOUT_LAYER.fullmatch(layer):
                built.unread.append(where)
                continue
            if layouts is None:
                makers = [f for f in reached if _calls(analysis, f, SCENE_APP_MAKER)
                          and not SCENE_APP.search(f.name)]
                files = {_file(f.unit, f.unit) for f in makers} - {None}
                layouts = [found for file in sorted(files) for found in layout_layers(file)]
                if not layouts:
                    built.unread.append(f"{where}, by no layout that the thread fills")
            for layout, place in layouts:
                if layout:
                    built.layers.setdefault(layout, place)
                else:
                    built.unread.append(place)
    return built
