#!/usr/bin/env python3
"""Reads a compound file with olefile, an independent reader, and compares every stream and
storage in it with a folder that mirrors what the file should hold: a folder per storage, a file
per stream, named as the entries are. Prints one line per difference and exits 1 when there is
any; 0 when the two hold the same.

  olefile_compare.py FILE MIRROR
"""
import os
import sys

import olefile


def mirrored(folder):
    streams, storages = {}, set()
    for top, folders, files in os.walk(folder):
        rel = os.path.relpath(top, folder)
        prefix = () if rel == "." else tuple(rel.split(os.sep))
        for name in folders:
            storages.add(prefix + (name,))
        for name in files:
            with open(os.path.join(top, name), "rb") as f:
                streams[prefix + (name,)] = f.read()
    return streams, storages


def main():
    path, mirror = sys.argv[1], sys.argv[2]
    expected_streams, expected_storages = mirrored(mirror)
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    found_streams = {tuple(p): None for p in ole.listdir(streams=True, storages=False)}
    found_storages = {tuple(p) for p in ole.listdir(streams=False, storages=True)}
    problems = []
    for p in sorted(set(expected_streams) | set(found_streams)):
        if p not in found_streams:
            problems.append("missing stream " + "/".join(p))
        elif p not in expected_streams:
            problems.append("unexpected stream " + "/".join(p))
        else:
            data = ole.openstream(list(p)).read()
            if data != expected_streams[p]:
                problems.append("stream %s differs: %d bytes, expected %d" %
                                ("/".join(p), len(data), len(expected_streams[p])))
    for p in sorted(expected_storages ^ found_storages):
        problems.append("storage %s: %s" % ("/".join(p),
                        "missing" if p in expected_storages else "unexpected"))
    if ole.parsing_issues:
        problems += ["parsing issue: %s" % (issue,) for issue in ole.parsing_issues]
    for line in problems:
        print(line)
    print("%d streams compared" % len(expected_streams))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
