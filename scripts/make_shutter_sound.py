#!/usr/bin/env python3
# Makes the shutter sound played after a capture (platform/media/sounds/shutter.wav): two short
# decaying bursts, the blades opening and closing, 0.12 s of 16-bit mono at 22050 Hz. Deterministic.
import math
import random
import struct
import sys

random.seed(26)
rate = 22050
buf = [0.0] * int(rate * 0.12)
for start, length, amp, decay in [(0, 900, 0.8, 180), (int(rate * 0.06), 1100, 0.6, 140)]:
    for i in range(length):
        t = i / rate
        v = amp * math.exp(-t * decay) * (random.random() * 2 - 1)
        v += amp * 0.5 * math.exp(-t * decay) * math.sin(2 * math.pi * 900 * t)
        if start + i < len(buf):
            buf[start + i] += v
data = b''.join(struct.pack('<h', max(-32767, min(32767, int(v * 32767)))) for v in buf)
header = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE'
header += b'fmt ' + struct.pack('<IHHIIHH', 16, 1, 1, rate, rate * 2, 2, 16)
header += b'data' + struct.pack('<I', len(data))
with open(sys.argv[1] if len(sys.argv) > 1 else 'platform/media/sounds/shutter.wav', 'wb') as f:
    f.write(header + data)
