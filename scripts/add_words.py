#!/usr/bin/env python3
"""Adds word keys to app/assets/StringTable.json in all ten languages, keeping the file's form.

    python3 scripts/add_words.py words.json [--after KEY]

words.json maps each new key to its texts by language: {"key": {"EN": "...", "BR": "...", ...}}.
English must be given; a language left out does not get the key, and shows the English text
(the script names those languages). The keys go right after KEY (or at the end of each
language); a key that exists is replaced in place, and leaves the languages not given.
"""
import argparse
import json
import pathlib
import sys

TABLE = pathlib.Path(__file__).resolve().parent.parent / "app" / "assets" / "StringTable.json"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("words")
    parser.add_argument("--after")
    args = parser.parse_args()
    table = json.loads(TABLE.read_text(encoding="utf-8"))
    new = json.loads(pathlib.Path(args.words).read_text(encoding="utf-8"))
    for key, texts in new.items():
        if "EN" not in texts:
            sys.exit(f"{key}: no English text")
        unknown = set(texts) - set(table)
        if unknown:
            sys.exit(f"{key}: no language {', '.join(sorted(unknown))} in the table")
        missing = set(table) - set(texts)
        if missing:
            print(f"{key}: English text for {', '.join(sorted(missing))}", file=sys.stderr)
    for lang, words in table.items():
        items = list(words.items())
        out = []
        fresh = [(k, new[k][lang]) for k in new if k not in words and lang in new[k]]
        placed = args.after is None or args.after not in words
        for k, v in items:
            if k not in new:
                out.append((k, v))
            elif lang in new[k]:
                out.append((k, new[k][lang]))
            if not placed and k == args.after:
                out.extend(fresh)
                placed = True
        if args.after is None or args.after not in words:
            out.extend(fresh)
        table[lang] = dict(out)
    TABLE.write_text(json.dumps(table, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
