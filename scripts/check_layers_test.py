#!/usr/bin/env python3
"""Tests of scripts/check-layers: small trees in a temp folder, each with one way around the layers.

Run with `python3 scripts/check_layers_test.py`.
"""
import itertools
import pathlib
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parent / "check-layers"

# A clean tree: base < files < tracker < steam < update < shell. steam does not link tracker;
# update reaches base only through tracker; tracker publishes one subfolder header.
CLEAN = {
    "CMakeLists.txt": "set(ROVENDAL_MODULES base files tracker steam update shell)\n",
    "src/base/CMakeLists.txt": "rovendal_module(base DEPS Threads::Threads)\n",
    "src/base/error.h": "#include <vector>\n#include \"nlohmann/json.hpp\"\n",
    "src/files/CMakeLists.txt": "rovendal_module(files DEPS rovendal_base)\n",
    "src/files/lock.h": '#include "base/error.h"\n',
    "src/tracker/CMakeLists.txt": "rovendal_module(tracker DEPS rovendal_files)\n",
    "src/tracker/SURFACE": "# Subfolder headers other modules may include.\n"
                           "install/install_release.h\n",
    "src/tracker/tracker_paths.h": '#include "files/lock.h"\n',
    "src/tracker/games/game_folder.h": '#include "../tracker_paths.h"\n',
    "src/tracker/install/install_release.h": '#include "./install_steps.h"\n'
                                             '#include "tracker/games/game_folder.h"\n',
    "src/tracker/install/install_steps.h": "",
    "src/steam/CMakeLists.txt": "rovendal_module(steam DEPS rovendal_files)\n",
    "src/steam/sign_in.h": '#include "files/lock.h"\n',
    "src/update/CMakeLists.txt": "rovendal_module(update DEPS rovendal_tracker)\n",
    "src/update/background.cpp": '#include "base/error.h"\n#include "tracker/tracker_paths.h"\n'
                                 '#include "tracker/install/install_release.h"\n',
    "src/update/background.h": "",
    "src/shell/CMakeLists.txt": "rovendal_module(shell DEPS rovendal_update rovendal_steam)\n",
    "src/shell/command_table.h": '#include "update/background.h"\n#include "steam/sign_in.h"\n',
    "tests/support/CMakeLists.txt": "add_library(rovendal_test_support STATIC temp.cpp)\n"
                                    "target_link_libraries(rovendal_test_support PUBLIC "
                                    "rovendal_files)\n",
    "tests/support/temp.h": '#include "files/lock.h"\n',
    "tests/support/temp.cpp": '#include "support/temp.h"\n',
    "tests/tracker/CMakeLists.txt": "rovendal_tests(tracker DEPS rovendal_tracker)\n",
    "tests/tracker/install_world.h": '#include "support/temp.h"\n',
    "tests/tracker/install_test.cpp": '#include "tracker/install/install_steps.h"\n'
                                      '#include "install_world.h"\n',
    "tests/update/CMakeLists.txt": "rovendal_tests(update DEPS rovendal_update)\n",
    "tests/update/background_test.cpp": '#include "update/background.h"\n'
                                        '#include "tracker/install_world.h"\n',
    "tests/fuzz/CMakeLists.txt": "rovendal_fuzz_harness(lock DEPS rovendal_files)\n",
    "tests/fuzz/lock_fuzz.cpp": '#include "files/lock.h"\n',
    "app/CMakeLists.txt": "add_executable(rovendal-installer main.cpp)\n"
                          "target_link_libraries(rovendal-installer PRIVATE rovendal_shell)\n",
    "app/main.cpp": '#include "shell/command_table.h"\n',
}

