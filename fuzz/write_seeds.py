#!/usr/bin/env python3
"""Writes the committed seed corpora in fuzz/corpus/<target>/ from the unit tests' cases and the
example messages. Run it again after adding cases; the files are named after their content, so
unchanged seeds keep their names. The fuzzers' own finds go to fuzz/corpus-work/, never here."""
import hashlib
import pathlib
import random

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent


def utf16(text):
    return text.encode("utf-16-le", "surrogatepass")


def write(target, data):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)


DATES = [
    "Wed, 12 Jan 2011 10:00:00 +0900", "Wed,12 Jan 2011 10:00:00 +0900",
    " \tWed, 12 Jan 2011 10:00:00   +0900 \r\n", "12 Jan 2011 10:00:00 +0900 (JST)",
    "wed, 12 jan 2011 10:00:00 GMT", "Monday, 12 Jan 2011 10:00", "Sunny 12 Jan 2011",
    "Sat, 1 Jan 2011 9:05:07 +0900", "xx Jan 2011", "Jan 12 2011 10:00:00",
    "Wed Jan 12 10:00:00 2011", "Wed Jan 12 10:00:00 11 +0900", "12-Jan-2011 10:00",
    "Jan-12-2011 10:00 -0500", "12 Jan 49", "12 Jan 50", "12 Jan 111", "12 Jan 5",
    "12 Jan 02011", "65548 Jan 2011", "12 Jan 2011 65546:00", "12 Jan 2011 10:00:00 PM +0900",
    "12 Jan 2011 12:30 AM", "12 Jan 2011 12:00:00 +0000 (CAMT)", "12 Jan 2011 10.30.00",
    "12 Jan 2011 10:00:00 +0900 (Tokyo St. Time)", "12 f\u00e9v 2011", "12 MRZ 2011",
    "12 ao\u00fbt 2011", "2011-01-12 10:00:00", "12 Jan", "31 Feb 2011", "12 Jan 2011 24:00:00",
    "Wed Jan 12 10:00:00 JST 2011", "12 Jan -1 10:00", "12 January 2011", "0", "", "abc", " abc ",
    "2011/01/12 10:00:00", "2011/01/12", "40555.5", "30 Dec 1899 10:00:00 +0900",
    "Wed, 12 Jan 2011 10:00:00 EST", "Wed, 12 Jan 2011 10:00:00 +09:00",
    "Wed, 12 Jan 2011 10:00:00 +2400", "Wed, 12 Jan 2011 10:00:00 MEHSZ (summer)",
    "Wed, 12 Jan 2011 10:00:00 \u017fT", "12 Jan 2011 10:00 \ud800", "12\x00Jan 2011",
]

MESSAGES = [
    b"Date: Mon, 1 Jan 2001 10:00:00 +0900\r\nSubject: x\r\n\r\nbody\r\n",
    b"A: 1\n \t \nB: 2\n\nbody", b"A: 1\nB: 2", b"A: 1\nB: 2\r", b"A: 1\n.\nB: 2\n",
    b"..x: 1\n.\n", b"Subject: a\n\tb\n", b"no colon\n:\n", b"X: \x00\xff\xe6\x97\xa5\n", b"",
    b"\nDate: Mon, 1 Jan 2001 10:00:00 +0900\n", b"A CR\r\rB\r\n",
    b"Content-Type: multipart/mixed; boundary=\"b1\"\nFrom: \"Yamada, Taro\" <taro@example.jp>\n"
    b"Subject: =?utf-8?B?5pel5pys?= =?ISO-2022-JP?B?GyRCJCIbKEI=?=\nPriority: non-urgent\n"
    b"Message-Id: <abc\nMIME-Version: 1.0\nDate: Wed, 12 Jan 2011 10:00:00 EST\n\n",
]

HEADER_LISTS = [
    "Date: Mon, 1 Jan 2001 10:00:00 +0900", "Date : Mon, 1 Jan 2001",
    "Date:\t Mon, 1 Jan 2001 \t", "Date: 10:00", "Date:", "Date: Mon, 1 Jan 2001\n\t10:00:00 +0900",
    "Subject: a\n   \n b", "Subject: a\n  b   c  ", "Date: first\nDate: second",
    "X: 1\n Date: x", "no colon line", "\u017fubject: long s\nSUBJECT: x",
    "A=1\nB = 2\n\tmore\n::x", "",
]

