"""qwkreader -- a small offline mail reader for the tests, written from the
published QWK and REP layouts alone (none of the board's code): it opens a
QWK packet as a caller's reader does and writes a REP packet of replies.

The layouts, as the QWK format documents give them:

- The packet is a ZIP archive.  CONTROL.DAT is lines of text ended by
  CR LF: board name, city, phone, sysop, "serial,BBSID", creation date
  and time, the caller's name, the menu name, "0", the number of
  messages, the number of conferences less one, then each conference as
  two lines (number, name), then the names of the welcome, news and
  goodbye screens.
- MESSAGES.DAT is 128-byte records.  Record 1 is the producer's text;
  each message is a header record and its text records.  The header:
  status (1), number (7), date MM-DD-YY (8), time HH:MM (5), to (25),
  from (25), subject (25), password (12), reference number (8), the
  count of records including the header (6), 0xE1 for an active message
  (1), the conference (2, little-endian), the message's place in the
  packet (2), and a network tag mark (1).  The text's lines end with
  0xE3; its last record is filled with blanks.
- NNN.NDX (one per conference) and PERSONAL.NDX hold 5-byte entries:
  the header's record number as a Microsoft binary single (4) and the
  conference (1).
- A REP packet is BBSID.REP, a ZIP holding BBSID.MSG: record 1 is the
  BBSID padded with blanks, then messages laid out as in MESSAGES.DAT,
  with the conference number written in the number field.
"""

import io
import struct
import zipfile

RECORD = 128
STATUS_PRIVATE = "+*~`%^!#"


def mbf_single(four):
    """The value of a Microsoft binary single: byte 3 the exponent biased
    by 128 (0 is zero), bit 7 of byte 2 the sign, the rest a mantissa
    0.1xxx with its leading 1 implied."""
    if four[3] == 0:
        return 0.0
    mantissa = ((four[2] & 0x7F) << 16) | (four[1] << 8) | four[0] | 0x800000
    value = mantissa / float(1 << 24) * 2.0 ** (four[3] - 128)
    return -value if four[2] & 0x80 else value


def text(field):
    return field.decode("cp437").rstrip(" ")


class Message:
    def __init__(self, record_number, header, body):
        self.record = record_number
        self.status = chr(header[0])
        self.number = int(header[1:8].decode("ascii").strip() or "0")
        self.date = text(header[8:16])
        self.time = text(header[16:21])
        self.to = text(header[21:46])
        self.sender = text(header[46:71])
        self.subject = text(header[71:96])
        self.password = text(header[96:108])
        self.refer = int(header[108:116].decode("ascii").strip() or "0")
        self.records = int(header[116:122].decode("ascii").strip())
        self.active = header[122] == 0xE1
        self.conference, self.place = struct.unpack("<HH", header[123:127])
        self.private = self.status in STATUS_PRIVATE
        lines = body.rstrip(b" ").split(b"\xe3")
        if lines and lines[-1] == b"":
            lines.pop()
        self.lines = [line.decode("cp437").rstrip(" ") for line in lines]


class Packet:
    """A QWK packet read whole: control, messages, indexes, screens."""

    def __init__(self, path):
        with zipfile.ZipFile(path) as z:
            self.files = {name.upper(): z.read(name) for name in z.namelist()}
        lines = self.files["CONTROL.DAT"].decode("cp437").split("\r\n")
        self.bbs_name, self.city, self.phone, self.sysop = lines[0:4]
        self.bbs_id = lines[4].split(",", 1)[1]
        self.created = lines[5]
        self.user = lines[6]
        self.message_count = int(lines[9])
        count = int(lines[10]) + 1
        self.conferences = {}
        for i in range(count):
            self.conferences[int(lines[11 + 2 * i])] = lines[12 + 2 * i]
        rest = lines[11 + 2 * count:]
        self.welcome, self.news, self.goodbye = rest[0], rest[1], rest[2]

        dat = self.files["MESSAGES.DAT"]
        if len(dat) % RECORD:
            raise ValueError("MESSAGES.DAT is not whole records")
        self.producer = dat[:RECORD].decode("cp437").rstrip(" ")
        self.messages = []
        record = 2
        while (record - 1) * RECORD < len(dat):
            at = (record - 1) * RECORD
            header = dat[at:at + RECORD]
            m = Message(record, header, b"")
            body = dat[at + RECORD:at + m.records * RECORD]
            if len(body) != (m.records - 1) * RECORD:
                raise ValueError("message at record %d is cut short" % record)
            m = Message(record, header, body)
            self.messages.append(m)
            record += m.records

        self.indexes = {}
        for name, data in self.files.items():
            if name.endswith(".NDX"):
                entries = []
                for at in range(0, len(data), 5):
                    value = mbf_single(data[at:at + 4])
                    if value != int(value):
                        raise ValueError("%s holds the record %r" % (name, value))
                    entries.append((int(value), data[at + 4]))
                self.indexes[name] = entries


def reply(conference, to, sender, subject, lines, private=False, refer=0):
    """One message of a REP packet: header record and text records."""
    body = b"".join(line.encode("cp437") + b"\xe3" for line in lines)
    body += b" " * (-len(body) % RECORD)
    header = bytearray(b" " * RECORD)
    header[0:1] = b"*" if private else b" "
    header[1:8] = str(conference).ljust(7).encode()
    header[8:16] = b"12-20-26"
    header[16:21] = b"10:00"
    header[21:46] = to.encode("cp437")[:25].ljust(25)
    header[46:71] = sender.encode("cp437")[:25].ljust(25)
    header[71:96] = subject.encode("cp437")[:25].ljust(25)
    header[108:116] = (str(refer) if refer else "").ljust(8).encode()
    header[116:122] = str(1 + len(body) // RECORD).ljust(6).encode()
    header[122] = 0xE1
    header[123:125] = struct.pack("<H", conference)
    return bytes(header) + body


def rep_packet(path, bbs_id, messages):
    """BBSID.REP at path: a ZIP of BBSID.MSG, the id record and messages."""
    data = bbs_id.encode("ascii").ljust(RECORD) + b"".join(messages)
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(bbs_id + ".MSG", data)
    with open(path, "wb") as f:
        f.write(buffer.getvalue())
