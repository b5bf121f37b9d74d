#!/usr/bin/env python3
"""The Python peer of the whole-run benchmarks: what a user would write to do Quillmark's job
with the standard library. Walks the folders, and for every *.eml (any case) parses the header
block with the email package, reads the Date header with email.utils and sets it as the file's
modification time with os.utime, leaving the access time as it was. Failures are printed to
standard error and the walk goes on; the exit status is 1 when any file failed.

    python_peer.py FOLDER...
"""
import email.parser
import email.policy
import email.utils
import os
import sys


def stamp(path, parser):
    with open(path, "rb") as f:
        headers = parser.parse(f, headersonly=True)
    date = headers["Date"]
    if date is None:
        raise ValueError("no Date header")
    when = email.utils.parsedate_to_datetime(str(date))
    st = os.stat(path)
    os.utime(path, ns=(st.st_atime_ns, int(when.timestamp()) * 1_000_000_000))


def main(folders):
    parser = email.parser.BytesParser(policy=email.policy.compat32)
    failed = 0
    for folder in folders:
        for root, _, names in os.walk(folder):
            for name in names:
                if not name.lower().endswith(".eml"):
                    continue
                path = os.path.join(root, name)
                try:
                    stamp(path, parser)
                except Exception as e:  # one file's failure never ends the walk
                    failed += 1
                    print(f"{path!r}: {e}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print("usage: python_peer.py FOLDER...", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1:]))
