#!/usr/bin/env python3
"""The app's wasm in two parts: what the first screen runs, and the rest, fetched after it.

usage: split_wasm.py split ORIG LIST FIRST REST
       split_wasm.py instrument ORIG OUT
       split_wasm.py list ORIG LIST PROFILE...

ORIG is the linked app with its function names (the link's .wasm.orig, linked with
--profiling-funcs); the names are only read here and are in neither output. LIST names the
functions the first screen runs, one per line as the first 12 hex digits of the SHA-1 of the
function's name, so the list stays small and does not move with code that is not in it.

split       FIRST: the listed functions and the browser's event callbacks, every other function
            replaced by a placeholder, and all
            the data; REST: the other functions, which fill in the placeholders' table slots when
            the page instantiates it (binaryen's wasm-split does the cut). A function missing
            from the list (new code) is simply in REST: it works, and costs a wait the first
            time it runs before REST is in.
instrument  OUT: the whole app, counting the functions it runs, for `list` (see
            e2e/first-screen-profile.mjs, which runs it in the browser to its first frame).
list        LIST from the PROFILEs that OUT of `instrument` wrote (the functions any of them ran).
"""
import hashlib
import os
import re
import subprocess
import sys
import tempfile

WASM_SPLIT = os.environ.get("WASM_SPLIT", "wasm-split")
# The browser's event callbacks (resize, touch, keys...) run whenever the browser sends an event,
# also before the first frame, whatever the profile saw: always in the first part. They only
# queue the event and wake the app.
EVENT_CALLBACK = re.compile(rb"\(int, Emscripten\w+ const\*, void\*\)")
# What Emscripten's output uses beyond the first version of WebAssembly.
FEATURES = ["--enable-mutable-globals"]


def leb(data, i):
    value, shift = 0, 0
    while True:
        byte = data[i]
        i += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, i


def sections(data):
    if data[:4] != b"\0asm":
        raise SystemExit("not a wasm module")
    i = 8
    while i < len(data):
        start, kind = i, data[i]
        size, i = leb(data, i + 1)
        yield kind, start, i, i + size
        i += size


def custom_name(data, body):
    length, i = leb(data, body)
    return data[i:i + length]


def function_names(data):
    """Name of each defined function, by its index among the defined functions."""
    imported, names = 0, {}
    for kind, _, body, end in sections(data):
        if kind == 2:  # imports: function imports come before the defined functions
            count, i = leb(data, body)
            for _ in range(count):
                for _ in range(2):
                    length, i = leb(data, i)
                    i += length
                what = data[i]
                i += 1
                if what == 0:
                    _, i = leb(data, i)
                    imported += 1
                elif what == 1:
                    i += 1
                    flags, i = leb(data, i)
                    _, i = leb(data, i)
                    if flags & 1:
                        _, i = leb(data, i)
                elif what == 2:
                    flags, i = leb(data, i)
                    _, i = leb(data, i)
                    if flags & 1:
                        _, i = leb(data, i)
                else:
                    i += 2
        elif kind == 0 and custom_name(data, body) == b"name":
            length, i = leb(data, body)
            i += length
            while i < end:
                sub, size = data[i], 0
                size, i = leb(data, i + 1)
                if sub == 1:
                    count, j = leb(data, i)
                    for _ in range(count):
                        index, j = leb(data, j)
                        length, j = leb(data, j)
                        names[index] = data[j:j + length]
                        j += length
                i += size
    if not names:
        raise SystemExit("the module has no function names: link it with --profiling-funcs")
    return {index - imported: name for index, name in names.items() if index >= imported}


def without_names(data):
    out = bytearray(data[:8])
    for kind, start, body, end in sections(data):
        if kind == 0 and custom_name(data, body) == b"name":
            continue
        out += data[start:end]
    return bytes(out)


def key(name):
    return hashlib.sha1(name).hexdigest()[:12]


def stripped_copy(orig, folder):
    with open(orig, "rb") as f:
        data = f.read()
    path = os.path.join(folder, "app.wasm")
    with open(path, "wb") as f:
        f.write(without_names(data))
    # Without its names binaryen calls each defined function by its index.
    return data, path


def run(args):
    subprocess.run([WASM_SPLIT, *FEATURES, *args], check=True, stdout=subprocess.PIPE)


def split(orig, listed, first, rest):
    with open(listed) as f:
        keys = {line.strip() for line in f if re.fullmatch(r"[0-9a-f]{12}\s*", line)}
    with tempfile.TemporaryDirectory() as folder:
        data, whole = stripped_copy(orig, folder)
        names = function_names(data)
        keep = sorted(index for index, name in names.items() if key(name) in keys or EVENT_CALLBACK.search(name))
        if not keep:
            raise SystemExit(f"none of the functions in {listed} is in the app")
        keep_file = os.path.join(folder, "keep.txt")
        with open(keep_file, "w") as f:
            f.write("\n".join(str(i) for i in keep) + "\n")
        run([whole, "--export-prefix=%", "--keep-funcs=@" + keep_file, "-o1", first + ".part", "-o2", rest + ".part"])
    os.replace(first + ".part", first)
    os.replace(rest + ".part", rest)
    gone = len(keys - {key(names[i]) for i in keep})
    print(f"split_wasm: {len(keep)} of {len(names)} functions in the first part, {os.path.getsize(first)} + "
          f"{os.path.getsize(rest)} bytes; {gone} listed function(s) no longer in the app")


def instrument(orig, out):
    with tempfile.TemporaryDirectory() as folder:
        _, whole = stripped_copy(orig, folder)
        run(["--instrument", whole, "-o", out])


def write_list(orig, listed, *profiles):
    indices = set()
    with tempfile.TemporaryDirectory() as folder:
        data, whole = stripped_copy(orig, folder)
        names = function_names(data)
        for profile in profiles:
            result = subprocess.run([WASM_SPLIT, *FEATURES, whole, "--profile=" + profile, "-v",
                                     "-o1", os.path.join(folder, "a.wasm"), "-o2", os.path.join(folder, "b.wasm")],
                                    check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            kept = re.search(r"^Keeping functions: (.*)$", result.stdout, re.M)
            if kept:
                indices.update(int(n) for n in kept.group(1).split(", "))
    keys = sorted({key(names[i]) for i in indices if i in names})
    with open(listed, "w") as f:
        f.write("# The functions the first screen runs, which the page waits for; the rest of the app\n"
                "# comes after the first frame. One per line: the first 12 hex digits of the SHA-1 of\n"
                "# the function's name. Written by e2e/first-screen-profile.mjs (see\n"
                "# backends/web/site/split_wasm.py); write it again when the first screen runs new code.\n")
        f.write("\n".join(keys) + "\n")
    print(f"split_wasm: {len(keys)} of {len(names)} functions run on the first screen")


def main(argv):
    commands = {"split": (split, 4), "instrument": (instrument, 2), "list": (write_list, 3)}
    if not argv or argv[0] not in commands or len(argv) - 1 < commands[argv[0]][1] or \
            (argv[0] != "list" and len(argv) - 1 != commands[argv[0]][1]):
        print(__doc__, file=sys.stderr)
        return 2
    commands[argv[0]][0](*argv[1:])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
