"""A modem that never answers OK to the node's InitString, on a pseudo-
terminal with the scripted Hayes modem of test_serial_modem: the node
stops with "Modem Initialization Failure" after five attempts, or waits
for calls all the same when IgnoreInitFailure says so."""

import time
import unittest

import tarnlib
import test_serial_modem


class ModemThatNeverSaysOk(test_serial_modem.SerialLineCase):
    def test_a_modem_that_never_answers_ok(self):
        # Both ways of IgnoreInitFailure side by side: five attempts each.
        stubborn = self.pty_line()
        patient = self.pty_line()
        m1 = self.modem(stubborn[1], answers_ok=False)
        m2 = self.modem(patient[1], answers_ok=False)
        self.configure(1, stubborn[0], IgnoreInitFailure=False)
        self.configure(2, patient[0], IgnoreInitFailure=True, NodeCheckInterval=1)
        n1 = self.start_node(1)
        n2 = self.start_node(2)
        self.assertEqual(3, n1.wait(90), m1.dialogue())
        self.assertEqual(5, m1.commands.count("ATZ"))
        self.assertIn("Modem Initialization Failure", self.system.read("node1", "TARN.ERR").decode())
        self.assertTrue(tarnlib.wait_for(lambda: m2.commands.count("ATZ") == 5, 30), m2.dialogue())
        time.sleep(2)
        self.assertIsNone(n2.poll(), m2.dialogue())  # it waits for calls all the same
        self.assertEqual(5, m2.commands.count("ATZ"))
        tarnlib.set_drop_to_dos(self.system.data, 2)
        self.assertEqual(4, n2.wait(60))


if __name__ == "__main__":
    unittest.main()