VALUES = [
    "=?US-ASCII?Q?a_b?=", "=?X-NONE?Q?a?=", "=?utf-8?X?a?=", "=?utf-8?Q?abc", "=?utf-8?Q?a b?=",
    "=?utf-8?q?=E6=97=A5?=", "=?utf-8?Q?=zz?=", "=?utf-8?Q?a=4?=", "=?utf-8?Q?=FF?=",
    "=?utf-8?B?YQ==?=", "=?utf-8?B?YWJjZA?=", "=?utf-8?B?YQ==YWJj?=",
    "=?utf-8?B?5pel5pys?= =?utf-8?B?6Kqe?=", "=?utf-8?Q?a?=\t \t=?utf-8?Q?b?=",
    "=?utf-8?Q?a?==?utf-8?Q?b?=", "x =?utf-8?Q?a?= y =?utf-8?Q?b?= z",
    "=?X-NONE?Q?a?= =?utf-8?Q?b?=", "(=?utf-8?Q?a?=)", "=?iso-8859-1?8?caf\u00e9?=",
    "=?ISO-2022-JP?B?GyRCJCIbKEI=?=", "Re: =?Shift_JIS?B?k/qWew==?= report",
    "=?UTF-7?Q?+ZeVnLIqe-?=", "=?koi8-r?b?8NLJ18XU?=", "plain text",
]

PARAMETERS = [
    'text/html; charset="iso-2022-jp"', "text/plain; format=flowed; charset=UTF-8",
    'multipart/mixed; boundary="b1"', "  TEXT/PLAIN  ", 'a; x="q\\"uote\\\\"; y=1',
    'a; x="line\\\rbreak"', 'a; x="unterminated; y=1', "a; =v; n=; ;; charset = x y",
    'text/plain; name="a b.txt"; CHARSET=utf-8; charset=second', "; charset=x",
]

ADDRESSES = [
    "plain@example.com", '"Yamada, Taro" <taro@example.jp>, hanako@example.jp',
    "Team: a@x.example, Bob <b@y.example>;", "a@x.example (Alice, at work), b@y.example", "<>",
    "a@x.example,, <>, ", "a@x.example;;b@y.example", '"Quote \\" inside, too" <q@x.example>',
    "Undisclosed recipients:;", "  \t ", '"Only Name"', "Only Name <>",
    "a\\,b@x (c (nested) d) \"e", "Hanako   <hanako@example.jp>, x@y",
]



def literal(data):
    """A header_blocks instruction that appends data as it is (cut in pieces of 32 bytes)."""
    out = b""
    for i in range(0, len(data), 32):
        piece = data[i:i + 32]
        out += bytes([0xC0 | (len(piece) - 1)]) + piece
    return out


