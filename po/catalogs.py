#!/usr/bin/env python3
"""The message catalogs' upkeep and checks.

  catalogs.py update     writes po/quillmark.pot from the code's marked texts (N_, NN_) and
                         merges it into every po/LANG.po: a new text comes in translated to
                         itself in the catalog of the language it is written in (po/ja.po for
                         a Japanese text, po/en.po for an English one) and untranslated in
                         every other catalog
  catalogs.py template   fails when the code marks a text the template lacks, or the
                         template holds one the code no longer marks
  catalogs.py complete   fails when a catalog leaves a text of the template untranslated
                         (or fuzzy), or holds one the template does not, or when po/ja.po
                         gives an English text back as it stands
  catalogs.py literals   fails when a marked text is not one plain string literal, which
                         xgettext could not read whole
  catalogs.py unmarked   fails when the code holds a Japanese text that is not marked, which
                         would be shown untranslated
  catalogs.py check      all four checks

Run from the project's top folder; the tools are found on PATH unless given.
"""
import argparse
import pathlib
import re
import subprocess
import sys
import tempfile

PO = pathlib.Path("po")
TEMPLATE = PO / "quillmark.pot"
# The folders whose code shows texts to people; their tests are left out (they mark texts of
# their own to test the mechanism).
CODE_FOLDERS = ["common", "platform", "maildate", "message", "batch", "cli", "app"]


def code_files():
    files = []
    for folder in CODE_FOLDERS:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix not in (".cc", ".h") or "test" in path.name:
                continue
            files.append(path)
    return files


def extract(xgettext, output):
    subprocess.run(
        [xgettext, "--from-code=UTF-8", "--language=C++", "--keyword", "--keyword=N_",
         "--keyword=NN_:1,2", "--add-comments=TRANSLATORS:", "--add-location=file",
         "--sort-by-file", "--force-po", "--package-name=Quillmark",
         "--msgid-bugs-address=the Quillmark issue tracker",
         "--output=" + str(output)] + [str(f) for f in code_files()],
        check=True)


def msgcmp(tool, definitions, reference, untranslated_too):
    command = [tool] + (["--use-untranslated"] if untranslated_too else []) + [
        str(definitions), str(reference)]
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode == 0, result.stderr


def check_template(args):
    with tempfile.TemporaryDirectory() as folder:
        fresh = pathlib.Path(folder) / "fresh.pot"
        extract(args.xgettext, fresh)
        ok = True
        for definitions, reference, what in (
                (TEMPLATE, fresh, "texts the code marks but po/quillmark.pot lacks"),
                (fresh, TEMPLATE, "texts po/quillmark.pot holds but the code no longer marks")):
            same, report = msgcmp(args.msgcmp, definitions, reference, True)
            if not same:
                ok = False
                print(f"{what} (run 'make po' and translate them):\n{report}")
        return ok


def check_complete(args):
    ok = True
    catalogs = sorted(PO.glob("*.po"))
    if not catalogs:
        print("no catalog in po/")
        return False
    for catalog in catalogs:
        complete, report = msgcmp(args.msgcmp, catalog, TEMPLATE, False)
        if not complete:
            ok = False
            print(f"{catalog} leaves texts of the template untranslated or fuzzy:\n{report}")
        stale, report = msgcmp(args.msgcmp, TEMPLATE, catalog, True)
        if not stale:
            ok = False
            print(f"{catalog} holds texts the template does not (run 'make po'):\n{report}")
        statistics = subprocess.run(
            [args.msgfmt, "--check", "--statistics", "--output-file=/dev/null", str(catalog)],
            capture_output=True, text=True)
        if statistics.returncode != 0:
            ok = False
            print(f"{catalog} does not compile:\n{statistics.stderr}")
        print(f"{catalog}: {statistics.stderr.strip()}")
    japanese = PO / "ja.po"
    if japanese.exists():
        for block in japanese.read_text(encoding="utf-8").split("\n\n"):
            strings = {keyword: lines for keyword, lines in fields(block) if keyword}
            msgid = quoted_text(strings.get("msgid", []))
            if not msgid or JAPANESE.search(msgid) or block.lstrip().startswith("#~"):
                continue
            for keyword, lines in strings.items():
                if keyword.startswith("msgstr") and not JAPANESE.search(quoted_text(lines)):
                    ok = False
                    print(f"{japanese} gives an English text back untranslated: \"{msgid}\"")
                    break
    return ok


# A marked text: N_( or NN_( and what follows up to the closing parenthesis of a literal list.
MARK = re.compile(r"\b(NN_|N_)\(")
LITERAL = re.compile(r'\s*u"(?:[^"\\\n]|\\.)*"')


def check_literals(_args):
    ok = True
    for path in code_files():
        if path == pathlib.Path("common/user_text.h"):  # where the marks are defined
            continue
        text = path.read_text(encoding="utf-8")
        for mark in MARK.finditer(text):
            line = text.count("\n", 0, mark.start()) + 1
            at = mark.end()
            wanted = 2 if mark.group(1) == "NN_" else 1
            fault = None
            for number in range(wanted):
                literal = LITERAL.match(text, at)
                if not literal:
                    fault = "takes something else than a u\"...\" literal"
                    break
                at = literal.end()
                if LITERAL.match(text, at):
                    fault = "takes literals joined together (xgettext reads only the first)"
                    break
                separator = re.compile(r"\s*,").match(text, at) if number + 1 < wanted else None
                if number + 1 < wanted:
                    if not separator:
                        fault = "takes something else than two literals"
                        break
                    at = separator.end()
            if not fault and not re.compile(r"\s*\)").match(text, at):
                fault = "takes more than its literal"
            if fault:
                ok = False
                print(f"{path}:{line}: {mark.group(1)} {fault}")
    return ok


