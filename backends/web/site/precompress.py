#!/usr/bin/env python3
"""Brotli for the site's largest files, made once per content hash.

usage: precompress.py CACHE_DIR SITE_DIR NAME...

Each SITE_DIR/NAME gets SITE_DIR/NAME.br beside it, which studio-serve sends to browsers that
take brotli (a quarter smaller than its gzip for the app's code). Quality 11 takes seconds for
the wasm, so the result is kept in CACHE_DIR under the content-hashed name and only copied when
the site is assembled again.
"""
import os
import shutil
import sys

import brotli


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    cache, site, names = argv[0], argv[1], argv[2:]
    os.makedirs(cache, exist_ok=True)
    for name in names:
        source = os.path.join(site, name)
        kept = os.path.join(cache, os.path.basename(name) + ".br")
        if not os.path.exists(kept):
            with open(source, "rb") as f:
                data = brotli.compress(f.read(), quality=11, lgwin=24)
            with open(kept + ".part", "wb") as f:
                f.write(data)
            os.replace(kept + ".part", kept)
        # Copied after the file itself, so it is never older than what it compresses.
        shutil.copyfile(kept, source + ".br")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
