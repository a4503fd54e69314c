#!/usr/bin/python3
"""Writes the fuzz target's seed inputs into fuzz/seeds/, in its token format
(see fuzz_update.cpp): the edge cases and the self-check's fixtures."""

import os
import struct

SMALL_MIN, SMALL_MAX = -16, 47
EXTREMES = {-(2**31): 0, 2**31 - 1: 1, 0: 2, -1: 3}


def ids(values):
    out = bytearray()
    for v in values:
        if SMALL_MIN <= v <= SMALL_MAX:
            out.append(v + 16)  # 0x00-0x3F
        elif v in EXTREMES:
            out += bytes([0xF2, EXTREMES[v]])
        else:
            out += b"\xf0" + struct.pack("<i", v)
    return bytes(out)


def run(start, count):
    out = bytearray()
    while count > 0:
        step = min(count, 255)
        out += b"\xf1" + struct.pack("<iB", start, step)
        start, count = start + step, count - step
    return bytes(out)


def multiples(m, first, count):
    """count multiples of m from first * m, as 0xF3 tokens."""
    out = bytearray()
    while count > 0:
        step = min(count, 255)
        out += b"\xf3" + struct.pack("<HHB", m, first, step)
        first, count = first + step, count - step
    return bytes(out)


def progression(start, step, count):
    """count ids from start, step apart (32 bits, wrapping), as 0xF4 tokens."""
    out = bytearray()
    while count > 0:
        n = min(count, 255)
        out += b"\xf4" + struct.pack("<IIB", start & 0xFFFFFFFF, step & 0xFFFFFFFF, n)
        start, count = start + n * step, count - n
    return bytes(out)


def colliding_unfolded_and_folded(bits, count):
    """The start and step of count ids that FrameUpdater's table, of 2^bits
    slots, puts in one slot with the identity, and in one or two with the bits
    above folded in: ids q table sizes apart lie q blocks apart, and the fold
    shifts their slots by q 0x9E3779B1 mod 2^32, which for some q is small."""
    blocks = (1 << (32 - bits)) // (count + 1)
    best = min(range(1, blocks), key=lambda q: (q * 0x9E3779B1) & 0xFFFFFFFF)
    return 1 << bits, best << bits  # from block 1, slot 0


def seed(list_bytes, candidate_bytes):
    return list_bytes + b"\xff" + candidate_bytes


# 36 ids, 48 in one update: a table of 128 slots.
COLLIDING_START, COLLIDING_STEP = colliding_unfolded_and_folded(7, 36)

SEEDS = {
    "mixed_fixture": seed(ids([10, 20, 30, 40, 50]), ids([20, 30, 60, 70, 80])),
    "empty_candidates": seed(ids([1, 2, 3, 4, 5]), b""),
    "empty_list_repeats": seed(b"", ids([3, 1, 3, 2])),
    "listed_copies": seed(ids([5, 5, 7]), ids([5])),
    "kept_order": seed(ids([4, 9]), ids([9, 4])),
    "kept_then_new": seed(ids([7, 8]), ids([9, 7])),
    "negatives_and_extremes": seed(ids([0, -1, -2, 3, -(2**31), 2**31 - 1]),
                                   ids([-2, 0, -5, 2**31 - 1, 123456789])),
    "self_check_shape_500": seed(run(1, 500), run(1, 250) + run(501, 250)),
    "front_removals": seed(run(1, 600), run(301, 600)),
    # Ids that share a bucket, for the bucket counts of both standard
    # libraries' std::unordered_set<int>. libstdc++: 313 when reserved for 300
    # elements, 17 for 16, and 541 once 500 were inserted; libc++: 307, 16 and
    # 797.
    "colliding_candidate_set": seed(multiples(313, 1, 300), multiples(313, 1, 300)),
    "few_candidates_one_residue": seed(multiples(17, 257, 480), multiples(17, 1, 16)),
    "colliding_grown_set": seed(multiples(541, 1, 500), run(1, 200)),
    "colliding_candidate_set_libcxx": seed(multiples(307, 1, 300), multiples(307, 1, 300)),
    "few_candidates_one_residue_libcxx": seed(multiples(16, 257, 480), multiples(16, 1, 16)),
    "colliding_grown_set_libcxx": seed(multiples(797, 1, 500), run(1, 200)),
    # FrameUpdater's table: 640 ids take 2,048 slots, and runs of 32 ids 2,048
    # apart share its first 40 slots (32 varying low bits are too many for
    # the table to rotate out) until the bits above are folded in; 48 ids
    # take 128 slots, and these collide folded too, until the table is keyed.
    "frame_repeated_low_bits": seed(
        b"".join(run(k * 2048, 32) for k in range(1, 11)),
        b"".join(run(k * 2048 + 8, 32) for k in range(1, 11))),
    "frame_colliding_folded": seed(
        progression(COLLIDING_START, COLLIDING_STEP, 24),
        progression(COLLIDING_START, COLLIDING_STEP, 12)
        + progression(COLLIDING_START + 24 * COLLIDING_STEP, COLLIDING_STEP, 12)),
    # 60 multiples of 2^20 enter a table of 1,024 slots within its budget;
    # given back from the report as candidates, to a list of them, they make
    # the table of 256 slots escalate. The last byte, odd, picks entered().
    "frame_report_as_candidates_escalates": seed(
        run(600, 400), progression(1 << 20, 1 << 20, 60) + ids([1])),
    # The kinds of ids that engines hand out, picked by the last byte, a
    # small id v (byte v + 16; kind (byte >> 2) % 10): 4 the scoped enum, 8
    # the struct by its index, 12 by its fields, 16 pointers, 20 the handle
    # tagged apart in each copy. Listed copies, repeated candidates, and a run
    # long enough for the table.
    "kind_enum": seed(ids([1, 2, 3, 2]) + run(100, 150), ids([3, 5, 3]) + run(120, 150) + ids([4])),
    "kind_struct_by_index": seed(ids([1, 2, 3, 2]) + run(100, 150),
                                 ids([3, 5, 3]) + run(120, 150) + ids([8])),
    "kind_struct_by_fields": seed(ids([1, 2, 3, 2]) + run(1 << 16, 150),
                                  ids([3, 5, 3]) + run((1 << 16) + 20, 150) + ids([12])),
    "kind_pointer": seed(ids([0, -1, -2, 3, 3]) + run(100, 150),
                         ids([-2, 0, 7, -(2**31)]) + run(120, 150) + ids([16])),
    "kind_tagged": seed(ids([7, 9, 7, 11]) + run(100, 150),
                        ids([7, 7, 13, 9, 13]) + run(120, 150) + ids([20])),
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
