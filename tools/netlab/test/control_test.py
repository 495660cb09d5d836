#!/usr/bin/env python3
"""The network's process and namespace handling: left-overs cleared by their records only,
an element that exits early or a wait that runs out fails the start. Needs root."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import netlab  # noqa: E402


def alive(pid):
    st = netlab.proc_stat(pid)
    return st is not None and st[0] != "Z"


class Control(unittest.TestCase):
    def setUp(self):
        self.d = tempfile.mkdtemp(prefix="netlab-test-")
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                os.killpg(p.pid, 9)
            p.wait()
        netlab.stop_all(self.d)
        shutil.rmtree(self.d)

    def group(self, *argv):
        p = subprocess.Popen(argv or ["sleep", "60"], start_new_session=True)
        self.procs.append(p)
        return p

    def test_leftovers_are_cleared_by_their_records_only(self):
        ours = self.group("sh", "-c", "sleep 60 & sleep 60")
        decoy = self.group()
        time.sleep(0.2)
        netlab.record_group(self.d, 1, "msc", ours.pid)
        # a pid whose recorded start time is not the running process's: reused, not ours
        netlab.write(netlab.path(self.d, "pid", "02-bsc"), "%d 1\n" % decoy.pid)
        ns = "fwnet-test-%d" % os.getpid()
        netlab.write(netlab.path(self.d, "netns"), ns + "\n")
        netlab.ip("netns", "add", ns)
        netlab.write(netlab.path(self.d, "log", "msc.log"), "old\n")

        netlab.clear_leftovers(self.d)

        ours.wait(timeout=5)
        self.assertEqual(netlab.group_members(ours.pid), [], "whole group ended")
        self.assertTrue(alive(decoy.pid), "unrecorded process left alone")
        self.assertFalse(netlab.netns_exists(ns))
        self.assertEqual(netlab.recorded_groups(self.d), [])
        self.assertFalse(os.path.exists(netlab.path(self.d, "log")))

    def test_element_that_exits_early_fails_with_its_log(self):
        net = netlab.Network(self.d, "cs", None, 60)
        net.create_netns()
        net.spawn(1, "hlr", ["sh", "-c", "echo cannot open database >&2; exit 3"])
        with self.assertRaises(netlab.Failure) as e:
            net.wait("hlr VTY", lambda: False, 10, "hlr")
        self.assertIn("hlr exited early (status 3)", str(e.exception))
        self.assertIn("cannot open database", str(e.exception))
        self.assertEqual(netlab.stop_all(self.d), [])
        self.assertFalse(netlab.netns_exists(net.ns))

    def test_wait_has_a_limit_and_stop_ends_a_stubborn_group(self):
        net = netlab.Network(self.d, "cs", None, 60)
        net.create_netns()
        p = net.spawn(1, "bts", ["sh", "-c", "trap '' TERM; echo starting; while :; do sleep 0.1; done"])
        t0 = time.monotonic()
        with self.assertRaises(netlab.Failure) as e:
            net.wait("OML up", lambda: False, 0.5, "bts")
        self.assertLess(time.monotonic() - t0, 3)
        self.assertIn("OML up: not within", str(e.exception))
        self.assertIn("starting", str(e.exception))
        self.assertEqual(netlab.stop_all(self.d), [])
        self.assertIsNotNone(p.poll())
        self.assertEqual(netlab.group_members(p.pid), [])

    def test_kill_stops_one_element_only(self):
        msc, bsc = self.group("sh", "-c", "sleep 60 & sleep 60"), self.group()
        time.sleep(0.2)
        netlab.record_group(self.d, 4, "msc", msc.pid)
        netlab.record_group(self.d, 6, "bsc", bsc.pid)
        args = lambda e: type("A", (), {"dir": self.d, "element": e})
        self.assertEqual(netlab.cmd_kill(args("msc")), 0)
        msc.wait(timeout=5)
        self.assertEqual(netlab.group_members(msc.pid), [])
        self.assertTrue(alive(bsc.pid))
        self.assertEqual([g[1] for g in netlab.recorded_groups(self.d)], ["bsc"])
        self.assertEqual(netlab.cmd_kill(args("msc")), 1, "no longer running")

    def test_set_adds_a_line_first_in_its_node(self):
        element, node, line = netlab.parse_setting("bsc:network:timer net T3212 1")
        text = netlab.add_line("line vty\n no login\nnetwork\n network country code 001\n bts 0\n", node, line)
        self.assertEqual(text, "line vty\n no login\nnetwork\n timer net T3212 1\n network country code 001\n bts 0\n")
        for bad in ("nope:network:x", "bsc:network", "bsc::x"):
            with self.assertRaises(Exception):
                netlab.parse_setting(bad)
        with self.assertRaises(netlab.Failure):
            netlab.add_line(text, " bts 0", line)

    def test_set_in_a_nested_node_replaces_the_line_of_the_same_words(self):
        cfg = ("network\n bts 0\n  trx 0\n   timeslot 0\n    phys_chan_config CCCH+SDCCH4\n    hopping enabled 0\n"
               "   timeslot 1\n    phys_chan_config SDCCH8\n bts 1\n  trx 0\n   timeslot 0\n"
               "    phys_chan_config CCCH\nmsc 0\n")
        _, node, line = netlab.parse_setting("bsc:network/bts 0/trx 0/timeslot 0:phys_chan_config CCCH+SDCCH4+CBCH")
        self.assertEqual(netlab.add_line(cfg, node, line),
                         cfg.replace("CCCH+SDCCH4\n", "CCCH+SDCCH4+CBCH\n"))
        # Not the same words: first in the node; a node only of the path.
        self.assertEqual(netlab.add_line(cfg, "network/bts 1", "rxlev access min 4"),
                         cfg.replace(" bts 1\n", " bts 1\n  rxlev access min 4\n"))
        for bad in ("network/bts 2", "network/trx 0", "network//bts 0", "bts 0"):
            with self.assertRaises(netlab.Failure):
                netlab.add_line(cfg, bad, line)

    def test_pdch_timeslots_are_read_from_the_bsc_configuration(self):
        # BTS 0's TRX 0 only; the --set lines of a network per timeslot count.
        cfg = ("network\n bts 0\n  trx 0\n" + "".join("   timeslot %d\n    phys_chan_config TCH/F\n" % n
                                                        for n in range(4, 7)) +
               "   timeslot 7\n    phys_chan_config PDCH\n  trx 1\n   timeslot 5\n    phys_chan_config PDCH\n"
               " bts 1\n  trx 0\n   timeslot 4\n    phys_chan_config PDCH\nmsc 0\n phys_chan_config PDCH\n")
        self.assertEqual(netlab.pdch_timeslots(cfg), [7])
        for n in (4, 5, 6):
            _, node, line = netlab.parse_setting("bsc:network/bts 0/trx 0/timeslot %d:phys_chan_config PDCH" % n)
            cfg = netlab.add_line(cfg, node, line)
        self.assertEqual(netlab.pdch_timeslots(cfg), [4, 5, 6, 7])
        self.assertEqual(netlab.pdch_timeslots(""), [])

if __name__ == "__main__":
    if os.geteuid() != 0 or not shutil.which("ip"):
        print("SKIPPED: network tests: namespaces need root and iproute2")
        sys.exit(netlab.SKIP)
    sys.exit(0 if unittest.main(exit=False).result.wasSuccessful() else 1)
