#!/usr/bin/env python3
"""Runs the tests' Python scripts one after another in this one process, as if each were started
on its own: a script's start (the interpreter, Pillow, ctypes' libraries) then costs once a test
program instead of at every key press and picture read of a display-server session.

Requests on standard input, answers on standard output, both binary:
    request:  "<count>\\n", then for each argument (the script's path first) "<length>\\n<bytes>",
              then the script's standard input as "<length>\\n<bytes>"
    answer:   "<exit status> <length>\\n<the script's standard output>"
The script runs as __main__ with sys.argv set to the arguments; its standard error is this
process's. The agent ends at the end of its input.
"""
import contextlib
import io
import os
import runpy
import sys
import traceback


def read_request(stream):
    line = stream.readline()
    if not line:
        return None
    args = []
    for _ in range(int(line)):
        length = int(stream.readline())
        args.append(stream.read(length).decode("utf-8", "surrogateescape"))
    data = stream.read(int(stream.readline()))
    return args, data


def run(args, data):
    captured = io.StringIO()
    saved, saved_input, saved_path = sys.argv, sys.stdin, sys.path[0]
    sys.argv = args
    # The script's own folder first on the module path, as where it is started on its own.
    sys.path[0] = os.path.dirname(os.path.abspath(args[0]))
    sys.stdin = io.TextIOWrapper(io.BytesIO(data), encoding="utf-8", errors="surrogateescape")
    status = 0
    try:
        with contextlib.redirect_stdout(captured):
            runpy.run_path(args[0], run_name="__main__")
    except SystemExit as e:
        if e.code is None:
            status = 0
        elif isinstance(e.code, int):
            status = e.code
        else:
            print(e.code, file=sys.stderr)
            status = 1
    except BaseException:  # a script's fault is its answer, never the agent's end
        traceback.print_exc()
        status = 1
    finally:
        sys.argv, sys.stdin, sys.path[0] = saved, saved_input, saved_path
    sys.stderr.flush()
    return status, captured.getvalue().encode("utf-8", "surrogateescape")


def main():
    requests, answers = sys.stdin.buffer, sys.stdout.buffer
    while True:
        request = read_request(requests)
        if request is None:
            return
        status, output = run(*request)
        answers.write(b"%d %d\n" % (status, len(output)))
        answers.write(output)
        answers.flush()


if __name__ == "__main__":
    main()
