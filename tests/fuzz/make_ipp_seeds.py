#!/usr/bin/env python3
"""Writes the seeds of fuzz_ipp_attributes: IPP responses as a print server
sends them (RFC 8010's encoding), some with the text a hostile server
might put in them, and one cut short.

Run from the source tree: tests/fuzz/make_ipp_seeds.py
"""
import os
import struct

INTEGER, BOOLEAN, ENUM = 0x21, 0x22, 0x23
TEXT, NAME, KEYWORD, CHARSET, LANGUAGE = 0x41, 0x42, 0x44, 0x47, 0x48
OPERATION, JOB, PRINTER, END = 0x01, 0x02, 0x04, 0x03


def value(tag, data):
    if tag in (INTEGER, ENUM):
        return struct.pack(">i", data)
    if tag == BOOLEAN:
        return bytes([1 if data else 0])
    return data if isinstance(data, bytes) else data.encode()


def attribute(tag, name, *values):
    out = b""
    for i, each in enumerate(values):
        key = name.encode() if i == 0 else b""
        data = value(tag, each)
        out += bytes([tag]) + struct.pack(">H", len(key)) + key
        out += struct.pack(">H", len(data)) + data
    return out


def message(status, groups):
    out = struct.pack(">BBHi", 2, 0, status, 1)
    out += bytes([OPERATION]) + attribute(CHARSET, "attributes-charset", "utf-8")
    out += attribute(LANGUAGE, "attributes-natural-language", "en")
    for tag, attributes in groups:
        out += bytes([tag]) + b"".join(attributes)
    return out + bytes([END])


SEEDS = {
    "stopped-queue.ipp": message(0, [(PRINTER, [
        attribute(ENUM, "printer-state", 5),
        attribute(TEXT, "printer-state-message", "Paper jam in tray 2"),
        attribute(KEYWORD, "printer-state-reasons", "paused", "media-jam-error"),
        attribute(BOOLEAN, "printer-is-accepting-jobs", True)])]),
    "rejecting-queue-controls.ipp": message(0, [(PRINTER, [
        attribute(ENUM, "printer-state", 3),
        attribute(TEXT, "printer-state-message",
                  b"Toner\x1b[2J replaced\r\n\xc2\x9b31m back \xff\xfe at noon \xe2\x80\xa6"),
        attribute(KEYWORD, "printer-state-reasons", "none"),
        attribute(BOOLEAN, "printer-is-accepting-jobs", False)])]),
    "aborted-job.ipp": message(0, [(JOB, [
        attribute(INTEGER, "job-id", 7),
        attribute(ENUM, "job-state", 8),
        attribute(KEYWORD, "job-state-reasons", "job-aborted-by-system"),
        attribute(TEXT, "job-state-message", "Filter failed"),
        attribute(TEXT, "job-printer-state-message", "Out of paper"),
        attribute(KEYWORD, "job-printer-state-reasons", "media-empty-error")])]),
    "completed-job-many-reasons.ipp": message(0, [(JOB, [
        attribute(ENUM, "job-state", 9),
        attribute(KEYWORD, "job-state-reasons",
                  *["job-completed-with-warnings-%d" % i for i in range(40)])])]),
    "printers.ipp": message(0, [(PRINTER, [attribute(NAME, "printer-name", name)])
                                for name in ["ps", "office-2", "bad/name", "LPT1",
                                             "with blank", "x" * 40, "caf\u00e9",
                                             "Laser_Hall"]]),
}
SEEDS["printers-cut.ipp"] = SEEDS["printers.ipp"][:90]

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "ipp_attributes")
os.makedirs(folder, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)
