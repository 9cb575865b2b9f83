#!/usr/bin/env python3
"""Write the seed corpus of the fuzz targets: small demos of every kind for
the loader target, and argument lists of every job for the args target.

    python3 tests/fuzz/make_corpus.py      # rewrites tests/fuzz/corpus/

Inputs that made a finding are kept in the same folders under names that
start with "found-": those of FOUND below are written here, and any other
found- file is left alone.
"""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
END = 128


def tics(count, size, style=0):
    """count tics of size bytes: style 0 varied bytes with every third 128,
    1 every tic ending in 128, 2 every byte 128."""
    out = bytearray()
    for t in range(count):
        for i in range(size):
            if style == 2 or (style == 1 and i == size - 1):
                out.append(END)
            else:
                n = t * size + i
                out.append(END if n % 3 == 2 else (n * 37 + 11) % 256)
    return bytes(out)


def new_header(version=109, skill=2, episode=1, map_=1, mode=0, flags=(0, 0, 0), viewer=0,
               players=(1, 0, 0, 0)):
    return bytes([version, skill, episode, map_, mode, *flags, viewer, *players])


def old_header(skill=2, episode=1, map_=1, players=(1, 0, 0, 0)):
    return bytes([skill, episode, map_, *players])


def demo(header, count, tic_size=4, extra=0, style=0, end=True):
    players = sum(1 for b in header[-4:] if b == 1) or 1
    return header + tics(count, tic_size * players, style) + tics(1, extra, style) + (bytes([END]) if end else b"")


def le32(v):
    return (v & 0xFFFFFFFF).to_bytes(4, "little")


def pwad(lumps, gap=b""):
    """A PWAD footer: header, the lumps' data (gap before each), directory."""
    data, directory = b"", b""
    for name, body in lumps:
        data += gap
        directory += le32(12 + len(data)) + le32(len(body)) + name.ljust(8, b"\0")
        data += body
    return b"PWAD" + le32(len(lumps)) + le32(12 + len(data)) + data + directory


# The footers engines write after the end marker.
PWAD_FOOTER = pwad([(b"FEATURES", b"Tachyeres pteneres\n0x0000000000000000-0\0\0"),
                    (b"PORTNAME", b"dsda-doom 0.25.6"),
                    (b"CMDLINE", b'-iwad "freedoom2.wad" -complevel 2 ')], gap=b"\n")
TEXT_FOOTER = b'Woof 10.5.1\n-iwad "freedoom2.wad" -complevel vanilla -gameversion 1.9\n'


BOOM_SIG = b"\x1dBoom\xe6"
MBF_SIG = b"\x1dMBF\xe6\x00"


def boom_header(version=202, signature=BOOM_SIG, kind="boom", compat=0, skill=2, episode=1, map_=1, mode=0,
                viewer=0, flags=(0, 0, 0), players=(1, 0, 0, 0), options=25):
    """A header of 200 and up: kind boom200 (301 bytes), boom (109), lxdoom
    (108, no byte 7) or mbf21 (65 + options); the bytes no field takes
    hold a pattern that is never 0, 1 or 128."""
    size = {"boom200": 301, "boom": 109, "lxdoom": 108, "mbf21": 65 + options}[kind]
    h = bytearray((i * 13 + 70) % 256 for i in range(size))
    for i, b in enumerate(h):
        if b < 2 or b == 128:
            h[i] = b + 2
    h[0] = version
    h[1:1 + len(signature[:6])] = signature[:6]
    first = 7 if kind in ("lxdoom", "mbf21") else 8
    if first == 8:
        h[7] = compat
    h[first:first + 5] = bytes([skill, episode, map_, mode, viewer])
    at = {"boom200": 19, "boom": 19, "lxdoom": 18, "mbf21": 15}[kind]
    h[at:at + 3] = bytes(flags)
    if kind == "mbf21":
        h[32] = options
    presence = {"boom200": 269, "boom": 77, "lxdoom": 76, "mbf21": 33 + options}[kind]
    h[presence:presence + 4] = bytes(players)
    return bytes(h)


