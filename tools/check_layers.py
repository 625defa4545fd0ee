#!/usr/bin/env python3
"""Checks the layering of the core libraries against their CMake targets.

Reads the add_library, target_sources and target_link_libraries calls of each
core folder's CMakeLists.txt and the `#include "folder/..."` lines of the
folder's sources (tests left out), then fails when

  * the folders include one another in a cycle (device/sim counts as a layer
    of its own, above device/);
  * a core file includes a project folder outside the core;
  * a target's file includes a file of another target that the target does
    not link directly (a header without a .cpp of its own belongs to its
    folder: linking any target of that folder, or being in it, is enough);
  * a target links a core target that none of its files include.

Prints one line per fault and exits 1 when there is any, else 0.

    check_layers.py [--root PROJECT_DIR]
"""

import argparse
import re
import sys
from pathlib import Path

CORE_FOLDERS = ["device", "device/sim", "keys", "config", "files", "profiles", "session", "foreground"]
SOURCE_SUFFIXES = {".h", ".cpp"}
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}
LIBRARY_KINDS = {"STATIC", "SHARED", "OBJECT", "INTERFACE", "MODULE"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
CMAKE_CALL = re.compile(r"\b(add_library|target_sources|target_link_libraries)\s*\(([^)]*)\)", re.IGNORECASE)
CMAKE_COMMENT = re.compile(r"#[^\n]*")


def layer_of(relative):
    """The core folder a project-relative path lies in (the deepest one), or None."""
    parts = Path(relative).parts
    best = None
    for folder in CORE_FOLDERS:
        folder_parts = Path(folder).parts
        if tuple(parts[: len(folder_parts)]) == folder_parts and len(parts) > len(folder_parts):
            if best is None or len(folder_parts) > len(Path(best).parts):
                best = folder
    return best


def is_test_source(relative):
    return "tests" in Path(relative).parts


def read_targets(root):
    """Core targets: name -> {"folder", "sources" (set of relative paths), "links" (list)}."""
    targets = {}
    for cmake_file in sorted(root.glob("*/CMakeLists.txt")):
        folder = cmake_file.parent.relative_to(root).as_posix()
        if folder not in CORE_FOLDERS:
            continue
        text = CMAKE_COMMENT.sub("", cmake_file.read_text())
        for call, arguments in CMAKE_CALL.findall(text):
            words = arguments.split()
            if not words:
                continue
            name, rest = words[0], words[1:]
            call = call.lower()
            if call == "add_library":
                sources = [w for w in rest if w not in LIBRARY_KINDS and w != "EXCLUDE_FROM_ALL"]
                target = targets.setdefault(name, {"folder": folder, "sources": set(), "links": []})
                target["sources"].update((Path(folder) / s).as_posix() for s in sources)
            elif call == "target_sources" and name in targets:
                targets[name]["sources"].update(
                    (Path(folder) / s).as_posix() for s in rest if s not in LINK_KEYWORDS)
            elif call == "target_link_libraries" and name in targets:
                targets[name]["links"].extend(w for w in rest if w not in LINK_KEYWORDS)
    for target in targets.values():
        # Where a target's sources lie decides its layer (device/sim's target is
        # declared in device/CMakeLists.txt).
        layers = {layer_of(s) for s in target["sources"]}
        if len(layers) == 1:
            target["folder"] = layers.pop()
    return targets


def owners(root, targets):
    """Each core source file -> the target that builds it, or the folder for a lone header."""
    by_file = {}
    for name, target in targets.items():
        for source in target["sources"]:
            by_file[source] = name
    owner = {}
    for folder in CORE_FOLDERS:
        directory = root / folder
        if not directory.is_dir():
            continue
        for path in sorted(directory.rglob("*")):
            relative = path.relative_to(root).as_posix()
            if path.suffix not in SOURCE_SUFFIXES or is_test_source(relative) or layer_of(relative) != folder:
                continue
            if relative in by_file:
                owner[relative] = ("target", by_file[relative])
            elif path.suffix == ".h" and path.with_suffix(".cpp").relative_to(root).as_posix() in by_file:
                owner[relative] = ("target", by_file[path.with_suffix(".cpp").relative_to(root).as_posix()])
            else:
                owner[relative] = ("folder", folder)
    return owner


def find_cycle(graph):
    """A list of nodes that form a cycle in graph (node -> set of nodes), or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for next_node in sorted(graph.get(node, ())):
            if state.get(next_node) == "open":
                return stack[stack.index(next_node):] + [next_node]
            if next_node not in state:
                found = visit(next_node)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def check(root):
    faults = []
    targets = read_targets(root)
    owner = owners(root, targets)
    project_folders = {p.name for p in root.iterdir() if p.is_dir() and not p.name.startswith(".")}
    folder_graph = {}
    used_links = {name: set() for name in targets}

    for source, (kind, name) in sorted(owner.items()):
        source_layer = layer_of(source)
        for included in INCLUDE.findall((root / source).read_text(errors="replace")):
            top = Path(included).parts[0]
            if top not in project_folders:
                continue
            included_layer = layer_of(included)
            if included_layer is None:
                faults.append(f"{source}: includes {included}, which is outside the core")
                continue
            if included_layer != source_layer:
                folder_graph.setdefault(source_layer, set()).add(included_layer)
            if not (root / included).is_file():
                faults.append(f"{source}: includes {included}, which does not exist")
                continue
            if kind != "target":
                # A lone header is checked through the targets that include it.
                continue
            included_kind, included_owner = owner.get(included, ("folder", included_layer))
            if included_kind == "target":
                if included_owner == name:
                    continue
                if included_owner in targets[name]["links"]:
                    used_links[name].add(included_owner)
                else:
                    faults.append(f"{source}: includes {included} of {included_owner}, "
                                  f"which {name} does not link")
            else:
                if included_owner == targets[name]["folder"]:
                    continue
                linked = [t for t in targets[name]["links"]
                          if t in targets and targets[t]["folder"] == included_owner]
                if linked:
                    used_links[name].update(linked)
                else:
                    faults.append(f"{source}: includes {included} of {included_owner}/, "
                                  f"but {name} links no target of that folder")

    for name, target in sorted(targets.items()):
        for link in target["links"]:
            if link in targets and link not in used_links[name]:
                faults.append(f"{name}: links {link}, but none of its files include it")

    cycle = find_cycle(folder_graph)
    if cycle:
        faults.append("the core folders include one another in a cycle: " + " -> ".join(cycle))
    target_graph = {name: {l for l in t["links"] if l in targets} for name, t in targets.items()}
    cycle = find_cycle(target_graph)
    if cycle:
        faults.append("the core targets link one another in a cycle: " + " -> ".join(cycle))
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    arguments = parser.parse_args()
    faults = check(arguments.root.resolve())
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