def repeat(times):
    """A header_blocks instruction that appends the last thing appended times more times."""
    if times % 64 == 0 and times <= 256 * 64:
        return bytes([0xF0, times // 64 - 1])
    assert 1 <= times <= 4096
    return bytes([0xE0 | ((times - 1) >> 8), (times - 1) & 0xFF])


DATE_LINE = b"Date: Wed, 12 Jan 2011 10:00:00 +0900\r\n"
HEADER_BLOCKS = [
    # A name 256 characters longer than "Date", then the Date.
    bytes([0]) + literal(b"Date") + literal(b"x") + repeat(256) + literal(b": long\r\n" + DATE_LINE),
    bytes([1]) + literal(DATE_LINE) + literal(b"Date") + literal(b"\0") + repeat(256) + literal(b": x\r\n"),
    # A line of 16385 bytes with its CR, one past the limit, and one of 16384.
    bytes([0]) + literal(DATE_LINE + b"X: ") + literal(b"y") + repeat(16320) + repeat(60) + literal(b"\r\n"),
    bytes([0]) + literal(DATE_LINE + b"X: ") + literal(b"y") + repeat(16320) + repeat(59) + literal(b"\r\n"),
    # Pieces by number: names, separators and words in turn.
    bytes([2]) + bytes(range(0, 120)),
    bytes([3]) + bytes([0, 24, 46, 47, 48, 49, 50, 51, 28, 3, 24, 65, 64, 72, 63, 78, 62, 28]),
    # As many lines of two bytes as the block holds: every look-up walks all of them.
    bytes([0]) + literal(b"\xff\xff\r\n") + repeat(16384) + repeat(16384) + repeat(16384) + literal(DATE_LINE),
]

# hostile_blocks: (name, piece, count, fold) per header, numbered as in hostile_blocks_fuzz.cc.
HOSTILE_BLOCKS = [
    [0, 0, 200, 2],      # Subject: 51,456 decodable words, lines of 16000
    [1, 1, 100, 1],      # From: encoded display names in an address list
    [0, 2, 255, 2],      # Subject: "=????=" in long tokens
    [0, 3, 255, 1],      # Subject: words no coder takes
    [2, 9, 255, 2],      # To: 65,536 semicolons
    [6, 10, 255, 2],     # Newsgroups: 65,536 commas
    [2, 11, 255, 0],     # To: short items on short lines
    [7, 20, 100, 2],     # Content-Type: 25,856 parameters
    [8, 25, 255, 2],     # Date: a Date of 65,536 letters
    [13, 23, 255, 3],    # X-Long: blanks, one piece per line
]

def main():
    for i, text in enumerate(DATES):
        write("mail_date", bytes([i % 4]) + utf16(text))
    for choice, text in [(0x08, "1/12/2011 10:00 PM"), (0x0C, "1/12/11 12:30:59 am"),
                         (0x10, "12.01.2011 10:00"), (0x14, "12.1.11"),
                         (0x18, "2011. 1. 12. 오후 10:00"), (0x1C, "11. 01. 12."),
                         (0x10, "40555,5"), (0x08, "-693593.5")]:
        write("mail_date", bytes([choice]) + (text.encode("latin-1", "replace") if choice & 4
                                               else utf16(text)))
    # Texts that are no date, quoted whole at 1,000 characters and cut past them (also where the
    # cut falls inside a surrogate pair).
    for text in ["x" * 1000, "x" * 1001, "1/12/191 1" + " " * 991, "x" * 999 + "\U0001F600x"]:
        write("mail_date", bytes([0]) + utf16(text))
    for i, data in enumerate(MESSAGES):
        write("load_message", bytes([i % 4]) + data)
    write("load_message", bytes([4]) + b"x\nB: 2\n")  # the padded first line, just short enough
    write("load_message", bytes([4]) + b"xxxxxxxx\nB: 2\n")  # one byte too long
    write("load_message", bytes([8]) + b"Date: Wed, 12 Jan 2011 10:00:00 +0900\r\nSubject: over the chunk\r\n\r\n")
    write("load_message", bytes([12]) + b"x\r\nDate: Wed, 12 Jan 2011 10:00:00 +0900\r\n")
    for path in sorted(ROOT.glob("examples/**/*.[eE][mM][lL]")):
        write("load_message", bytes([0]) + path.read_bytes())
    # A name 256 characters longer than "Date" (padded with letters or NULs), next to the Date.
    for pad in (b"x", b"\0"):
        long_name = b"Date" + pad * 256
        write("load_message", bytes([0]) + long_name + b": long\r\nDate: Wed, 12 Jan 2011 10:00:00 +0900\r\n\r\n")
        write("header_list", bytes([16 | 1, 0]) + long_name + b": long\nDate: short")
    for i, text in enumerate(HEADER_LISTS):
        write("header_list", bytes([(i * 3) % 32, i % 16]) + utf16(text))
        write("header_list", bytes([16 | (i % 16), 0]) + text.encode("latin-1", "replace"))
    rng = random.Random(2011)
    for text in VALUES:
        write("encoded_words", bytes([0]) + utf16(text))
    for _ in range(6):
        write("encoded_words", bytes([1]) + bytes(rng.randrange(256) for _ in range(40)))
    for i, text in enumerate(PARAMETERS):
        write("take_parameter", bytes([i % 6]) + utf16(text))
    write("take_parameter", bytes([0x80 | 7]) + utf16("charset; CHARSET=1; charset=2"))
    for program in HEADER_BLOCKS:
        write("header_blocks", program)
    for shape in HOSTILE_BLOCKS:
        write("hostile_blocks", bytes([0]) + bytes(shape))
    for text in ADDRESSES:
        write("email_addresses", bytes([0]) + utf16(text))
    for _ in range(6):
        write("email_addresses", bytes([1]) + bytes(rng.randrange(256) for _ in range(60)))


if __name__ == "__main__":
    main()
