#!/usr/bin/env python3
"""Designs the 85-tap prototype of the steep 2x resamplers and writes steep_taps.h.

Standard library only. Run from anywhere:

    python3 libs/tarvik-dsp/tools/design_steep.py            # design and print the measured figures
    python3 libs/tarvik-dsp/tools/design_steep.py --write    # also rewrite ../steep_taps.h

Recipe:
 1. A 169-tap Kaiser-windowed sinc (cut-off 0.2128 cycles per sample at the double
    rate, beta 19.5), normalised to a DC gain of 1. Its stopband lies about 180 dB down.
 2. Its minimum-phase spectral factor: the cepstrum of half the log-magnitude
    (FFT of 16384 points), folded onto positive quefrencies. The factor's magnitude
    is the square root of the Kaiser filter's, so the stopband halves to about 90 dB
    and the Kaiser filter's -6 dB point becomes the factor's -3 dB point.
 3. The first 85 taps, with the last two faded by a raised-cosine taper so the tail
    ends below 1e-6 (the cut lies far below the stopband).
 4. Rounded to single precision, then each polyphase half (even and odd taps) is
    corrected in its last bits so that its exact sum is 0.5: the decimator's DC gain
    and both interpolator phases' DC gains are then exactly 1 before the rounding of
    the dot product itself.
"""
import cmath
import math
import os
import struct
import sys
from fractions import Fraction

TAPS = 85
KAISER_LENGTH = 2 * TAPS - 1
CUTOFF = 0.2128
BETA = 19.5
FFT_SIZE = 16384
TAPER = 2


def fft(values, inverse=False):
    n = len(values)
    a = list(values)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            a[i], a[j] = a[j], a[i]
    length = 2
    sign = 1 if inverse else -1
    while length <= n:
        w = cmath.exp(sign * 2j * math.pi / length)
        half = length // 2
        twiddles = [w ** k for k in range(half)]
        for start in range(0, n, length):
            for k in range(half):
                u = a[start + k]
                v = a[start + k + half] * twiddles[k]
                a[start + k] = u + v
                a[start + k + half] = u - v
        length <<= 1
    if inverse:
        a = [x / n for x in a]
    return a


def bessel_i0(x):
    total = term = 1.0
    k = 1
    while True:
        term *= (x / (2 * k)) ** 2
        total += term
        k += 1
        if term < 1e-17 * total:
            return total


def kaiser_sinc():
    mid = (KAISER_LENGTH - 1) / 2
    taps = []
    for n in range(KAISER_LENGTH):
        x = n - mid
        sinc = 2 * CUTOFF if x == 0 else math.sin(2 * math.pi * CUTOFF * x) / (math.pi * x)
        window = bessel_i0(BETA * math.sqrt(max(0.0, 1 - (x / mid) ** 2))) / bessel_i0(BETA)
        taps.append(sinc * window)
    total = sum(taps)
    return [t / total for t in taps]


def minimum_phase_factor(taps):
    spectrum = fft(taps + [0.0] * (FFT_SIZE - len(taps)))
    half_log = [0.5 * math.log(max(abs(v), 1e-300)) for v in spectrum]
    cepstrum = [v.real for v in fft(half_log, inverse=True)]
    folded = [0.0] * FFT_SIZE
    folded[0] = cepstrum[0]
    folded[FFT_SIZE // 2] = cepstrum[FFT_SIZE // 2]
    for k in range(1, FFT_SIZE // 2):
        folded[k] = 2 * cepstrum[k]
    factor = fft([cmath.exp(v) for v in fft(folded)], inverse=True)
    return [v.real for v in factor]


def to_f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def exact_half_sums(taps):
    """Single-precision taps whose even and odd halves each sum exactly to 1/2."""
    taps = [to_f32(t) for t in taps]
    for phase in (0, 1):
        index = list(range(phase, TAPS, 2))
        for _ in range(8):
            residual = Fraction(1, 2) - sum(Fraction(taps[k]) for k in index)
            if residual == 0:
                break
            for k in sorted(index, key=lambda k: -abs(taps[k])):
                if residual == 0:
                    break
                candidate = to_f32(float(Fraction(taps[k]) + residual))
                residual -= Fraction(candidate) - Fraction(taps[k])
                taps[k] = candidate
        if sum(Fraction(taps[k]) for k in index) != Fraction(1, 2):
            sys.exit('could not make the polyphase sums exact')
    return taps


def design():
    factor = minimum_phase_factor(kaiser_sinc())[:TAPS]
    for i in range(TAPER):
        k = TAPS - TAPER + i
        factor[k] *= 0.5 * (1 + math.cos(math.pi * (i + 1) / (TAPER + 1)))
    return exact_half_sums(factor)


def response(taps, f):
    return sum(t * cmath.exp(-2j * math.pi * f * n) for n, t in enumerate(taps))


def db(taps, f):
    return 20 * math.log10(abs(response(taps, f)))


def group_delay(taps, f, step=1e-5):
    lo = max(f - step, 0.0)
    hi = f + step
    return cmath.phase(response(taps, lo) / response(taps, hi)) / (2 * math.pi * (hi - lo))


def report(taps):
    print('first taps:', ' '.join('%.7f' % t for t in taps[:9]))
    print('largest tap: h[%d]' % max(range(TAPS), key=lambda k: taps[k]))
    energy = sum(t * t for t in taps)
    print('energy in the first six taps: %.3f' % (sum(t * t for t in taps[:6]) / energy))
    print('h[84] = %.3g, largest |h[k]| for k >= 70: %.3g' % (taps[84], max(abs(t) for t in taps[70:])))
    print('passband deviation up to 0.18: %.6f dB' % max(abs(db(taps, i * 0.18 / 720)) for i in range(721)))
    for f in (0.19, 0.196, 0.2055, 0.2128, 0.219, 0.25):
        print('  %.4f: %9.4f dB' % (f, db(taps, f)))
    for lo in (0.25, 0.27, 0.30):
        worst = max(db(taps, lo + i * (0.5 - lo) / 2000) for i in range(2001))
        print('attenuation from %.2f: %.2f dB' % (lo, -worst))
    print('group delay:', ', '.join('%.2f at %.2f' % (group_delay(taps, f), f) for f in (0.0, 0.05, 0.10, 0.15, 0.20)))


def write_header(taps, path):
    lines = [
        '#pragma once',
        '',
        '// Generated by tools/design_steep.py; do not edit by hand.',
        '// The 85-tap lowpass prototype of the steep 2x resamplers, h[0] on the newest',
        '// sample. Each polyphase half (even taps, odd taps) sums exactly to 0.5.',
        '',
        '#include <array>',
        '',
        'namespace tarvik::dsp {',
        '',
        'inline constexpr std::array<float, 85> STEEP_TAPS = {',
    ]
    for i in range(0, TAPS, 4):
        lines.append('    ' + ' '.join('%.9gf,' % t for t in taps[i:i + 4]))
    lines += ['};', '', '}  // namespace tarvik::dsp', '']
    with open(path, 'w', encoding='utf-8') as out:
        out.write('\n'.join(lines))


def main():
    taps = design()
    report(taps)
    if '--write' in sys.argv[1:]:
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'steep_taps.h')
        write_header(taps, os.path.normpath(path))
        print('wrote', os.path.normpath(path))


if __name__ == '__main__':
    main()
