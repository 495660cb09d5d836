#!/usr/bin/env python3
"""Prints the firmware's layers, the links between them and the links that
point up, from the graph configuration writes (<build>/layers.txt).

    tools/layers/layers.py [build/dev]
"""
import collections
import pathlib
import sys

ORDER = ["DRIV", "BB", "PROT", "DATA|SMP", "MMS", "MMI", "TAT"]


def read(path):
    libs, up, section = {}, [], "libs"
    for line in path.read_text().splitlines():
        if line.startswith("# upward"):
            section = "up"
        elif line and not line.startswith("#"):
            if section == "libs":
                name, layer, folder = line.split(" ", 2)
                libs[name] = (layer, folder)
            else:
                a, b = line.split(" -> ")
                up.append((a, b))
    return libs, up


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/dev")
    path = build / "layers.txt"
    if not path.exists():
        sys.exit(f"{path}: not there (configure the tree first)")
    libs, up = read(path)
    count = collections.Counter(layer for layer, _ in libs.values())
    print("layers, lowest first (libraries):")
    for layer in ORDER:
        print(f"  {layer:9} {count[layer]}")
    pairs = collections.Counter((libs[a][0], libs[b][0]) for a, b in up)
    print(f"links that point up: {len(up)}")
    for (a, b), n in sorted(pairs.items(), key=lambda p: (ORDER.index(p[0][0]), ORDER.index(p[0][1]))):
        print(f"  {a:9} -> {b:9} {n:3}")
    for a, b in sorted(up, key=lambda e: (ORDER.index(libs[e[0]][0]), e)):
        print(f"    {a} ({libs[a][1]}) -> {b} ({libs[b][1]})")


if __name__ == "__main__":
    main()
