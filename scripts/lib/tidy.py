#!/usr/bin/env python3
"""clang-tidy over our sources in a compile_commands.json, in parallel, skipping what a cache knows is clean.

A file passes the cache only when nothing clang-tidy reads can have changed: the key is the digest of the
clang-tidy version, .clang-tidy, the options given here, the file's compile command and the file as the
preprocessor sees it (so a change to any header it includes, ours or the system's, runs it again). Only a file
with no finding is cached; without a cache folder every file is checked.

Usage: tidy.py BUILD_DIR SOURCE_REGEX HEADER_FILTER [--jobs N] [--cache DIR]
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

TIDY = "clang-tidy-14"
# The compile commands are GCC's: clang is told to pass over the warning options it does not know.
EXTRA_ARGS = ["-extra-arg=-Wno-unknown-warning-option"]


def command_of(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def preprocessed(entry):
    """The translation unit after the preprocessor: the compile command with -E in place of -c and -o."""
    args, out, skip = command_of(entry), [], False
    for arg in args:
        if skip:
            skip = False
        elif arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif arg in ("-c", "-MD", "-MMD") or arg.startswith("-o"):
            continue
        else:
            out.append(arg)
    run = subprocess.run(out + ["-E"], cwd=entry["directory"], capture_output=True)
    return run.stdout if run.returncode == 0 else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("sources")
    parser.add_argument("header_filter")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--cache")
    args = parser.parse_args()

    with open(os.path.join(args.build, "compile_commands.json"), encoding="utf-8") as f:
        database = json.load(f)
    # One command per file, as run-clang-tidy does (the probe build compiles the program's sources again).
    entries = {}
    for entry in database:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if re.search(args.sources, path):
            entries.setdefault(path, entry)

    version = subprocess.run([TIDY, "--version"], capture_output=True, text=True).stdout
    with open(".clang-tidy", "rb") as f:
        config = f.read()
    options = [f"-header-filter={args.header_filter}", "-quiet", *EXTRA_ARGS]

    def key(entry):
        unit = preprocessed(entry)
        if unit is None:
            return None
        digest = hashlib.sha256()
        for part in (version.encode(), config, json.dumps(options).encode(), json.dumps(command_of(entry)).encode(),
                     unit):
            digest.update(hashlib.sha256(part).digest())
        return digest.hexdigest()

    def check(path):
        entry = entries[path]
        stamp = None
        if args.cache:
            k = key(entry)
            if k is not None:
                stamp = os.path.join(args.cache, k)
                if os.path.exists(stamp):
                    return path, True, "", True
        run = subprocess.run([TIDY, "-p", args.build, *options, path], capture_output=True, text=True)
        output = run.stdout + run.stderr
        clean = run.returncode == 0 and not re.search(r"(warning|error):", output)
        if clean and stamp:
            with open(stamp, "w", encoding="utf-8"):
                pass
        return path, clean, output, False

    if args.cache:
        os.makedirs(args.cache, exist_ok=True)
    failed = cached = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for path, clean, output, hit in pool.map(check, sorted(entries)):
            cached += hit
            if not clean:
                failed += 1
                # The findings, without the count of warnings hidden in system headers.
                for line in output.splitlines():
                    if not re.search(r" warnings? generated\.$|^Suppressed |^Use -header-filter", line):
                        print(line)
    print(f"clang-tidy: {len(entries)} files, {cached} unchanged since a clean check, {failed} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
