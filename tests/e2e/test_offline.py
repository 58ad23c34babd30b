"""Offline mail end to end: the sysop on a telnet line (zmodemcaller, with
lrzsz's rz and sz as her terminal program's protocol) downloads a QWK
packet with ZMODEM and an independent reader (qwkreader, written from
the published layouts) reads it; the last-read pointers move only once
she says it arrived whole.  She then uploads a REP packet of replies,
which come back in her next packet as her own messages, once though she
sent the packet twice, and a REP that names another sender, which
enters nothing."""

import os
import struct
import tempfile
import unittest

import qwkreader
import zmodemcaller

PROMPT = "Conference Command? "


class Offline(zmodemcaller.CallerOnTheLine):
    def call(self):
        """The sysop on a plain terminal (the line editor)."""
        return super().call(b"N")

    def answer(self, at, dialogue):
        for question, reply in dialogue:
            at = self.caller.expect(question, at)
            self.caller.send(reply)
        return at

    def enter(self, at, subject, line, echo=False):
        """E to ALL in the line editor: one line of text, saved."""
        self.caller.send(b"E\r")
        at = self.answer(at, [("To, (Enter)=ALL", b"\r"), ("Subject, (Enter)=abort", subject + b"\r")] +
                         ([("Echo this Message to Other Systems", b"N\r")] if echo else []) +
                         [("  1: ", line + b"\r\r"), ("Text Entry Command", b"S\r")])
        at = self.caller.expect("Saved.", at)
        return self.caller.expect(PROMPT, at)

    def download(self, at, arrived):
        """QWK D with rz, answering whether it arrived; the packet read by
        the independent reader and the offset after the prompt."""
        self.caller.send(b"QWK D\r")
        at = self.caller.expect("Start your download now", at)
        received = tempfile.mkdtemp(dir=self.work)
        status, _, _ = self.caller.transfer(["rz", "-b"], received)
        self.assertEqual(0, status)
        at = self.answer(at, [("1 of 1 File(s) Transferred.", b""),
                              ("Did the Packet Arrive Whole", b"Y\r" if arrived else b"N\r")])
        at = self.caller.expect("Your Last-Read Pointers are " + ("Updated." if arrived else "Unchanged."), at)
        self.assertEqual(["TARNWICK.QWK"], os.listdir(received))
        return qwkreader.Packet(os.path.join(received, "TARNWICK.QWK")), self.caller.expect(PROMPT, at)

    def upload(self, at, messages):
        """QWK U of a REP packet with sz; the offset after the upload's
        last line."""
        sent = tempfile.mkdtemp(dir=self.work)
        qwkreader.rep_packet(os.path.join(sent, "TARNWICK.REP"), "TARNWICK", messages)
        self.caller.send(b"QWK U\r")
        at = self.caller.expect("Start your upload now", at)
        status, _, _ = self.caller.transfer(["sz", "-b", "TARNWICK.REP"], sent)
        self.assertEqual(0, status)
        return self.caller.expect("1 of 1 File(s) Transferred.", at)

    def last_read(self, conference):
        with open(self.demo.path("data", "USERS.DAT"), "rb") as f:
            records = f.read()
        for at in range(0, len(records), 1170):
            if records[at:at + 12] == b"ADA LOVELACE":
                return struct.unpack("<i", records[at + 163 + 4 * conference:at + 167 + 4 * conference])[0]
        self.fail("no record of the sysop")

    def test_a_packet_read_by_an_independent_reader_and_replies_back(self):
        at = self.call()
        at = self.enter(at, b"Old modems", b"Who still runs a 2400 modem?")
        at = self.command(b"J 1", at)
        at = self.enter(at, b"The 5150", b"Mine still boots.", echo=True)
        at = self.command(b"J 0", at)

        # Not confirmed: the same packet again.  Confirmed: nothing new.
        first, at = self.download(at, arrived=False)
        packet, at = self.download(at, arrived=True)
        self.assertEqual([(m.number, m.subject) for m in first.messages],
                         [(m.number, m.subject) for m in packet.messages])
        self.assertEqual("TARNWICK", packet.bbs_id)
        self.assertEqual("Tarnwick Demo BBS", packet.bbs_name)
        self.assertEqual("ADA LOVELACE", packet.user)
        self.assertEqual({0: "Main Board", 1: "Vintage Compu", 2: "Local Talk"}, packet.conferences)
        self.assertEqual(2, packet.message_count)
        self.assertEqual(2, len(packet.messages))
        old, vintage = packet.messages
        self.assertEqual((0, 1, 2, 1, True, " "), (old.conference, old.number, old.record, old.place, old.active,
                                                   old.status))
        self.assertEqual(("ADA LOVELACE", "ALL", "Old modems"), (old.sender, old.to, old.subject))
        self.assertEqual(["Who still runs a 2400 modem?"], old.lines)
        self.assertEqual((1, 1, 2, "The 5150", ["Mine still boots."]),
                         (vintage.conference, vintage.number, vintage.place, vintage.subject, vintage.lines))
        self.assertRegex(old.date, r"^\d\d-\d\d-\d\d$")
        self.assertEqual({"000.NDX": [(2, 0)], "001.NDX": [(vintage.record, 1)]}, packet.indexes)
        for screen in (packet.welcome, packet.news, packet.goodbye):
            self.assertIn(screen, packet.files)
        self.caller.send(b"QWK D\r")
        at = self.caller.expect("No New Messages for a Packet.", at)
        at = self.caller.expect(PROMPT, at)

        # Replies: one to her message, one private to herself; her reader
        # sends the same packet again, which enters nothing twice.
        replies = [
            qwkreader.reply(0, "ALL", "Ada Lovelace", "Re: Old modems", ["Mine, at 300 baud.", "", "Ada"], refer=1),
            qwkreader.reply(1, "ADA LOVELACE", "Ada Lovelace", "Note to self", ["Oil the 5150."], private=True)]
        at = self.upload(at, replies)
        at = self.caller.expect("2 of 2 Message(s) Entered.", at)
        at = self.caller.expect(PROMPT, at)
        at = self.upload(at, replies)
        at = self.caller.expect("0 of 2 Message(s) Entered, 2 Skipped as Already Entered.", at)
        at = self.caller.expect(PROMPT, at)
        # Another sender: refused whole.
        at = self.upload(at, [
            qwkreader.reply(0, "ALL", "Ada Lovelace", "Fine", ["fine"]),
            qwkreader.reply(0, "ALL", "Mary Jones", "Forged", ["not hers"])])
        at = self.answer(at, [("Packet Refused: Message 2: Sent as MARY JONES, not as You.", b""),
                              ("Nothing was Entered.", b"")])
        at = self.caller.expect(PROMPT, at)

        # The replies come back in the next packet, hers, as she sent them.
        back, at = self.download(at, arrived=True)
        self.assertEqual([(0, 2, "Re: Old modems", 1, False), (1, 2, "Note to self", 0, True)],
                         [(m.conference, m.number, m.subject, m.refer, m.private) for m in back.messages])
        self.assertEqual(["Mine, at 300 baud.", "", "Ada"], back.messages[0].lines)
        self.assertEqual({"ADA LOVELACE"}, {m.sender for m in back.messages})
        self.assertEqual([(back.messages[1].record, 1)], back.indexes["PERSONAL.NDX"])
        self.hang_up()
        self.assertEqual((2, 2), (self.last_read(0), self.last_read(1)))
        log = self.demo.log()
        self.assertIn("QWK Packet Downloaded: 2 Message(s) (Z)", log)
        self.assertIn("REP Packet Uploaded: 2 Message(s) Entered", log)
        self.assertIn("Message Already Entered: # 2 (Conf # 1)", log)
        self.assertIn("REP Packet Uploaded: 0 Message(s) Entered, 2 Skipped", log)
        self.assertIn("REP Packet Refused: Message 2: Sent as MARY JONES, not as You.", log)


if __name__ == "__main__":
    unittest.main()
