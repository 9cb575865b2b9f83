#!/usr/bin/env python3
"""Write the small example demos of this folder, byte by byte.

    python3 make_examples.py [folder]     (default: the folder of this script)
    python3 make_examples.py --check [folder]
                                          exit 1 unless every demo there has
                                          exactly the bytes made here

demo1.lmp    13-byte header, version 1.9, one player (Green), MAP01 of the
             32-map game, skill 4, 2100 tics (one minute)
old.lmp      7-byte header (versions 1.0 to 1.2), Green and Indigo, E1M3,
             skill 3, 1500 tics
coop4.lmp    13-byte header, version 1.9, four players in cooperative play,
             E3M4, recorded by Brown, 350 tics
partial.lmp  13-byte header, one player, 2100 whole tics and half of one more:
             the last tic record lacks 2 bytes
invalid.lmp  13-byte header with episode 5, which no game has: rejected
heretic.lmp  Heretic demo: 7-byte header, one player, E1M1, skill 3, 1050
             tics (30 seconds) of 6-byte inputs; read it with -heretic

The tic records hold plausible input (forward, side, turn, buttons, and for
Heretic looking/flying and artifact) and never the byte 128, which only the
end marker holds.
"""
import os
import sys

END_MARKER = 128


def header13(version=109, skill=2, episode=1, map_=1, mode=0, respawn=0,
             fast=0, nomonsters=0, viewer=0, players=(1, 0, 0, 0)):
    return bytes([version, skill, episode, map_, mode, respawn, fast,
                  nomonsters, viewer, *players])


def header7(skill=2, episode=1, map_=1, players=(1, 0, 0, 0)):
    return bytes([skill, episode, map_, *players])


def tic(t, p):
    """One player's 4-byte input in tic t: run forward, strafe and turn a
    little, fire now and then."""
    forward = 25 if (t // 70 + p) % 4 else 50
    side = (0, 10, 0, 256 - 10)[(t // 35 + p) % 4]
    turn = ((t * 3 + p * 7) % 17) - 8
    buttons = 1 if (t + p * 5) % 20 == 0 else 0
    return bytes([forward, side, turn & 0xFF, buttons])


def heretic_tic(t, p):
    """One player's 6-byte Heretic input in tic t: DOOM's four bytes, then
    look up or down now and then, and no artifact."""
    look = (0, 1, 0, 2)[(t // 105 + p) % 4]
    return tic(t, p) + bytes([look, 0])


def tics(count, players, input_=tic):
    present = [p for p in range(4) if players[p] == 1]
    out = bytearray()
    for t in range(count):
        for p in present:
            out += input_(t, p)
    assert END_MARKER not in out
    return bytes(out)


def examples():
    solo = (1, 0, 0, 0)
    yield "demo1.lmp", header13(skill=3) + tics(2100, solo) + bytes([END_MARKER])
    two = (1, 1, 0, 0)
    yield "old.lmp", header7(skill=2, episode=1, map_=3, players=two) + \
        tics(1500, two) + bytes([END_MARKER])
    four = (1, 1, 1, 1)
    yield "coop4.lmp", header13(episode=3, map_=4, viewer=2, players=four) + \
        tics(350, four) + bytes([END_MARKER])
    # Half a tic record after 2100 whole ones, then the end marker.
    yield "partial.lmp", header13(skill=3) + tics(2100, solo) + \
        tics(2101, solo)[-4:-2] + bytes([END_MARKER])
    yield "invalid.lmp", header13(episode=5) + tics(35, solo) + bytes([END_MARKER])
    yield "heretic.lmp", header7(skill=2, episode=1, map_=1, players=solo) + \
        tics(1050, solo, heretic_tic) + bytes([END_MARKER])


def main():
    args = sys.argv[1:]
    check = args[:1] == ["--check"]
    if check:
        args = args[1:]
    folder = args[0] if args else os.path.dirname(os.path.abspath(__file__))
    stale = []
    for name, data in examples():
        path = os.path.join(folder, name)
        if check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except FileNotFoundError:
                stale.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("not as make_examples.py makes them:", " ".join(stale))
        sys.exit(1)


if __name__ == "__main__":
    main()
