#!/usr/bin/env python3
"""Fails on an include of src/ that goes against the layers in cmake/layers.txt.

    tools/check_layers.py [--root DIR] [--stamp FILE]

Reads the include lines only (quoted or angled, a path under src/ or one
relative to the including file), so it takes well under a second.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCE_EXT = ('.h', '.hpp', '.cpp', '.cc', '.inc')


def read_layers(path):
    deps = {}
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            if ':' not in line:
                sys.exit(f'{path}:{n}: expected "folder: folders it builds on"')
            folder, below = line.split(':', 1)
            deps[folder.strip()] = below.split()
    for folder, below in deps.items():
        for b in below:
            if b not in deps:
                sys.exit(f'{path}: {folder} builds on {b}, which has no line of its own')
    return deps


def closure(deps):
    """Every layer each layer may include, itself included; exits on a cycle."""
    allowed = {}

    def visit(layer, path):
        if layer in path:
            sys.exit('layers form a cycle: ' + ' -> '.join(path + [layer]))
        if layer not in allowed:
            s = {layer}
            for b in deps[layer]:
                s |= visit(b, path + [layer])
            allowed[layer] = s
        return allowed[layer]

    for layer in deps:
        visit(layer, [])
    return allowed


def layer_of(rel, layers):
    """The deepest layer folder holding the src/-relative path, or None."""
    best = None
    for layer in layers:
        if rel == layer or rel.startswith(layer + '/'):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--root', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    ap.add_argument('--stamp', help='touched when the check passes (for the build)')
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    src = os.path.join(root, 'src')
    deps = read_layers(os.path.join(root, 'cmake', 'layers.txt'))
    allowed = closure(deps)

    faults = []
    for top in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, top)) and layer_of(top, deps) is None:
            faults.append(f'src/{top}/: a folder with no line in cmake/layers.txt')
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith(SOURCE_EXT):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src).replace(os.sep, '/')
            layer = layer_of(rel, deps)
            if layer is None:
                continue  # reported above, once per folder
            with open(path, encoding='utf-8', errors='replace') as f:
                for n, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    inc = m.group(1)
                    # "x.h" and "../x/y.h" beside the file, as the compiler finds them first.
                    beside = os.path.normpath(os.path.join(dirpath, inc))
                    if os.path.isfile(beside) and beside.startswith(src + os.sep):
                        target_rel = os.path.relpath(beside, src).replace(os.sep, '/')
                    else:
                        target_rel = os.path.normpath(inc).replace(os.sep, '/')
                    target = layer_of(target_rel, deps)
                    if target is None or target in allowed[layer]:
                        continue
                    builds_on = ', '.join(sorted(allowed[layer] - {layer})) or 'nothing'
                    faults.append(f'src/{rel}:{n}: {layer} may not include "{inc}" ({target}); '
                                  f'{layer} builds on: {builds_on}')
    if faults:
        print('\n'.join(faults), file=sys.stderr)
        print(f'{len(faults)} include(s) against the layers of cmake/layers.txt', file=sys.stderr)
        return 1
    if args.stamp:
        with open(args.stamp, 'w', encoding='utf-8') as f:
            f.write('ok\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
