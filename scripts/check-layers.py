#!/usr/bin/env python3
"""Fails when a file under src/ includes a folder that sits below it in the layers.

Core folders, each using only those before it: base, store, decode, link, kora,
the subsystems (mainframe, depth, probe, gamma, print), then sim, which may use
all of the core. Windows (FOLDER/ui) may use any core folder but sim, and the
windows of their own folder or of one before it; the main frame's windows
(mainframe/ui) sit on top of all windows, since the frame opens the windows of
every subsystem by command, and no other window uses them. The program
(src/app) may use everything but sim.
"""
import pathlib
import re
import sys

CORE = ["base", "store", "decode", "link", "kora", "mainframe", "depth", "probe", "gamma", "print", "sim"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z_]+)/(ui/)?[^"]+"')


def allowed(folder, ui, target, target_ui):
    """Why the include is refused, or None when it is allowed."""
    if target not in CORE:
        return f'"{target}" is no folder of the core'
    if folder == "app":
        return "the program does not ship the simulator" if target == "sim" else None
    rank, target_rank = CORE.index(folder), CORE.index(target)
    if not ui:
        if target_ui:
            return "logic never includes a window"
        if target_rank > rank:
            return f"{folder} uses only {', '.join(CORE[:rank + 1])}"
        return None
    if target == "sim":
        return "windows do not use the simulator"
    if target_ui and folder == "mainframe":
        return None
    if target_ui and target == "mainframe" and folder != "mainframe":
        return "the main frame's windows sit on top: no other window uses them"
    if target_ui and target_rank > rank:
        return f"windows of {folder} use only the windows of {', '.join(CORE[:rank + 1])}"
    return None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve() / "src"
    bad = 0
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        parts = path.relative_to(root).parts
        folder, ui = parts[0], len(parts) > 2 and parts[1] == "ui"
        if folder != "app" and folder not in CORE:
            print(f"src/{'/'.join(parts)}: src/{folder} is no folder of the layers", file=sys.stderr)
            bad += 1
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            why = allowed(folder, ui, m.group(1), bool(m.group(2)))
            if why:
                print(f"src/{'/'.join(parts)}:{number}: upward include of {line.split('include', 1)[1].strip()}: {why}",
                      file=sys.stderr)
                bad += 1
    if bad:
        print(f"check-layers: {bad} include(s) break the layering (base, store, decode, link, kora, subsystems, sim)",
              file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
