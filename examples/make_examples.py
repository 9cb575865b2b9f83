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
mbf21.lmp    MBF21 demo as woof records it: the 90-byte MBF21 header (25
             option bytes), one player, MAP07, skill 4, 1050 tics of 5-byte
             inputs (long tics), then woof's footer of text lines
dsda.lmp     dsda-doom's -dsdademo: the DSDA extension (version 2, the end
             marker's offset and the tic count), the MBF21 header, 700
             records of 5-byte input and an action byte on MAP01, skill 4,
             then dsda-doom's footer, a PWAD of FEATURES (with the demo's
             signature), PORTNAME and CMDLINE
longtics.lmp 13-byte header, version 1.91 (long tics: 5-byte inputs), MAP02,
             skill 3, 1400 tics (40 seconds), with dsda-doom's footer

The tic records hold plausible input (forward, side, turn, buttons, and for
Heretic looking/flying and artifact) and never the byte 128, which only the
end marker holds.
"""
import hashlib
import os
import struct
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


def long_tic(t, p):
    """One player's 5-byte long-tic input in tic t: DOOM's forward and side
    moves, the turn as 16 bits (low byte first) in finer steps than the
    short tic's one byte, the buttons."""
    short = tic(t, p)
    turn = (((t * 5 + p * 3) % 23) - 11) * 100
    return bytes([short[0], short[1]]) + struct.pack("<h", turn) + short[3:]


def dsda_record(t, p):
    """One player's part of a DSDA tic record: the long-tic input, then the
    action byte, 0 for a tic without save, load or other action."""
    return long_tic(t, p) + bytes([0])


def tics(count, players, input_=tic):
    present = [p for p in range(4) if players[p] == 1]
    out = bytearray()
    for t in range(count):
        for p in present:
            out += input_(t, p)
    assert END_MARKER not in out
    return bytes(out)


# The MBF21 header as woof and dsda-doom write it for one player: version
# 221, the MBF signature, skill, episode, map, play mode and recording
# player, the engine's option bytes, the three flags (-respawn, -fast,
# -nomonsters), the random seed, more options, the count of the option
# bytes that follow (25) and those bytes, then the presence bytes of 32
# players.
MBF_SIGNATURE = bytes([0x1D]) + b"MBF" + bytes([0xE6, 0])
MBF21_OPTIONS = bytes([1, 0, 0, 128, 0, 1, 1, 0, 1, 0])
MBF21_COMP = bytes([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0,
                    0, 0, 0, 1, 1, 0, 1])


def mbf21_header(skill, episode, map_, seed, players=(1, 0, 0, 0)):
    return bytes([221]) + MBF_SIGNATURE + bytes([skill, episode, map_, 0, 0]) + \
        bytes([1, 0, 1]) + bytes([0, 0, 0]) + struct.pack(">I", seed) + \
        MBF21_OPTIONS + bytes([len(MBF21_COMP)]) + MBF21_COMP + \
        bytes(players) + bytes(28)


def dsda_extension(end_offset, count):
    """The DSDA extension of version 2: byte 255, the DSDA signature, the
    version, the end marker's offset and the tic count (big-endian), a
    flags byte."""
    return bytes([255, 0x1D]) + b"DSDA" + bytes([0xE6, 2]) + \
        struct.pack(">II", end_offset, count) + bytes([0])


def woof_footer(command_line):
    """woof's footer: a line with its name and version, then a line with
    the command line."""
    return b"Woof 10.5.1\n" + command_line + b"\n"


def dsda_footer(demo, command_line):
    """dsda-doom's footer: a PWAD of three lumps with a line end before
    each and after the last, the directory at the end. FEATURES holds the
    feature text, then 0x, the feature number (16 hex digits) and the MD5
    of the demo through its end marker and the number as 8 bytes, least
    significant first."""
    number = 0
    signature = hashlib.md5(demo + struct.pack("<Q", number)).hexdigest()
    features = b"Tachyeres pteneres\n" + b"0x%016x-" % number + \
        signature.encode() + bytes(4)
    lumps = [(b"FEATURES", features), (b"PORTNAME", b"dsda-doom 0.25.6"),
             (b"CMDLINE", command_line)]
    data, directory = b"\n", b""
    for name, lump in lumps:
        data += b"\n"
        directory += struct.pack("<II", 12 + len(data), len(lump)) + \
            name.ljust(8, b"\0")
        data += lump
    data += b"\n"
    return b"PWAD" + struct.pack("<II", len(lumps), 12 + len(data)) + \
        data + directory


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
    yield "mbf21.lmp", mbf21_header(3, 1, 7, 0x6B3BB459) + \
        tics(1050, solo, long_tic) + bytes([END_MARKER]) + \
        woof_footer(b'-iwad "freedoom2.wad"')
    inner = mbf21_header(3, 1, 1, 0xD677707B)
    records = tics(700, solo, dsda_record)
    end = len(dsda_extension(0, 0)) + len(inner) + len(records)
    demo = dsda_extension(end, 700) + inner + records + bytes([END_MARKER])
    yield "dsda.lmp", demo + dsda_footer(demo, b'-iwad "freedoom2.wad" ')
    demo = header13(version=111, skill=2, map_=2) + tics(1400, solo, long_tic) + \
        bytes([END_MARKER])
    yield "longtics.lmp", demo + \
        dsda_footer(demo, b'-iwad "freedoom2.wad" -complevel 2 ')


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
