#!/usr/bin/env python3
"""Turns clang-tidy output into stable lines for scripts/tidy.sh and scripts/house-figures.sh.

Reads clang-tidy's output on stdin (colours allowed), keeps the warnings on files below the
repository's src/ (a header reached through a build's layers/ link counts as its src/ file), drops
the copies a header gets from each file that includes it, and names each warning's enclosing
function, found by a small brace scan of the source (comments and literals blanked).

Usage: tidy_findings.py REPO findings           one line per warning, sorted, no line numbers:
                                                 "src/a.cpp | check | Class::Function"
       tidy_findings.py REPO complexity COUNT   the COUNT largest cognitive complexities:
                                                 "N  Class::Function  (src/a.cpp)"
"""
import os
import re
import sys

WARNING = re.compile(r"^(/[^:]+):(\d+):(\d+): warning: (.*) \[([\w.,-]+)\]$")
ANSI = re.compile(r"\x1b\[[0-9;]*m")
COMPLEXITY = re.compile(r"has cognitive complexity of (\d+)")
CONTROL = {"if", "for", "while", "switch", "catch", "do", "else", "try", "return", "sizeof",
           "alignof", "decltype", "noexcept", "static_assert", "requires", "co_return", "throw"}
SCOPE = re.compile(r"\b(namespace|class|struct|union|enum)\b(?:\s+class)?\s*([A-Za-z_]\w*)?\s*(.*)$")
CALLABLE = re.compile(r"(~?[A-Za-z_][\w]*(?:\s*::\s*~?[A-Za-z_]\w*)*|operator\s*[^\s(]+)\s*\(")


def blank_code(text, literals=True):
    """The text with comments, and string and character literals unless literals is False,
    replaced by spaces (newlines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif c == 'R' and i + 1 < n and text[i + 1] == '"' and not (i and (text[i - 1].isalnum() or text[i - 1] == '_')):
            delim_end = text.find("(", i + 2)
            delim = text[i + 2:delim_end]
            j = text.find(")" + delim + '"', delim_end)
            j = n if j < 0 else j + len(delim) + 2
        elif c in "\"'" and not (c == "'" and i and text[i - 1].isalnum()):  # 1'000 is a number
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
        else:
            out.append(c)
            i += 1
            continue
        if not literals and text[i] in "R\"'":
            out.append(text[i:j])
            i = j
            continue
        out.append(re.sub(r"[^\n]", " ", text[i:j]))
        i = j
    return "".join(out)


def scopes_of(path):
    """(first line, last line, qualified name) of each function body and class body in a file."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            code = blank_code(f.read())
    except OSError:
        return []
    found = []
    stack = []  # (kind, name, header start line) per open brace
    header, header_line, line = "", None, 1
    for c in code:
        if c == "\n":
            line += 1
        if c == "{":
            kind, name = classify(header)
            stack.append((kind, name, header_line or line, header))
            header, header_line = "", None
        elif c == "}":
            if not stack:
                continue
            kind, name, start, outer = stack.pop()
            if kind in ("function", "class"):
                names = [n for k, n, _, _ in stack if k == "class"] + [name]
                found.append((start, line, "::".join(names)))
            if kind == "other":  # a brace initialiser: its header goes on
                header = outer + "{}"
                header_line = start
            else:
                header, header_line = "", None
        elif c == ";":
            header, header_line = "", None
        elif c == "#" and not header.strip():
            header = "#"  # a preprocessor line is not a header
        else:
            if header == "#" and c == "\n":
                header = ""
                continue
            if header_line is None and not c.isspace():
                header_line = line
            header += c
    return found


def classify(header):
    """What a brace opens, judged from the text before it: function, class, or other."""
    text = " ".join(header.split())
    if text.startswith("#"):
        return "other", ""
    m = SCOPE.search(text)
    # "struct stat st{}" declares a variable; a class head ends at its name, "final" or its bases.
    if m and "(" not in text[: m.start()] and re.match(r"^(final\b|:|$)", m.group(3)):
        return ("class", m.group(2) or "") if m.group(1) != "namespace" else ("namespace", "")
    text = re.sub(r"\[\[.*?\]\]", "", text)  # attributes
    while True:  # template argument lists hold commas and parentheses of their own
        plain = re.sub(r"<[^<>]*>", "", text)
        if plain == text:
            break
        text = plain
    paren = CALLABLE.search(text)
    # A brace inside an open parenthesis is an argument (a lambda, an initialiser).
    if not paren or text.count("(") != text.count(")"):
        return "other", ""
    before = text[: paren.start()]
    name = re.sub(r"\s+", "", paren.group(1))
    if name in CONTROL or any(ch in before for ch in "=([,.>") or text.endswith("]"):
        return "other", ""
    return "function", name


def enclosing(scopes, line):
    """The innermost function (else class) whose text holds the line, or ''."""
    best = None
    for start, end, name in scopes:
        if start <= line <= end and (best is None or start >= best[0]):
            best = (start, end, name)
    return best[2] if best else ""


def main():
    repo = os.path.realpath(sys.argv[1])
    mode = sys.argv[2]
    src = os.path.join(repo, "src") + os.sep
    seen, rows, scope_cache = set(), [], {}
    for raw in sys.stdin:
        m = WARNING.match(ANSI.sub("", raw.rstrip("\n")))
        if not m:
            continue
        path, line, col, message, checks = m.groups()
        real = os.path.realpath(path)
        if not real.startswith(src) or (real, line, col, checks) in seen:
            continue
        seen.add((real, line, col, checks))
        if real not in scope_cache:
            scope_cache[real] = scopes_of(real)
        function = enclosing(scope_cache[real], int(line))
        function = function or "-"  # outside any function or class
        if message.startswith("lambda "):
            function = "lambda in " + function
        rows.append((os.path.relpath(real, repo), checks, function, message))
    if mode == "findings":
        lines = sorted(f"{f} | {c} | {fn}" for f, c, fn, _ in rows)
    else:
        count = int(sys.argv[3])
        scored = [(int(COMPLEXITY.search(msg).group(1)), fn, f) for f, c, fn, msg in rows
                  if c == "readability-function-cognitive-complexity" and COMPLEXITY.search(msg)]
        scored.sort(key=lambda r: (-r[0], r[1]))
        lines = [f"{n:4d}  {fn}  ({f})" for n, fn, f in scored[:count]]
    sys.stdout.write("".join(x + "\n" for x in lines))


if __name__ == "__main__":
    main()
