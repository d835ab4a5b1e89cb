#!/usr/bin/env python3
"""Tests of scripts/setup's first step: it stops before apt-get or npm when Node.js is missing or
too old for the page's build and test tools, and says what to install.

Each case runs the real scripts/setup with a PATH that holds this machine's commands except node,
npm, apt-get, sudo and dpkg-query, in front of which stand small fakes: a `node` that reports a
given version (or none at all), an `npm`, and an `apt-get`, `sudo` and `dpkg-query` that only
record being called. Nothing is installed and nothing goes on the network, as root or not.

Run with `python3 scripts/setup_test.py`.
"""
import os
import pathlib
import stat
import subprocess
import tempfile
import unittest

REPO = pathlib.Path(__file__).resolve().parent.parent
SETUP = REPO / "scripts" / "setup"

# Commands the fakes stand in for; the machine's own must not be reachable.
FAKED = {"node", "npm", "npx", "corepack", "apt-get", "sudo", "dpkg-query"}

NEEDED = "Node.js 20.19 or later (20.19+, 22.13+ or 24+) with npm"
WHERE = ("Debian 12's own nodejs package is 18, too old: install Node.js 20 or 22 from "
         "NodeSource's Debian packages, or Debian 13's nodejs")

# Versions the page's tools refuse: (what it is, what `node --version` prints).
REFUSED = [
    ("Debian 12's own", "v18.19.0"),
    ("the last 20.x before 20.19", "v20.18.3"),
    ("the odd 21.x line", "v21.7.3"),
    ("a 22.x before 22.13", "v22.12.0"),
    ("the odd 23.x line", "v23.11.1"),
]
ACCEPTED = ["v20.19.0", "v20.20.2", "v22.13.0", "v24.0.0", "v25.2.1"]


def write_script(path: pathlib.Path, body: str) -> None:
    path.write_text("#!/bin/sh\n" + body)
    path.chmod(path.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


class SetupNodeCheckTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # This machine's commands, one link per name, first on PATH wins, without the faked ones.
        cls.machine_dir = tempfile.TemporaryDirectory()
        machine = pathlib.Path(cls.machine_dir.name)
        for folder in os.environ.get("PATH", "").split(os.pathsep):
            if not folder or not os.path.isdir(folder):
                continue
            for entry in os.scandir(folder):
                target = machine / entry.name
                if entry.name in FAKED or target.exists() or target.is_symlink():
                    continue
                if entry.is_file() and os.access(entry.path, os.X_OK):
                    target.symlink_to(entry.path)
        cls.machine = machine

    @classmethod
    def tearDownClass(cls):
        cls.machine_dir.cleanup()

    def run_setup(self, node_version=None, with_npm=True):
        """Runs scripts/setup with a fake node printing `node_version` (no node when None) and a
        fake npm when `with_npm`; returns the finished process and the commands the fakes saw."""
        work = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        fakes = work / "bin"
        fakes.mkdir()
        calls = work / "calls"
        calls.touch()
        record = f'echo "$(basename "$0") $*" >>"{calls}"\n'
        if node_version is not None:
            write_script(fakes / "node", f'[ "$1" = --version ] && echo "{node_version}"\n')
        if with_npm:
            write_script(fakes / "npm", record)
        write_script(fakes / "apt-get", record)
        write_script(fakes / "sudo", record + 'exec "$@"\n')
        # Every package reads as not installed, so a run that gets past the check calls apt-get.
        write_script(fakes / "dpkg-query", record + "exit 1\n")
        env = {"PATH": f"{fakes}{os.pathsep}{self.machine}", "HOME": str(work), "LANG": "C.UTF-8"}
        done = subprocess.run(["bash", str(SETUP)], env=env, capture_output=True, text=True,
                              timeout=60)
        return done, calls.read_text().splitlines()

    def assert_stopped_first(self, done, calls, found: str):
        self.assertNotEqual(done.returncode, 0, done.stderr)
        self.assertEqual(calls, [], "setup went on past the Node.js check")
        message = " ".join(done.stderr.split())
        self.assertIn(found, message)
        self.assertIn(f"need {NEEDED}", message)
        self.assertIn(WHERE, message)

    def test_a_node_too_old_for_the_page_stops_setup_before_anything_else(self):
        for what, version in REFUSED:
            with self.subTest(what, version=version):
                done, calls = self.run_setup(version)
                self.assert_stopped_first(done, calls, f"found Node.js {version}")

    def test_a_missing_node_or_npm_stops_setup_before_anything_else(self):
        cases = [
            ("no node at all", None, True, "found no node"),
            ("node without npm", "v22.13.0", False, "found Node.js v22.13.0 but no npm"),
            ("a node that reports no version", "", True, "found a node that reports no version"),
        ]
        for what, version, with_npm, found in cases:
            with self.subTest(what):
                done, calls = self.run_setup(version, with_npm)
                self.assert_stopped_first(done, calls, found)

    def test_a_node_new_enough_lets_setup_go_on_to_the_packages(self):
        for version in ACCEPTED:
            with self.subTest(version=version):
                done, calls = self.run_setup(version)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertNotIn("Node.js", done.stderr)
                commands = [call.split()[0] for call in calls]
                self.assertIn("dpkg-query", commands)
                self.assertIn("apt-get install -y -qq --no-install-recommends build-essential",
                              " ".join(calls))
                self.assertIn("npm ci --no-audit --no-fund --loglevel=error", calls)

    def test_the_readme_names_the_same_node_as_the_message(self):
        readme = " ".join((REPO / "README.md").read_text().split())
        for words in (NEEDED, WHERE):
            self.assertTrue(words in readme.replace("`", ""), f"the README does not say: {words}")


if __name__ == "__main__":
    unittest.main()