# One way around the layers per case: the files it adds or replaces, then the one breach expected
# (its "path:line: group:" and a part of its message).
BYPASSES = [
    ("a relative include of a higher module",
     {"src/update/hidden.cpp": '#include "../shell/command_table.h"\n'},
     "src/update/hidden.cpp:1: order:",
     'shell/command_table.h (written "../shell/command_table.h")'),
    ("an angled include of a higher module",
     {"src/update/hidden.cpp": "\n#include <shell/command_table.h>\n"},
     "src/update/hidden.cpp:2: order:", "shell/command_table.h (written <shell/command_table.h>)"),
    ("a relative include that climbs out of src/",
     {"src/files/hidden.h": '#include "../../src/tracker/tracker_paths.h"\n'},
     "src/files/hidden.h:1: order:", "files includes tracker/tracker_paths.h"),
    ("a module including test code",
     {"src/shell/hidden.cpp": '#include "support/temp.h"\n'},
     "src/shell/hidden.cpp:1: order:", "includes tests/support/temp.h, code outside src/"),
    ("a module linking a higher one",
     {"src/files/CMakeLists.txt": "rovendal_module(files DEPS\n  rovendal_base rovendal_shell)\n"},
     "src/files/CMakeLists.txt:2: links:", "files links shell, a layer above it"),
    ("an include of a lower module the module does not link",
     {"src/steam/hidden.cpp": '#include "tracker/tracker_paths.h"\n'},
     "src/steam/hidden.cpp:1: linked:", "rovendal_steam does not link tracker"),
    ("a fuzz harness including a module its target does not link",
     {"tests/fuzz/lock_fuzz.cpp": '#include "tracker/tracker_paths.h"\n'},
     "tests/fuzz/lock_fuzz.cpp:1: linked:", "lock_fuzz does not link tracker"),
    ("a test's upward include",
     {"tests/update/hidden_test.cpp": '#include "shell/command_table.h"\n'},
     "tests/update/hidden_test.cpp:1: tests:", "a test of update includes shell/command_table.h"),
    ("a test including the tests of a higher module",
     {"tests/update/world.h": "", "tests/tracker/hidden_test.cpp": '#include "update/world.h"\n'},
     "tests/tracker/hidden_test.cpp:1: tests:", "includes tests/update/world.h, the tests of"),
    ("a test linking a higher module",
     {"tests/update/CMakeLists.txt":
          "rovendal_tests(update DEPS rovendal_update)\n"
          "target_link_libraries(update_tests PRIVATE rovendal_shell)\n"},
     "tests/update/CMakeLists.txt:2: tests:", "update_tests (the tests of update) links shell"),
    ("the shared test helpers including one module's tests",
     {"tests/support/hidden.h": '#include "tracker/install_world.h"\n'},
     "tests/support/hidden.h:1: tests:", "includes tests/tracker/install_world.h"),
    ("an include of another module's internal subfolder header",
     {"src/update/hidden.cpp": '#include "tracker/install/install_steps.h"\n'},
     "src/update/hidden.cpp:1: surface:", "internal to tracker"),
    ("a test including another module's internal header",
     {"tests/update/hidden_test.cpp": '#include "tracker/games/game_folder.h"\n'},
     "tests/update/hidden_test.cpp:1: surface:", "internal to tracker"),
    ("a surface list naming a header that is not there",
     {"src/tracker/SURFACE": "# Public headers.\ninstall/install_release.h\ngames/gone.h\n"},
     "src/tracker/SURFACE:3: surface:", "lists games/gone.h, which is not a file of tracker"),
    ("two subfolders including each other",
     {"src/tracker/install/install_steps.h": '#include "tracker/games/game_folder.h"\n',
      "src/tracker/games/game_folder.h": '#include "../tracker_paths.h"\n'
                                         '#include "../install/install_steps.h"\n'},
     "src/tracker/games/game_folder.h:2: cycles:",
     "tracker/games -> tracker/install -> tracker/games"),
    ("a subfolder cycle through a top-level header",
     {"src/tracker/tracker_paths.h": '#include "files/lock.h"\n'
                                     '#include "install/install_steps.h"\n',
      "src/tracker/install/install_steps.h": '#include "tracker/games/game_folder.h"\n'},
     "src/tracker/games/game_folder.h:1: cycles:",
     "tracker/games -> tracker/install -> tracker/games"),
    ("a cycle of three subfolders",
     {"src/tracker/games/game_folder.h": '#include "tracker/rollback/snapshot.h"\n',
      "src/tracker/rollback/snapshot.h": '#include "tracker/install/install_steps.h"\n'},
     "src/tracker/games/game_folder.h:1: cycles:",
     "tracker/games -> tracker/rollback -> tracker/install -> tracker/games"),
]


def run_check(root: pathlib.Path, *options: str) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, str(SCRIPT), *options, str(root)], capture_output=True,
                          text=True, check=False)


class CheckLayersTest(unittest.TestCase):
    def tree(self, changes=None) -> pathlib.Path:
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        root = pathlib.Path(folder.name)
        for name, text in {**CLEAN, **(changes or {})}.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        return root

    def test_a_clean_tree_passes_every_rule_with_one_line(self):
        for options in ([], ["--strict"]):
            with self.subTest(options=options):
                result = run_check(self.tree(), *options)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual(len(result.stdout.splitlines()), 1, result.stdout)

    def test_each_bypass_is_one_breach(self):
        # Every group runs by default, so scripts/test refuses each bypass without --strict.
        for (name, changes, location, message), options in itertools.product(BYPASSES,
                                                                              ([], ["--strict"])):
            with self.subTest(name, options=options):
                result = run_check(self.tree(changes), *options)
                self.assertEqual(result.returncode, 1, result.stdout)
                breaches = result.stdout.splitlines()
                self.assertEqual(len(breaches), 1, result.stdout)
                self.assertTrue(breaches[0].startswith(location + " "), breaches[0])
                self.assertIn(message, breaches[0])

    def test_rules_pick_the_groups_that_run(self):
        root = self.tree({"src/update/hidden.cpp": '#include "tracker/install/install_steps.h"\n'})
        others = ",".join(["order", "links", "linked", "tests", "cycles"])
        self.assertEqual(run_check(root, "--rules", others).returncode, 0)
        self.assertEqual(run_check(root, "--rules", "surface").returncode, 1)
        self.assertEqual(run_check(root, "--rules", "nonsense").returncode, 2)

    def test_a_benchmark_may_time_an_internal_step_of_a_module_it_links(self):
        bench = {"tools/bench/CMakeLists.txt": "add_executable(step_bench step_bench.cpp)\n"
                                               "target_link_libraries(step_bench PRIVATE "
                                               "rovendal_tracker)\n",
                 "tools/bench/step_bench.cpp": '#include "tracker/install/install_steps.h"\n'}
        self.assertEqual(run_check(self.tree(bench)).returncode, 0)
        bench["tools/bench/step_bench.cpp"] += '#include "shell/command_table.h"\n'
        result = run_check(self.tree(bench))
        self.assertEqual(result.returncode, 1)
        self.assertIn("linked:", result.stdout)

    def test_every_breach_is_printed(self):
        root = self.tree({"src/update/hidden.cpp": '#include "../shell/command_table.h"\n'
                                                   '#include <shell/command_table.h>\n',
                          "tests/update/hidden_test.cpp": '#include "shell/command_table.h"\n'})
        result = run_check(root, "--strict")
        self.assertEqual(result.returncode, 1)
        self.assertEqual([line.split(" ")[0] for line in result.stdout.splitlines()],
                         ["src/update/hidden.cpp:1:", "src/update/hidden.cpp:2:",
                          "tests/update/hidden_test.cpp:1:"])


if __name__ == "__main__":
    unittest.main()
