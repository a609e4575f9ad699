#!/usr/bin/env python3
"""Whole-process figures of pagelark beside an anchor run in the same
process, one command per figure, each printing the ratio to its anchor:

  goals.py BUILD socket [MB ...]   a PostScript file of MB megabytes to a socket
                                   printer that reads as fast as it can, beside
                                   cat FILE > /dev/tcp/...
  goals.py BUILD bursty [KB]       KB kilobytes to a printer that makes one read
                                   of up to 20 KB every 100 ms, beside a plain
                                   sendall to the same printer
  goals.py BUILD font [FONT]       one font to a fast socket printer, beside
                                   t1ascii FONT > /dev/tcp/...
  goals.py BUILD send-fonts [DIR]  --send of every font of DIR to a file:
                                   target, CPU, beside t1ascii of each
  goals.py BUILD version           pagelark --version beside t1ascii --version

BUILD is a Release build folder (its app/pagelark is run). Every printer is
a listener on 127.0.0.1 in this process; times are the best of a few runs.
"""
import os
import resource
import socket
import subprocess
import sys
import tempfile
import threading
import time

FONT_DIR = "/usr/share/fonts/X11/Type1"
RUNS = 3


class Printer:
    """A socket printer on loopback: takes one connection at a time and reads
    until the peer ends, then closes; at most `read` bytes a read, with
    `pause` seconds between reads."""

    def __init__(self, read=1 << 20, pause=0.0):
        self.read, self.pause = read, pause
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.received = 0
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            conn, _ = self.listener.accept()
            self.received = 0
            while True:
                data = conn.recv(self.read)
                if not data:
                    break
                self.received += len(data)
                if self.pause:
                    time.sleep(self.pause)
            conn.close()


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run(command, **kwargs):
    """Wall and CPU seconds of one run of command (a list or a shell text)."""
    cpu0, wall0 = children_cpu(), time.monotonic()
    subprocess.run(command, check=True, shell=isinstance(command, str),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
    return time.monotonic() - wall0, children_cpu() - cpu0


def best(command, runs=RUNS, **kwargs):
    results = [run(command, **kwargs) for _ in range(runs)]
    return min(r[0] for r in results), min(r[1] for r in results)


def profile(dir, target):
    path = os.path.join(dir, "win.ini")
    with open(path, "w") as f:
        f.write("[windows]\ndevice=PostScript Printer,PSCRIPT,LPT1:\n"
                "TransmissionRetryTimeout=45\n"
                "[devices]\nPostScript Printer=PSCRIPT,LPT1:\n"
                f"[targets]\nLPT1:={target}\n")
    return path


def pagelark_send(build, dir, target, files):
    env = dict(os.environ, XDG_RUNTIME_DIR=dir)
    return [os.path.join(build, "app", "pagelark"), "--profile", profile(dir, target),
            "--send", *files], env


def report(what, ours, anchor, name):
    print(f"{what}: pagelark {ours:.4f} s, {name} {anchor:.4f} s, ratio {ours / anchor:.2f} x")


def postscript_file(dir, megabytes):
    path = os.path.join(dir, f"job-{megabytes}.ps")
    line = b"%!PS " + b"0123456789ABCDEF" * 4 + b"\n"
    with open(path, "wb") as f:
        f.write(line * int(megabytes * 1e6 / len(line)))
    return path


def socket_row(build, dir, sizes):
    printer = Printer()
    target = f"socket://127.0.0.1:{printer.port}"
    for mb in sizes or ["10.8", "40"]:
        path = postscript_file(dir, float(mb))
        command, env = pagelark_send(build, dir, target, [path])
        ours = best(command, env=env)[0]
        anchor = best(f"cat '{path}' > /dev/tcp/127.0.0.1/{printer.port}", executable="/bin/bash")[0]
        report(f"{mb} MB to a fast socket printer, wall", ours, anchor, "cat")


def sendall(path, port):
    with open(path, "rb") as f:
        data = f.read()
    with socket.create_connection(("127.0.0.1", port)) as s:
        s.sendall(data)
        s.shutdown(socket.SHUT_WR)
        s.recv(1)


def bursty_row(build, dir, kilobytes):
    printer = Printer(read=20 * 1024, pause=0.1)
    path = postscript_file(dir, float(kilobytes or "585") / 1000)
    command, env = pagelark_send(build, dir, f"socket://127.0.0.1:{printer.port}", [path])
    ours = best(command, runs=1, env=env)[0]
    wall0 = time.monotonic()
    sendall(path, printer.port)
    anchor = time.monotonic() - wall0
    report(f"{os.path.getsize(path)} bytes to a bursty printer, wall", ours, anchor, "sendall")


def font_row(build, dir, font):
    font = font or os.path.join(FONT_DIR, "C059-Roman.pfb")
    printer = Printer()
    command, env = pagelark_send(build, dir, f"socket://127.0.0.1:{printer.port}", [font])
    ours = best(command, runs=5, env=env)[0]
    anchor = best(f"t1ascii '{font}' > /dev/tcp/127.0.0.1/{printer.port}", runs=5,
                  executable="/bin/bash")[0]
    report(f"{os.path.basename(font)} to a fast socket printer, wall", ours, anchor, "t1ascii")


def send_fonts_row(build, dir, fonts):
    fonts = fonts or FONT_DIR
    files = sorted(os.path.join(fonts, f) for f in os.listdir(fonts) if f.endswith(".pfb"))
    command, env = pagelark_send(build, dir, "file:" + os.path.join(dir, "printer.prn"), files)
    ours = best(command, env=env)[1]
    anchor = best(" && ".join(f"t1ascii '{f}' > /dev/null" for f in files))[1]
    report(f"--send of {len(files)} fonts to a file: target, CPU", ours, anchor, "t1ascii")


def version_row(build, dir):
    env = dict(os.environ, XDG_RUNTIME_DIR=dir)
    ours = best([os.path.join(build, "app", "pagelark"), "--version"], runs=20, env=env)[0]
    anchor = best(["t1ascii", "--version"], runs=20)[0]
    report("--version, wall", ours, anchor, "t1ascii --version")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build, row, args = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    rows = {"socket": lambda d: socket_row(build, d, args),
            "bursty": lambda d: bursty_row(build, d, args[0] if args else None),
            "font": lambda d: font_row(build, d, args[0] if args else None),
            "send-fonts": lambda d: send_fonts_row(build, d, args[0] if args else None),
            "version": lambda d: version_row(build, d)}
    if row not in rows:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as dir:
        rows[row](dir)


if __name__ == "__main__":
    main()