# A string literal of the code, and a text in it that is Japanese (kana, kanji, the full-width
# forms and the Japanese punctuation).
ANY_LITERAL = re.compile(r'(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*"')
JAPANESE = re.compile("[\u3000-\u30ff\u4e00-\u9fff\uff00-\uffef]")


def marked_spans(text):
    """Where the literals that N_ and NN_ take stand in text."""
    spans = []
    for mark in MARK.finditer(text):
        at = mark.end()
        for _ in range(2 if mark.group(1) == "NN_" else 1):
            literal = LITERAL.match(text, at)
            if not literal:
                break
            spans.append((literal.start(), literal.end()))
            separator = re.compile(r"\s*,").match(text, literal.end())
            at = separator.end() if separator else literal.end()
    return spans


def check_unmarked(_args):
    ok = True
    for path in code_files():
        text = path.read_text(encoding="utf-8")
        # Comments may speak Japanese; a literal inside one is no text of the program.
        code = re.sub(r"//[^\n]*", lambda m: " " * len(m.group(0)), text)
        spans = marked_spans(code)
        for literal in ANY_LITERAL.finditer(code):
            if not JAPANESE.search(literal.group(0)):
                continue
            if any(start <= literal.start() and literal.end() <= end for start, end in spans):
                continue
            ok = False
            line = text.count("\n", 0, literal.start()) + 1
            print(f"{path}:{line}: a Japanese text that is not marked with N_: {literal.group(0)}")
    return ok


# The texts are written in two languages: the window's, the run's and the report's in Japanese
# (the error log's language), the console program's own in English. A text is taken for
# Japanese when it holds a Japanese character.
SOURCE_LANGUAGES = {"ja": True, "en": False}


def fields(block):
    """The keyword lines of one catalog entry, each with its quoted strings, in order:
    [(keyword, [line, ...]), ...]; comment lines are kept as (None, [line])."""
    result = []
    for line in block.split("\n"):
        if line.startswith('"') and result and result[-1][0]:
            result[-1][1].append(line)
        elif line.startswith("msg"):
            keyword, _, rest = line.partition(" ")
            result.append((keyword, [rest]))
        else:
            result.append((None, [line]))
    return result


def quoted_text(lines):
    return "".join(line.strip()[1:-1] for line in lines)


def translated_to_itself(block, japanese):
    """The entry with every empty msgstr filled from its msgid (msgstr[0]) and msgid_plural (the
    other forms) when the text is written in the catalog's language; otherwise unchanged."""
    entry = fields(block)
    strings = {keyword: lines for keyword, lines in entry if keyword}
    msgid = strings.get("msgid")
    if msgid is None or not quoted_text(msgid) or "#, fuzzy" in block:
        return block
    if bool(JAPANESE.search(quoted_text(msgid))) != japanese:
        return block
    if any(quoted_text(lines) for keyword, lines in entry if keyword and keyword.startswith("msgstr")):
        return block
    out = []
    for keyword, lines in entry:
        if keyword is None:
            out.extend(lines)
            continue
        if keyword.startswith("msgstr"):
            lines = strings["msgid_plural"] if keyword not in ("msgstr", "msgstr[0]") else msgid
        out.append(keyword + " " + lines[0])
        out.extend(lines[1:])
    return "\n".join(out)


def fill_own_language(catalog):
    japanese = SOURCE_LANGUAGES.get(catalog.stem)
    if japanese is None:
        return
    blocks = catalog.read_text(encoding="utf-8").split("\n\n")
    catalog.write_text("\n\n".join(translated_to_itself(b, japanese) for b in blocks),
                       encoding="utf-8")


def update(args):
    extract(args.xgettext, TEMPLATE)
    for catalog in sorted(PO.glob("*.po")):
        # No fuzzy guesses: between Japanese source texts they are wrong more often than not.
        subprocess.run([args.msgmerge, "--quiet", "--update", "--backup=none",
                        "--no-fuzzy-matching", "--add-location=file", "--sort-by-file",
                        str(catalog), str(TEMPLATE)],
                       check=True)
        fill_own_language(catalog)
    print(f"wrote {TEMPLATE}; merged into " +
          ", ".join(str(c) for c in sorted(PO.glob("*.po"))))
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action",
                        choices=["update", "template", "complete", "literals", "unmarked", "check"])
    parser.add_argument("--xgettext", default="xgettext")
    parser.add_argument("--msgcmp", default="msgcmp")
    parser.add_argument("--msgfmt", default="msgfmt")
    parser.add_argument("--msgmerge", default="msgmerge")
    args = parser.parse_args()
    actions = {
        "update": [update],
        "template": [check_template],
        "complete": [check_complete],
        "literals": [check_literals],
        "unmarked": [check_unmarked],
        "check": [check_literals, check_unmarked, check_template, check_complete],
    }[args.action]
    results = [action(args) for action in actions]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
