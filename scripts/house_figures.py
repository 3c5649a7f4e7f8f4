#!/usr/bin/env python3
"""Counts for scripts/house-figures.sh over a src/ folder: raw system calls outside the platform
files, and code lines.

Usage: house_figures.py posix SRC   calls per function name, then their total and per folder
       house_figures.py lines SRC   code lines (neither blank nor only comment) of .cpp and .h

A raw call is one of the POSIX/Linux functions in CALLS written as a call, after comments and
literals are blanked: the name, unqualified or qualified by "::" or "std::" only (so "fs::rename",
"obj.close(", "p->read(" do not count), then "(". Not counted: a declaration (a type name stands
right before it, as in "bool close(int fd);") and an empty argument list for a function that takes
arguments (a member such as QWidget::close() called from inside its class). Files under
src/base/platform/ and files named *Posix*.cpp are the platform files and are left out.
"""
import collections
import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the checkout
from tidy_findings import blank_code  # noqa: E402

CALLS = """open openat close read write pread pwrite lseek fstat stat lstat fstatat newfstatat
unlink unlinkat rename renameat renameat2 mkdir mkdirat rmdir opendir readdir closedir fdopendir
dirfd flock fcntl ioctl fsync fdatasync ftruncate truncate fchmod chmod fchown chown lchown
utimensat futimens readlink link linkat symlink access getenv setenv unsetenv sched_getaffinity
sysconf statvfs fstatvfs getpid getppid kill fork execv execvp execve _exit waitpid pipe pipe2
dup dup2 dup3 realpath mkstemp mkostemp mkostemps mkdtemp umask getuid geteuid getgid getegid
getpwuid getpwuid_r getcwd chdir isatty clock_gettime nanosleep getrandom posix_fallocate
posix_fadvise mallopt sigaction sigprocmask pthread_sigmask popen pclose system localtime_r
gmtime_r timegm""".split()
NO_ARGUMENTS = {"getpid", "getppid", "fork", "getuid", "geteuid", "getgid", "getegid"}
CALL = re.compile(r"(?<![\w.>:])(::|std::)?\b(" + "|".join(CALLS) + r")\s*\(")
# A type name (or a pointer/reference to it) right before the name: a declaration, not a call.
DECLARATION = re.compile(r"\b(\w+)[\s*&]*$")
NOT_TYPES = {"return", "else", "co_return", "throw", "case", "do", "co_await", "not", "and", "or"}


def platform_file(rel):
    return rel.startswith("base/platform/") or (
        "Posix" in os.path.basename(rel) and rel.endswith(".cpp"))


def sources(src):
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(root, name)
                yield path, os.path.relpath(path, src)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def posix(src):
    by_name, by_folder = collections.Counter(), collections.Counter()
    for path, rel in sources(src):
        if platform_file(rel):
            continue
        text = read(path)
        code, with_literals = blank_code(text), blank_code(text, literals=False)
        for m in CALL.finditer(code):
            qualifier, name = m.groups()
            if name not in NO_ARGUMENTS and re.match(r"\s*\)", with_literals[m.end():]):
                continue
            before = DECLARATION.search(code[max(0, m.start() - 80):m.start()])
            if not qualifier and before and before.group(1) not in NOT_TYPES:
                continue
            if os.environ.get("HOUSE_FIGURES_LIST"):
                print(f"{rel}:{code.count(chr(10), 0, m.start()) + 1}: {name}", file=sys.stderr)
            by_name[name] += 1
            by_folder[rel.split(os.sep)[0]] += 1
    print(f"raw POSIX calls outside the platform files: {sum(by_name.values())}")
    print("  by folder: " + ", ".join(f"{k} {v}" for k, v in sorted(by_folder.items())))
    print("  by call:   " + ", ".join(f"{k} {v}" for k, v in by_name.most_common()))


def lines(src):
    total, by_folder = 0, collections.Counter()
    for path, rel in sources(src):
        count = sum(1 for line in blank_code(read(path), literals=False).splitlines()
                    if line.strip())
        total += count
        by_folder[rel.split(os.sep)[0]] += count
    print(f"code lines of src/ (.cpp and .h, no blank or comment-only lines): {total}")
    print("  by folder: " + ", ".join(f"{k} {v}" for k, v in sorted(by_folder.items())))


if __name__ == "__main__":
    {"posix": posix, "lines": lines}[sys.argv[1]](sys.argv[2])
