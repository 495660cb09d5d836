#!/usr/bin/env python3
"""tools/factorytest against the runner: `handset --boot-answer a0 --uart0
tcp:PORT` answers the main, audio, rf and system sequences after its
background-loop report, and a normal start answers a command with
TAT_UNKNOWN_EVENT_IND. The flash sequence's checksums equal those of the
runner's image file, the RAM sequence finds the pattern, or names the
address line the runner was told to break; the power-chip sequence gets its
answers; the `all` sequence runs every family in one start. Real time; each
runner has an image of its own and is stopped by its process id.

    factorytest_runner.py HANDSET FACTORYTEST
"""
import os
import socket
import subprocess
import sys
import tempfile


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def run(handset, tool, boot, sequence, extra, tmp):
    port = free_port()
    image = os.path.join(tmp, f'{sequence}.img')
    cmd = [handset, '--uart0', f'tcp:{port}', '--wait-pc', '--seconds', '120', '--image', image] + boot
    log = open(os.path.join(tmp, f'{sequence}.log'), 'w')
    runner = subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT)
    try:
        r = subprocess.run([sys.executable, tool, '--tcp', str(port)] + extra + [sequence],
                           capture_output=True, text=True, timeout=120)
        print(r.stdout, end='')
        print(r.stderr, end='', file=sys.stderr)
        return r.returncode
    finally:
        runner.terminate()
        try:
            runner.wait(timeout=10)
        except subprocess.TimeoutExpired:
            runner.kill()
            runner.wait()
        log.close()


def run_capture(handset, tool, boot, name, sequence, extra, tmp):
    """As run(), the image named after the run; (exit code, output)."""
    port = free_port()
    image = os.path.join(tmp, f'{name}.img')
    cmd = [handset, '--uart0', f'tcp:{port}', '--wait-pc', '--seconds', '120', '--image', image] + boot
    with open(os.path.join(tmp, f'{name}.log'), 'w') as log:
        runner = subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT)
        try:
            extra = [a.replace('IMAGE', image) for a in extra]
            r = subprocess.run([sys.executable, tool, '--tcp', str(port)] + extra + [sequence],
                               capture_output=True, text=True, timeout=120)
            print(r.stdout, end='')
            print(r.stderr, end='', file=sys.stderr)
            return r.returncode, r.stdout
        finally:
            runner.terminate()
            try:
                runner.wait(timeout=10)
            except subprocess.TimeoutExpired:
                runner.kill()
                runner.wait()


def families(handset, tool, tmp):
    """The flash, RAM and power-chip sequences; 0 when all went as expected."""
    a0 = ['--boot-answer', 'a0']
    rc = 0
    for sequence, extra in (('flash', ['--image', 'IMAGE']), ('ram', []), ('pmu', [])):
        rc |= run_capture(handset, tool, a0, sequence, sequence, extra, tmp)[0]
    code, out = run_capture(handset, tool, a0 + ['--ram-fault', 'A5:low'], 'ram-fault', 'ram', [], tmp)
    if code != 1 or 'address line A5 stuck' not in out:
        print('the broken address line A5 was not reported', file=sys.stderr)
        rc |= 1
    return rc


def main():
    handset, tool = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        rc = 0
        for sequence in ('main', 'audio', 'rf', 'system'):
            rc |= run(handset, tool, ['--boot-answer', 'a0'], sequence, [], tmp)
        # A normal start: DTR kept off, so UART0 stays with the factory-test link.
        rc |= run(handset, tool, ['--no-dtr'], 'before-start', ['--no-report'], tmp)
        rc |= families(handset, tool, tmp)
        rc |= run_capture(handset, tool, ['--boot-answer', 'a0'], 'all', 'all', [], tmp)[0]
    return 1 if rc else 0


if __name__ == '__main__':
    sys.exit(main())
