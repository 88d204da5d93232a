#!/usr/bin/env python3
"""Synthesises the program's alert sounds into a folder.

    generate_sounds.py FOLDER NAME.wav...

Writes each named file (16-bit PCM mono WAV) into FOLDER; a name this script has no sound for is
an error. Standard library only, and the same bytes on every run. Every sound is short (at most
0.6 s), peaks well below full scale, and fades in and out so that it starts and ends without a
click. The families tell the events apart by ear: soft bells for one-to-one messages, a marimba
for conferences, plain soft tones for contacts coming and going, a rattle for a buzz.
"""

import math
import os
import struct
import sys
import wave

RATE = 44100
LONGEST = 0.6
FADE_IN = 0.004
FADE_OUT = 0.03
RELEASE = 0.02


def note(name):
    """The frequency of a note such as "A5" or "F#4" (equal temperament, A4 = 440 Hz)."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semitone = steps[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semitone += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semitone -= 1
        rest = rest[1:]
    return 440.0 * 2.0 ** ((semitone + 12 * (int(rest) - 4)) / 12.0)


class Track:
    def __init__(self, seconds):
        assert seconds <= LONGEST
        self.samples = [0.0] * int(seconds * RATE)

    def add(self, start, voice):
        first = int(start * RATE)
        for i, value in enumerate(voice):
            at = first + i
            if at >= len(self.samples):
                break
            self.samples[at] += value


def voice(seconds, frequency, partials, decay, attack=0.005, glide_to=None, tremolo=None, gate=None):
    """One sounding note: `partials` are (ratio, level, decay factor); the pitch may glide
    linearly to `glide_to`; `tremolo` is (rate, depth); `gate` a function of time in 0..1."""
    count = int(seconds * RATE)
    # Every note ends with a short release, so that one cut short under the next makes no click.
    release = min(RELEASE, seconds / 4)
    out = []
    phase = 0.0
    for i in range(count):
        t = i / RATE
        f = frequency if glide_to is None else frequency + (glide_to - frequency) * t / seconds
        phase += 2.0 * math.pi * f / RATE
        value = 0.0
        for ratio, level, speed in partials:
            if f * ratio < RATE / 2.2:
                value += level * math.exp(-decay * speed * t) * math.sin(ratio * phase)
        value *= min(1.0, t / attack) if attack > 0 else 1.0
        if tremolo:
            rate, depth = tremolo
            value *= 1.0 - depth * (0.5 + 0.5 * math.cos(2.0 * math.pi * rate * t))
        if gate:
            value *= gate(t)
        left = seconds - t
        if left < release:
            value *= 0.5 - 0.5 * math.cos(math.pi * left / release)
        out.append(value)
    return out


BELL = [(1.0, 1.0, 1.0), (2.0, 0.32, 1.7), (3.01, 0.12, 2.4), (4.16, 0.07, 3.2)]
MARIMBA = [(1.0, 1.0, 1.0), (3.93, 0.28, 3.5), (9.54, 0.06, 6.0)]
SOFT = [(1.0, 1.0, 1.0), (2.0, 0.12, 1.5)]
REED = [(1.0, 1.0, 1.0), (3.0, 0.3, 1.3), (5.0, 0.12, 1.6), (7.0, 0.05, 2.0)]


def bell(pitch, seconds=0.5, decay=6.0):
    return voice(seconds, note(pitch), BELL, decay, attack=0.003)


def marimba(pitch, seconds=0.3):
    return voice(seconds, note(pitch), MARIMBA, 14.0, attack=0.002)


def soft(pitch, seconds, decay=4.0, glide_to=None):
    return voice(seconds, note(pitch), SOFT, decay, attack=0.012,
                 glide_to=note(glide_to) if glide_to else None)


def knock(frequency, seconds=0.1):
    return voice(seconds, frequency, [(1.0, 1.0, 1.0), (2.76, 0.35, 1.8)], 45.0, attack=0.001)


def burst(start, end, edge=0.012):
    """A gate open from `start` to `end` seconds with raised-cosine edges."""
    def gate(t):
        if t < start or t > end:
            return 0.0
        rise = min(1.0, (t - start) / edge, (end - t) / edge)
        return 0.5 - 0.5 * math.cos(math.pi * rise)
    return gate


def bursts(*spans):
    """A gate open over each (start, end) span in seconds."""
    gates = [burst(start, end) for start, end in spans]
    return lambda t: sum(gate(t) for gate in gates)


def mix(seconds, *parts):
    """A track of that length with each (start, samples) part added at its start."""
    track = Track(seconds)
    for start, samples in parts:
        track.add(start, samples)
    return track


def trilled(seconds, frequencies, partials, tremolo, spans):
    """Steady tones with a tremolo, heard in bursts over the spans."""
    gate = bursts(*spans)
    tones = (voice(seconds, frequency, partials, 0.0, attack=0.0, tremolo=tremolo, gate=gate)
             for frequency in frequencies)
    return mix(seconds, *((0.0, tone) for tone in tones))


def new_conversation():
    # Two bells up a fifth: someone new is talking.
    return mix(0.58, (0.0, bell("C6", 0.58)), (0.13, bell("G6", 0.45)))


def received():
    # One soft bell.
    return mix(0.5, (0.0, bell("A5", 0.5, decay=7.0)))


def conference_received():
    return mix(0.42, (0.0, marimba("F5", 0.3)), (0.11, marimba("C6", 0.31)))


def whiteboard():
    # A quick swish up and back, like a stroke of a pen.
    seconds = 0.32
    window = burst(0.0, seconds, edge=seconds / 2)
    return mix(seconds, (0.0, voice(seconds, 520.0, SOFT, 0.5, attack=0.0, glide_to=1560.0, gate=window)))


def buzz():
    # A low band-limited sawtooth that rattles, twice.
    saw = [(float(n), 1.0 / n, 1.0) for n in range(1, 40)]
    return trilled(0.52, (140.0,), saw, (28.0, 0.55), ((0.0, 0.22), (0.29, 0.51)))


def sent():
    # A short blip going up and away.
    return mix(0.14, (0.0, voice(0.14, 880.0, SOFT, 18.0, attack=0.004, glide_to=1480.0)))


def ring():
    # Two trilled rings of a two-tone bell.
    return trilled(0.6, (1180.0, 1480.0), [(1.0, 0.5, 1.0)], (20.0, 0.8), ((0.0, 0.25), (0.33, 0.58)))


def conference_invitation():
    # A marimba arpeggio up to the octave.
    pitches = ("C5", "E5", "G5", "C6")
    return mix(0.58, *((0.09 * i, marimba(pitch, 0.58 - 0.09 * i)) for i, pitch in enumerate(pitches)))


def file_transfer():
    # Tick-tock of a wood block, and a third, higher tick.
    return mix(0.36, (0.0, knock(1250.0)), (0.11, knock(940.0)), (0.22, knock(1570.0, 0.14)))


def two_soft_notes(first, second):
    """A short soft note, then a longer one."""
    return mix(0.5, (0.0, soft(first, 0.22, decay=5.0)), (0.16, soft(second, 0.34, decay=4.5)))


def online():
    # Two soft notes going up.
    return two_soft_notes("C5", "G5")


def offline():
    # The same two notes going down.
    return two_soft_notes("G5", "C5")


def contact_returns():
    # A soft tone sliding up.
    return mix(0.4, (0.0, soft("B4", 0.4, decay=3.0, glide_to="E5")))


def contact_away():
    # A soft tone sliding down.
    return mix(0.4, (0.0, soft("E5", 0.4, decay=3.0, glide_to="B4")))


def detached():
    # Two hollow low notes falling a fifth.
    return mix(0.55, (0.0, voice(0.25, note("E4"), REED, 5.0, attack=0.01)),
               (0.2, voice(0.35, note("A3"), REED, 5.0, attack=0.01)))


# Peak of each sound as a share of full scale: the rattle and the ring are loud by nature.
SOUNDS = {
    "New.wav": (new_conversation, 0.5),
    "Received.wav": (received, 0.45),
    "Conf-Received.wav": (conference_received, 0.45),
    "Whiteboard.wav": (whiteboard, 0.4),
    "Buzz.wav": (buzz, 0.38),
    "Sent.wav": (sent, 0.35),
    "Ring.wav": (ring, 0.35),
    "Conf-Invite.wav": (conference_invitation, 0.5),
    "File Transfer.wav": (file_transfer, 0.5),
    "Online.wav": (online, 0.45),
    "Offline.wav": (offline, 0.45),
    "Return.wav": (contact_returns, 0.42),
    "Away.wav": (contact_away, 0.42),
    "Detached.wav": (detached, 0.45),
}


def finish(samples, peak):
    """Scales to the peak and fades both ends so that the sound starts and ends at zero."""
    loudest = max(abs(s) for s in samples) or 1.0
    scaled = [s * peak / loudest for s in samples]
    count = len(scaled)
    fade_in = int(FADE_IN * RATE)
    fade_out = int(FADE_OUT * RATE)
    for i in range(min(fade_in, count)):
        scaled[i] *= 0.5 - 0.5 * math.cos(math.pi * i / fade_in)
    for i in range(min(fade_out, count)):
        scaled[count - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / fade_out)
    return scaled


def write(path, samples):
    frames = struct.pack("<%dh" % len(samples), *(int(round(s * 32767)) for s in samples))
    temporary = path + ".part"
    with wave.open(temporary, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)
    os.replace(temporary, path)


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    folder = argv[1]
    unknown = [name for name in argv[2:] if name not in SOUNDS]
    if unknown:
        print("No sound is made for: " + ", ".join(unknown), file=sys.stderr)
        return 1
    os.makedirs(folder, exist_ok=True)
    for name in argv[2:]:
        make, peak = SOUNDS[name]
        write(os.path.join(folder, name), finish(make().samples, peak))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
