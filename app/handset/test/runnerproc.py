"""The runner started in real time by the run tests, its console read line
by line on a thread of its own.

    runner = RunnerProcess([handset, "--image", img, "--screen", "none"])
    if runner.wait_line(r"camped on", 60) is None: ...
    runner.stop()

TtyRunner gives it its keys from a pseudo-terminal of ours (`--keys tty`);
read_until reads a PC port (pyserial) until one of the texts comes.
"""
import os
import pty
import re
import subprocess
import threading
import time


class RunnerProcess:
    """The runner's process; stdin as given (None: inherited)."""

    def __init__(self, args, stdin=None):
        self.proc = subprocess.Popen(args, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True)
        self.lines = []
        self.cv = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self.cv:
                self.lines.append(line.rstrip("\n"))
                self.cv.notify_all()
        with self.cv:
            self.lines.append(None)
            self.cv.notify_all()

    def wait_line(self, pattern, timeout):
        """The first console line matching pattern (None at the end or timeout)."""
        deadline = time.monotonic() + timeout
        with self.cv:
            while True:
                for line in self.lines:
                    if line is None:
                        return None
                    m = re.search(pattern, line)
                    if m:
                        return m
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cv.wait(left)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class TtyRunner(RunnerProcess):
    """The runner with `--keys tty`, its keys written to a pseudo-terminal of ours."""

    def __init__(self, args):
        self.master, slave = pty.openpty()
        super().__init__(args + ["--keys", "tty"], stdin=slave)
        os.close(slave)

    def key(self, text):
        os.write(self.master, text)

    def stop(self):
        super().stop()
        os.close(self.master)


def read_until(port, texts, timeout):
    """What the port gave until one of texts (bytes, or a list of them) came or the time ran out."""
    if isinstance(texts, bytes):
        texts = [texts]
    got = b""
    deadline = time.monotonic() + timeout
    while not any(t in got for t in texts) and time.monotonic() < deadline:
        got += port.read(256)
    return got
