#!/usr/bin/env python3
"""tools/factorytest against the runner: `handset --boot-answer a0 --uart0
tcp:PORT` answers the main, audio, rf and system sequences after its
background-loop report (the rf sequence's transmit slots on the GSMTAP
copy of the air), and a normal start answers a command with
TAT_UNKNOWN_EVENT_IND. The flash sequence's checksums equal those of the
runner's image file, the RAM sequence finds the pattern, or names the
address line the runner was told to break; the power-chip sequence gets its
answers; the `all` sequence runs every family in one start; with the
runner's UART1 loop-back plug the UART1 loop test gets its frame back. Real
time; each runner has an image of its own and is stopped by its process id.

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


def uplink_bursts(path):
    """(ARFCN, timeslot) of every uplink Um burst record of a GSMTAP pcap."""
    with open(path, 'rb') as f:
        d = f.read()
    seen, at = set(), 24
    while at + 16 <= len(d):
        n = int.from_bytes(d[at + 8:at + 12], 'little')
        g = d[at + 16 + 42:at + 16 + n]   # after the Ethernet, IP and UDP headers
        at += 16 + n
        if len(g) >= 16 and g[2] == 3 and g[4] & 0x40:
            seen.add(((g[4] & 0x03) << 8 | g[5] | (0x8000 if g[4] & 0x80 else 0), g[3]))
    return seen


def rf_on_the_air(handset, tool, tmp):
    """The rf sequence with the air's GSMTAP copy: the scenarios' transmit
    slot 3 on ARFCN 60, then 62 (the channel command), then 600 (the dynamic
    scenario) is on the virtual air."""
    pcap = os.path.join(tmp, 'rf.pcap')
    rc = run(handset, tool, ['--boot-answer', 'a0', '--gsmtap-pcap', pcap], 'rf', [], tmp)
    seen = uplink_bursts(pcap) if os.path.exists(pcap) else set()
    for want in ((60, 3), (62, 3), (600, 3)):
        if want not in seen:
            print(f'no uplink burst on ARFCN {want[0]} slot {want[1]} in the GSMTAP copy: {sorted(seen)}',
                  file=sys.stderr)
            rc |= 1
    return rc


def uart1_plug(handset, tool, tmp):
    """The UART1 loop test with the runner's loop-back plug: its frame comes
    back (0x6FB8, 0); a PC that expects no plug sees that answer as wrong.
    Without the plug the system sequence gets its time-out (21)."""
    plug = ['--boot-answer', 'a0', '--uart1', 'loop']
    rc = run_capture(handset, tool, plug, 'uart1-plug', 'uart1', ['--uart1-plug'], tmp)[0]
    code, out = run_capture(handset, tool, plug, 'uart1-unexpected', 'uart1', [], tmp)
    if code != 1 or '0x6FB8  0' not in out:
        print('with the plug in, the UART1 loop test did not answer 0x6FB8 with 0', file=sys.stderr)
        rc |= 1
    return rc


def main():
    handset, tool = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        rc = 0
        for sequence in ('main', 'audio', 'system'):
            rc |= run(handset, tool, ['--boot-answer', 'a0'], sequence, [], tmp)
        rc |= rf_on_the_air(handset, tool, tmp)
        rc |= uart1_plug(handset, tool, tmp)
        # A normal start: DTR kept off, so UART0 stays with the factory-test link.
        rc |= run(handset, tool, ['--no-dtr'], 'before-start', ['--no-report'], tmp)
        rc |= families(handset, tool, tmp)
        rc |= run_capture(handset, tool, ['--boot-answer', 'a0'], 'all', 'all', [], tmp)[0]
    return 1 if rc else 0


if __name__ == '__main__':
    sys.exit(main())