def boom_demo(header, count, input_size, players=1, extra=0, style=0):
    return header + tics(count, input_size * players, style) + tics(1, extra, style) + bytes([END])


def be32(v):
    return (v & 0xFFFFFFFF).to_bytes(4, "big")


def dsda_records(count, players, input_size, actions):
    """count records: each player's input, an action byte (taken in turn from
    actions) and 1 byte more for 0x02, 1 for 0x04, 2 for 0x20."""
    out = bytearray()
    k = 0
    for t in range(count):
        for p in range(players):
            a = actions[k % len(actions)]
            k += 1
            out += bytes((t * 31 + p * 7 + i * 3 + 5) % 127 for i in range(input_size))
            out.append(a)
            out += b"\x42" * ((a & 2 != 0) + (a & 4 != 0) + 2 * (a & 0x20 != 0))
    return bytes(out)


def dsda_demo(version, inner, records, count, after=b"", offset_shift=0, count_shift=0, flags=0):
    p = {1: 16, 2: 17, 3: 18}.get(version, 17)
    ext = b"\xff\x1dDSDA\xe6" + bytes([version]) + be32(p + len(inner) + len(records) + offset_shift) + \
        be32(count + count_shift)
    if version in (2, 3):
        ext += bytes([flags])
    if version == 3:
        ext += b"\x00"
    return ext + inner + records + bytes([END]) + after


