#!/usr/bin/env python3
"""console_dialogue.py WINDOWS_BIN NATIVE_BIN SAMPLES WINE64: CHIP_DIG.exe at a Windows console,
as Wine gives one on a terminal (here a pseudo-terminal): names typed in any language are read
whole whatever the code page, and a name the program writes back shows as typed, as do those
of CHIP_CHECK's report and messages there. Each answer is
typed once its prompt shows. The level made is compared with the native CHIP_DIG's for the same
answers. Ctrl+Z then Enter at a prompt is the end of input (exit 4), as Ctrl+D on Linux."""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import tty

windows_bin, native_bin, samples, wine64 = sys.argv[1:5]
ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


def at_console(folder, answers, program="CHIP_DIG.exe", args=()):
    """Runs a program at a console in `folder`, typing each answer after its prompt."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.environ["LANG"] = "C.UTF-8"
        # The terminal as Wine's console sets it once it reads: Enter is a carriage return.
        tty.setraw(0)
        os.execv(wine64, [wine64, os.path.join(windows_bin, program), *args])
    seen = b""
    pending = list(answers)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 1)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        text = ESCAPES.sub(b"", seen)
        if pending and text.count(pending[0][0].encode()) > 0:
            prompt, answer = pending.pop(0)
            seen = b""
            if os.environ.get("SHOW"):
                print("typing", answer, file=sys.stderr)
            os.write(fd, answer.encode() + b"\r")
    else:
        os.kill(pid, 9)  # waiting still: what it showed says where
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), ESCAPES.sub(b"", seen).decode("utf-8", "replace")


failures = 0
scratch = tempfile.mkdtemp()
try:
    for side in ("native", "windows"):
        folder = os.path.join(scratch, side, "日本 é")
        os.makedirs(folder)
        shutil.copy(os.path.join(samples, "10A.bin"), os.path.join(folder, "\U0001F600 10A.bin"))
        shutil.copy(os.path.join(samples, "10B.bin"), os.path.join(folder, "10B.bin"))
    level = "out 日本 \U0001F600.lvl"
    answers = [("ROM 10A:", "日本 é\\\U0001F600 10A.bin"), ("ROM 10B:", "日本 é\\10B.bin"),
               ("decompressed level:", level), ("(1-117):", "5")]
    code, shown = at_console(os.path.join(scratch, "windows"), answers)
    native_answers = "".join(a.replace("\\", "/") + "\n" for _, a in answers)
    subprocess.run([os.path.join(native_bin, "CHIP_DIG")], input=native_answers.encode(),
                   cwd=os.path.join(scratch, "native"), stdout=subprocess.DEVNULL, check=True)
    made = os.path.join(scratch, "windows", level)
    if code != 0 or not os.path.exists(made):
        print(f"FAIL: typed names: exit {code}, no {level}:\n{shown}")
        failures += 1
    elif open(made, "rb").read() != open(os.path.join(scratch, "native", level), "rb").read():
        print(f"FAIL: typed names: {level} differs from the native program's")
        failures += 1

    # Outside the Basic Multilingual Plane Wine's console draws each half of the pair on its
    # own, on its terminal: such a name is read whole (above) but only BMP names show here.
    missing = "nope é 日本.bin"
    code, shown = at_console(os.path.join(scratch, "windows"), [("ROM 10A:", missing)])
    if code != 1 or f"Cannot locate {missing}" not in shown:
        print(f"FAIL: a missing name typed: exit {code}, shown:\n{shown}")
        failures += 1

    code, shown = at_console(os.path.join(scratch, "windows"), [("ROM 10A:", "\x1a")])
    if code != 4 or "No answer: standard input has ended.  Exiting..." not in shown:
        print(f"FAIL: Ctrl+Z at a prompt: exit {code}, shown:\n{shown}")
        failures += 1

    # CHIP_CHECK's report and its message at a console, both naming files beyond ASCII.
    picture = "pic 日本 é.png"
    code, shown = at_console(os.path.join(scratch, "windows"), [], "CHIP_CHECK.exe",
                             ["render", level, picture])
    if code != 0 or f"{picture}: 512 x 512 pixels" not in shown:
        print(f"FAIL: CHIP_CHECK's report at a console: exit {code}, shown:\n{shown}")
        failures += 1
    code, shown = at_console(os.path.join(scratch, "windows"), [], "CHIP_CHECK.exe",
                             ["lint", missing])
    if code != 3 or f"CHIP_CHECK: {missing}: not found" not in shown:
        print(f"FAIL: CHIP_CHECK's message at a console: exit {code}, shown:\n{shown}")
        failures += 1
finally:
    shutil.rmtree(scratch)
print(f"console dialogues: {failures} failures")
sys.exit(1 if failures else 0)
