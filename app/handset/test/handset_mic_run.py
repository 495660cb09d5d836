#!/usr/bin/env python3
"""The runner's microphone and earpiece files: a WAV it cannot take stops it at
the start with exit code 1, naming the file and the reason; a good one runs,
and --earpiece writes an 8 kHz mono 16-bit WAV on the run's clock (silence
without a call).

    handset_mic_run.py HANDSET
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave


def write_wav(path, rate, channels, bits, frames=800):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(bits // 8)
        w.setframerate(rate)
        w.writeframes(b"\x01" * (frames * channels * bits // 8))


def main():
    handset = sys.argv[1]
    d = tempfile.mkdtemp(prefix="handset-mic-")
    p = lambda n: os.path.join(d, n)
    write_wav(p("good.wav"), 8000, 1, 16)
    write_wav(p("cd.wav"), 44100, 2, 16)
    write_wav(p("wide.wav"), 16000, 1, 16)
    write_wav(p("byte.wav"), 8000, 1, 8)
    with open(p("text.wav"), "w") as f:
        f.write("not a sound\n")
    with open(p("cut.wav"), "wb") as f:
        with open(p("good.wav"), "rb") as g:
            f.write(g.read()[:100])
    os.mkdir(p("dir"))
    base = [handset, "--uart0", "none", "--screen", "none", "--fast", "--seconds", "3"]
    cases = [
        (["--mic", p("missing.wav")], 1, "--mic: %s: cannot be read: No such file or directory" % p("missing.wav")),
        (["--mic", p("cd.wav")], 1, "--mic: %s: not 8 kHz mono (44100 Hz, 2 channels)" % p("cd.wav")),
        (["--mic", p("wide.wav")], 1, "--mic: %s: not 8 kHz mono (16000 Hz, 1 channel)" % p("wide.wav")),
        (["--mic", p("byte.wav")], 1, "--mic: %s: not 16-bit (8 bits a sample)" % p("byte.wav")),
        (["--mic", p("text.wav")], 1, "--mic: %s: not a WAV file" % p("text.wav")),
        (["--mic", p("cut.wav")], 1, "--mic: %s: cut short" % p("cut.wav")),
        (["--earpiece", p("dir")], 1, "--earpiece: %s: is a directory" % p("dir")),
        (["--mic", "tone:4000"], 2, "--mic: 'tone:4000' is not tone:HZ"),
    ]
    problems = []
    for i, (args, code, text) in enumerate(cases):
        r = subprocess.run(base + ["--image", p("x%d.img" % i)] + args, capture_output=True, text=True, timeout=120)
        if r.returncode != code or not r.stderr.startswith(text):
            problems.append("%s: exit %d, %r; wanted %d, %r" % (" ".join(args), r.returncode, r.stderr[:120], code, text))
    r = subprocess.run(base + ["--image", p("ok.img"), "--mic", p("good.wav"), "--earpiece", p("ear.wav")],
                       capture_output=True, text=True, timeout=300)
    if r.returncode != 0 or "microphone: %s, 0.1 s" % p("good.wav") not in r.stdout:
        problems.append("a good microphone file: exit %d, %s %s" % (r.returncode, r.stdout[-300:], r.stderr[-300:]))
    try:
        with wave.open(p("ear.wav"), "rb") as w:
            fmt = (w.getframerate(), w.getnchannels(), w.getsampwidth())
            raw = w.readframes(w.getnframes())
        if fmt != (8000, 1, 2) or any(struct.unpack("<%dh" % (len(raw) // 2), raw)):
            problems.append("the earpiece file: %s, %d octets, not all silence" % (fmt, len(raw)))
    except (OSError, wave.Error) as e:
        problems.append("the earpiece file: %s" % e)
    for x in problems:
        print("FAILED: " + x)
    if problems:
        print("files kept in " + d)
        return 1
    shutil.rmtree(d)
    print("%d refusals, one good run" % len(cases))
    return 0


if __name__ == "__main__":
    sys.exit(main())