LOADER = {
    # accepted demos of both layouts
    "new-1p.lmp": demo(new_header(), 10),
    "new-4p-coop.lmp": demo(new_header(players=(1, 1, 1, 1), viewer=3), 6),
    "new-2p-partial.lmp": demo(new_header(players=(0, 1, 0, 1), viewer=1, mode=1), 7, extra=5),
    "new-3p-heretic.lmp": demo(new_header(players=(1, 1, 1, 0), mode=2), 5, tic_size=6),
    "new-4p-heretic-partial.lmp": demo(new_header(players=(1, 1, 1, 1)), 4, tic_size=6, extra=23),
    "new-ep4-flags.lmp": demo(new_header(version=104, skill=4, episode=4, map_=9, flags=(7, 255, 2)), 3),
    "new-ep1-map32.lmp": demo(new_header(episode=1, map_=32), 2),
    "new-ep1-map9.lmp": demo(new_header(episode=1, map_=9), 2),
    "new-tics-end-128.lmp": demo(new_header(), 8, style=1),
    "new-tics-all-128.lmp": demo(new_header(players=(1, 1, 0, 0)), 8, style=2),
    "new-header-only.lmp": new_header(),
    "new-header-and-end.lmp": demo(new_header(players=(1, 1, 1, 1)), 0),
    "new-long.lmp": demo(new_header(players=(1, 1, 1, 1)), 100, tic_size=6),
    "old-1p.lmp": demo(old_header(), 10),
    "old-2p-partial.lmp": demo(old_header(skill=4, episode=3, map_=9, players=(1, 1, 0, 0)), 5, extra=3),
    "old-red-only.lmp": demo(old_header(skill=0, players=(0, 0, 0, 1)), 4),
    "old-4p-heretic.lmp": demo(old_header(players=(1, 1, 1, 1)), 3, tic_size=6, style=1),
    "old-header-only.lmp": old_header(),
    # Heretic's old demos: episode 5, and flag bits in player 1's byte
    # (0x10 long tics: 7-byte inputs)
    "old-heretic-e5-flags.lmp": old_header(episode=5, map_=9, players=(0x33, 1, 0, 0)) + tics(4, 14) + bytes([END]),
    "old-heretic-long-footer.lmp": old_header(players=(0x11, 0, 0, 0)) + tics(5, 7) + bytes([END]) + TEXT_FOOTER,
    "bad-old-heretic-bit.lmp": demo(old_header(players=(0x41, 0, 0, 0)), 2),
    # footers after the end marker, and files that come near one
    "footer-pwad.lmp": demo(new_header(), 12) + PWAD_FOOTER,
    "footer-text.lmp": demo(new_header(), 9) + TEXT_FOOTER,
    "footer-old-text.lmp": demo(old_header(), 5) + TEXT_FOOTER,
    "footer-heretic-pwad.lmp": demo(new_header(players=(1, 1, 0, 0)), 3, tic_size=6) + PWAD_FOOTER,
    "footer-half-tic-text.lmp": demo(new_header(players=(1, 1, 0, 0)), 4, extra=4) + b"\r\n-iwad doom.wad\r\n",
    "footer-no-tics-pwad.lmp": demo(new_header(), 0) + pwad([(b"PORTNAME", b"\x1b[2Jport")]),
    "footer-near-directory.lmp": demo(new_header(), 6) + PWAD_FOOTER + b"\n",
    "footer-near-text.lmp": demo(new_header(), 6) + TEXT_FOOTER[:-1],
    "footer-near-count.lmp": demo(new_header(), 6) + b"PWAD" + le32(0x10000001) + le32(12) + le32(0) * 2 + b"X" * 8,
    # files too short for their header
    "empty.lmp": b"",
    "short-old.lmp": bytes([3, 1, 1, 1, 0]),
    "short-new.lmp": new_header()[:12],
    # each field of the 13-byte header out of range
    "bad-version-5.lmp": demo(new_header(version=5), 2),
    "bad-version-103.lmp": demo(new_header(version=103), 2),
    "bad-version-110.lmp": demo(new_header(version=110), 2),
    "bad-skill.lmp": demo(new_header(skill=5), 2),
    "bad-episode-0.lmp": demo(new_header(episode=0), 2),
    "bad-episode-5.lmp": demo(new_header(episode=5), 2),
    "bad-map-0.lmp": demo(new_header(map_=0), 2),
    "bad-map-33.lmp": demo(new_header(episode=1, map_=33), 2),
    "bad-map-ep2-10.lmp": demo(new_header(episode=2, map_=10), 2),
    "bad-mode.lmp": demo(new_header(mode=3), 2),
    "bad-viewer.lmp": demo(new_header(viewer=4), 2),
    "bad-flag.lmp": demo(new_header(players=(1, 2, 0, 0)), 2),
    "bad-no-player.lmp": demo(new_header(players=(0, 0, 0, 0)), 2),
    "bad-viewer-absent.lmp": demo(new_header(viewer=2, players=(1, 1, 0, 0)), 2),
    # and of the 7-byte header
    "bad-old-episode.lmp": demo(old_header(episode=4), 2),
    "bad-old-map.lmp": demo(old_header(map_=10), 2),
    "bad-old-flag.lmp": demo(old_header(players=(1, 0, 0, 9)), 2),
    "bad-old-no-player.lmp": demo(old_header(players=(0, 0, 0, 0)), 2),
    # the headers of 111 and 200 and up, and files that come near them
    "v191-1p.lmp": demo(new_header(version=111), 10, tic_size=5),
    "v191-2p-partial-pwad.lmp": demo(new_header(version=111, players=(1, 1, 0, 0)), 6, tic_size=5, extra=5)
    + PWAD_FOOTER,
    "v191-bad-episode.lmp": demo(new_header(version=111, episode=5), 2, tic_size=5),
    "boom200.lmp": boom_demo(boom_header(200, kind="boom200", players=(1, 0, 0, 1), viewer=3), 8, 4, 2),
    "boom200-compat.lmp": boom_demo(boom_header(200, kind="boom200", compat=1), 5, 4),
    "boom201-text.lmp": boom_demo(boom_header(201), 9, 4) + TEXT_FOOTER,
    "boom202-3p.lmp": boom_demo(boom_header(202, players=(1, 1, 1, 0), mode=2, flags=(1, 1, 1)), 7, 4, 3,
                                extra=4),
    "boom202-ep9-map99.lmp": boom_demo(boom_header(202, episode=9, map_=99), 3, 4),
    "mbf203.lmp": boom_demo(boom_header(203, MBF_SIG), 6, 4),
    "lxdoom.lmp": boom_demo(boom_header(203, kind="lxdoom", players=(0, 1, 1, 0), viewer=2), 6, 4, 2),
    "prboom210.lmp": boom_demo(boom_header(210, MBF_SIG), 4, 4),
    "prboom213-heretic.lmp": boom_demo(boom_header(213, MBF_SIG, players=(1, 1, 0, 0)), 4, 6, 2),
    "prboom214-pwad.lmp": boom_demo(boom_header(214, MBF_SIG), 12, 5) + PWAD_FOOTER,
    "mbf21.lmp": boom_demo(boom_header(221, MBF_SIG, kind="mbf21"), 10, 5),
    "mbf21-4p-text.lmp": boom_demo(boom_header(221, MBF_SIG, kind="mbf21", players=(1, 1, 1, 1)), 3, 5, 4)
    + TEXT_FOOTER,
    "mbf21-c23.lmp": boom_demo(boom_header(221, MBF_SIG, kind="mbf21", options=23), 5, 5),
    "mbf21-c0-partial.lmp": boom_demo(boom_header(221, MBF_SIG, kind="mbf21", options=0), 5, 5, extra=3),
    "mbf21-header-only.lmp": boom_header(221, MBF_SIG, kind="mbf21"),
    "near-boom-signature.lmp": boom_demo(boom_header(202, b"\x1dBoom\xe7"), 5, 4),
    "near-mbf-signature.lmp": boom_demo(boom_header(214, b"\x1dMBF\xe6\x01"), 5, 5),
    "near-202-mbf-signature.lmp": boom_demo(boom_header(202, MBF_SIG), 5, 4),
    "near-203-no-signature.lmp": boom_demo(boom_header(203, b"\x1dMBG\xe6\x00"), 5, 4),
    "near-mbf21-c26.lmp": boom_demo(boom_header(221, MBF_SIG, kind="mbf21", options=26), 5, 5),
    "near-mbf21-c255.lmp": boom_demo(boom_header(221, MBF_SIG, kind="mbf21", options=255), 2, 5),
    "near-boom-skill.lmp": boom_demo(boom_header(202, skill=5), 5, 4),
    "near-boom-map100.lmp": boom_demo(boom_header(202, map_=100), 5, 4),
    "near-boom-no-player.lmp": boom_demo(boom_header(202, players=(0, 0, 0, 0)), 5, 4),
    "near-lxdoom-viewer-absent.lmp": boom_demo(boom_header(203, kind="lxdoom", viewer=1), 5, 4),
    "near-mbf21-flag.lmp": boom_demo(boom_header(221, MBF_SIG, kind="mbf21", players=(1, 2, 0, 0)), 5, 5),
    "short-boom-108.lmp": boom_header(202)[:108],
    "short-boom200-300.lmp": boom_header(200, kind="boom200")[:300],
    "short-mbf21-32.lmp": boom_header(221, MBF_SIG, kind="mbf21")[:32],
    "short-mbf21-89.lmp": boom_header(221, MBF_SIG, kind="mbf21")[:89],
    "bad-version-204.lmp": boom_demo(boom_header(204, MBF_SIG), 3, 4),
    "bad-version-209.lmp": boom_demo(boom_header(209, MBF_SIG), 3, 4),
    "bad-version-215.lmp": boom_demo(boom_header(215, MBF_SIG), 3, 4),
    "bad-version-220.lmp": boom_demo(boom_header(220, MBF_SIG), 3, 4),
    "bad-version-222.lmp": boom_demo(boom_header(222, MBF_SIG, kind="mbf21"), 3, 5),
    "bad-version-254.lmp": boom_demo(boom_header(254, MBF_SIG), 3, 4),
    # the DSDA extension, and files that come near it
    "dsda-v1-boom.lmp": dsda_demo(1, boom_header(202), dsda_records(8, 1, 4, [0, 2, 4, 0x20]), 8),
    "dsda-v2-mbf21.lmp": dsda_demo(2, boom_header(221, MBF_SIG, kind="mbf21", players=(1, 1, 0, 0)),
                                   dsda_records(10, 2, 5, [0, 0x26, 1, 0x80]), 10, PWAD_FOOTER),
    "dsda-v3-1p9.lmp": dsda_demo(3, new_header(players=(1, 0, 1, 1), viewer=2),
                                 dsda_records(6, 3, 4, [0x22, 0, 0x04]), 6, TEXT_FOOTER, flags=1),
    "dsda-v2-no-records.lmp": dsda_demo(2, boom_header(203, kind="lxdoom"), b"", 0),
    "near-dsda-count.lmp": dsda_demo(2, boom_header(221, MBF_SIG, kind="mbf21"), dsda_records(5, 1, 5, [0x20]), 5,
                                     count_shift=1),
    "near-dsda-offset.lmp": dsda_demo(2, boom_header(221, MBF_SIG, kind="mbf21"), dsda_records(5, 1, 5, [0x20]),
                                      5, offset_shift=-1),
    "near-dsda-offset-huge.lmp": dsda_demo(2, boom_header(221, MBF_SIG, kind="mbf21"), dsda_records(5, 1, 5, [2]),
                                           5, offset_shift=0x7FFFFF00),
    "near-dsda-after.lmp": dsda_demo(2, boom_header(202), dsda_records(5, 1, 4, [0]), 5, b"junk"),
    "near-dsda-v0.lmp": dsda_demo(0, boom_header(202), dsda_records(5, 1, 4, [0]), 5),
    "near-dsda-v4.lmp": dsda_demo(4, boom_header(202), dsda_records(5, 1, 4, [0]), 5),
    "near-dsda-signature.lmp": b"\xff\x1dDSDB" + dsda_demo(2, boom_header(202), b"", 0)[6:],
    "near-dsda-bad-inner.lmp": dsda_demo(2, boom_header(202, skill=7), dsda_records(5, 1, 4, [0]), 5),
    "near-dsda-records-past-end.lmp": dsda_demo(2, boom_header(221, MBF_SIG, kind="mbf21"),
                                                dsda_records(5, 1, 5, [0x20]), 5)[:-3],
    "short-dsda-15.lmp": dsda_demo(2, b"", b"", 0)[:15],
    "short-dsda-mbf21-40.lmp": dsda_demo(2, boom_header(221, MBF_SIG, kind="mbf21"), b"", 0)[:40],
    "short-dsda-boom-120.lmp": dsda_demo(2, boom_header(202), b"", 0)[:120],
}

