#!/usr/bin/env python3
"""The libraries link in one direction: every symbol a shared library of the build leaves open
is defined by a library it links (directly or through those), never by one above it that the
process merely happens to load; no source declares a weak symbol to reach one, and no product
source looks a function up by name (dlsym): programs are called through their export tables.

  check_links.py BUILD_DIR SOURCE_DIR
"""
import glob
import os
import re
import subprocess
import sys


def tool(*args):
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


def symbols(path, which):
    out = tool('nm', '-D', which, path)
    return {line.split()[-1].split('@')[0] for line in out.splitlines() if line.strip()}


def upward_references(build):
    libs = {os.path.basename(p): p for p in glob.glob(build + '/**/*.so', recursive=True)}
    needed = {n: re.findall(r'\(NEEDED\).*\[(.*)\]', tool('readelf', '-d', p))
              for n, p in libs.items()}
    defined = {n: symbols(p, '--defined-only') for n, p in libs.items()}
    faults = []
    for name, path in sorted(libs.items()):
        seen, todo = set(), [name]
        while todo:
            for dep in needed.get(todo.pop(), []):
                if dep in libs and dep not in seen:
                    seen.add(dep)
                    todo.append(dep)
        have = set(defined[name]).union(*(defined[d] for d in seen))
        for sym in sorted(symbols(path, '--undefined-only') - have):
            owners = sorted(o for o in libs if o != name and sym in defined[o])
            if owners:
                faults.append(f'{name} calls up into {", ".join(owners)}: {sym}')
    return faults


WEAK = re.compile(r'#\s*pragma\s+weak\b|__attribute__\s*\(\(\s*weak\b|\[\[\s*gnu::weak\b')
BY_NAME = re.compile(r'\bdl(v)?sym\s*\(')


def weak_symbols(source):
    files = tool('git', '-C', source, 'ls-files', '*.cpp', '*.h', '*.c').split()
    faults = []
    for f in files:
        product = '/tests/' not in '/' + f and not f.startswith(('testsupport/', 'bench/'))
        with open(os.path.join(source, f), encoding='latin-1') as text:
            for number, line in enumerate(text, 1):
                if WEAK.search(line):
                    faults.append(f'{f}:{number}: a weak symbol: {line.strip()}')
                if product and BY_NAME.search(line.split('//')[0]):
                    faults.append(f'{f}:{number}: a function looked up by name: {line.strip()}')
    return faults


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1])
        return 2
    faults = upward_references(sys.argv[1]) + weak_symbols(sys.argv[2])
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} fault(s): a lower library reaches an upper one only through an '
              'interface it declares and the upper one fills when it loads')
        return 1
    print('links: every shared library resolves downward; no weak symbols, no lookups by name')
    return 0


if __name__ == '__main__':
    sys.exit(main())
