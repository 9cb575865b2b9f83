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
    "bad-option": ["--help"],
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
}

# Argument lists that made fuzz_args fail a check.
FOUND = {
    # The write fails at the file-size limit; the job removed the link and
    # left the incomplete demo in a.lmp, with the time of the failed run.
    "found-wait-through-symlink": ["-wait", "100000", "end.lmp", "link.lmp"],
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