ARGS = {
    "usage": [],
    "help": ["-h"],
    "help-after-file": ["a", "/?"],
    "list-one": ["a.lmp"],
    "list-all": ["*.lmp"],
    "list-heretic": ["-heretic", "*"],
    "list-sub": ["sub/*.lmp"],
    "list-none": ["nofile"],
    "two-files": ["a", "b"],
    "no-file": ["-heretic"],
    "bad-option": ["-HELP"],
    "own-help": ["--help"],
    "json-list": ["--json", "*.lmp"],
    "json-heretic": ["-heretic", "--json", "*"],
    "json-none": ["--json", "nofile"],
    "json-ver": ["--json", "-ver", "1.6", "*.lmp"],
    "json-chop": ["--json", "-chop", "1", "a", "out"],
    "ver": ["-ver", "1.6", "*.lmp"],
    "ver-fraction": ["*.lmp", "-ver", "1.45"],
    "ver-bad": ["-ver", "2", "a"],
    "ver-missing": ["a", "-ver"],
    "viewer-cycle": ["-viewer", "*.lmp"],
    "viewer-player": ["-viewer", "2", "four"],
    "viewer-bad": ["-viewer", "7", "a"],
    "viewer-zero": ["-viewer", "0"],
    "ver-viewer": ["-ver", "1.4", "-viewer", "3", "*"],
    "edit-none": ["-ver", "1.9", "nofile"],
    "cut": ["-cut", "2", "5", "a.lmp", "out.lmp"],
    "cut-all": ["-cut", "1", "10", "a", "out"],
    "cut-fraction": ["-cut", "2.5", "3", "part", "out"],
    "cut-refused": ["-cut", "5", "2", "a", "out"],
    "cut-short": ["-cut", "1", "2", "a"],
    "chop": ["-chop", "3", "part.lmp", "out"],
    "chop-refused": ["-chop", "0", "a", "out"],
    "chop-same": ["-chop", "1", "a", "a.lmp"],
    "chop-hard-link": ["-chop", "1", "b.lmp", "hard.lmp"],
    "wait": ["-wait", "35", "part.lmp", "out"],
    "wait-heretic": ["-heretic", "-wait", "2", "b.lmp", "out"],
    "wait-header-only": ["-wait", "1.5", "hdr", "out"],
    "wait-huge": ["-wait", "1e9", "a", "out"],
    "wait-infinite": ["-wait", "1e999", "a", "out"],
    "wait-through-link": ["-wait", "3", "b.lmp", "link.lmp"],
    "wait-bad-in": ["-wait", "3", "bad", "out"],
    "convert": ["-convert", "old.lmp", "new.lmp"],
    "convert-version": ["-convert", "old2", "new", "1.6"],
    "convert-ver-before": ["-ver", "1.7", "-convert", "old", "new"],
    "convert-bad-version": ["-convert", "old", "new", "-heretic"],
    "convert-new-layout": ["-convert", "a", "new"],
    "convert-short": ["/convert", "old"],
    "convert-read-only-out": ["-convert", "old", "ro.lmp"],
    "totext": ["-totext", "a", "t"],
    "totext-heretic": ["-heretic", "-totext", "b.lmp", "t.txt"],
    "totext-bad-in": ["-totext", "bad", "t"],
    "totext-read-only-out": ["-totext", "a", "ro.lmp"],
    "fromtext-not-text": ["-fromtext", "a.lmp", "out"],
    "fromtext-short": ["-fromtext", "a"],
}

# Argument lists that made fuzz_args fail a check.
FOUND = {
    # The write fails at the file-size limit; the job removed the link and
    # left the incomplete demo in a.lmp, with the time of the failed run.
    "found-wait-through-symlink": ["-wait", "100000", "end.lmp", "link.lmp"],
    # The edit of the words that match, with one that matches nothing: the
    # matches are edited and the run ends with 3, as it should; the check
    # that a failed run changes nothing did not know it.
    "found-edit-with-a-word-not-found": ["abc", "-viewer", "abc", "?", "1.6"],
}


def encode(args):
    """Each argument as a free-form argument: byte 255, length, bytes."""
    out = bytearray()
    for a in args:
        b = a.encode()
        assert len(b) < 32
        out += bytes([255, len(b)]) + b
    return bytes(out)


def write(folder, files):
    path = os.path.join(CORPUS, folder)
    os.makedirs(path, exist_ok=True)
    for name in os.listdir(path):
        if not name.startswith("found-"):
            os.remove(os.path.join(path, name))
    for name, data in files.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write("loader", LOADER)
    write("args", {name: encode(args) for name, args in {**ARGS, **FOUND}.items()})
