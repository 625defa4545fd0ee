#!/usr/bin/env python3
"""The layer check on small project trees made for each case."""

import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import check_layers  # noqa: E402

# A tree that holds: files at the bottom, device on files, config on both,
# the simulated keyboard above device and config.
GOOD_TREE = {
    "files/CMakeLists.txt": "add_library(lib_files STATIC text.cpp)\n",
    "files/text.h": "#pragma once\n",
    "files/text.cpp": '#include "files/text.h"\n',
    "files/port.h": "#pragma once\n",
    "device/CMakeLists.txt": textwrap.dedent("""\
        add_library(lib_device STATIC link.cpp)
        # comments are not calls: target_link_libraries(lib_device PUBLIC lib_config)
        target_link_libraries(lib_device PUBLIC lib_files Threads::Threads)
        add_library(lib_sim STATIC sim/sim.cpp)
        target_link_libraries(lib_sim PUBLIC lib_device PRIVATE lib_config)
        """),
    "device/link.h": '#pragma once\n#include "files/port.h"\n',
    "device/link.cpp": '#include "device/link.h"\n#include "device/codes.h"\n',
    "device/codes.h": "#pragma once\n",
    "device/sim/sim.cpp": '#include "device/link.h"\n#include "config/page.h"\n',
    "device/tests/link_test.cpp": '#include "app/window.h"\n#include "config/page.h"\n',
    "config/CMakeLists.txt": textwrap.dedent("""\
        add_library(lib_config STATIC
          page.cpp)
        target_link_libraries(lib_config PUBLIC lib_device lib_files)
        """),
    "config/page.h": '#pragma once\n#include "device/codes.h"\n',
    "config/page.cpp": '#include "config/page.h"\n#include "files/text.h"\n#include <vector>\n',
    "app/CMakeLists.txt": "add_library(lib_app STATIC window.cpp)\n",
    "app/window.h": '#pragma once\n#include "config/page.h"\n',
}


def run_check(changes):
    """The faults the check finds in GOOD_TREE with changes (path -> text, None removes)."""
    tree = dict(GOOD_TREE)
    tree.update(changes)
    with tempfile.TemporaryDirectory() as directory:
        root = Path(directory)
        for relative, text in tree.items():
            if text is None:
                continue
            path = root / relative
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return check_layers.check(root)


class LayerCheckTest(unittest.TestCase):
    def test_a_tree_that_holds_passes(self):
        self.assertEqual(run_check({}), [])

    def test_faults(self):
        cases = [
            ("device includes config: an undeclared include and a cycle",
             {"device/link.cpp": '#include "device/link.h"\n#include "config/page.h"\n'},
             ["device/link.cpp: includes config/page.h of lib_config, which lib_device does not link",
              "cycle: config -> device -> config"]),
            ("a cycle through declared links",
             {"device/CMakeLists.txt": GOOD_TREE["device/CMakeLists.txt"].replace(
                 "PUBLIC lib_files Threads", "PUBLIC lib_files lib_config Threads"),
              "device/link.cpp": '#include "device/link.h"\n#include "config/page.h"\n'},
             ["cycle: config -> device -> config", "link one another in a cycle"]),
            ("a lone header of a folder the target does not link",
             {"config/CMakeLists.txt": GOOD_TREE["config/CMakeLists.txt"].replace(" lib_files)", ")"),
              "config/page.cpp": '#include "config/page.h"\n#include "files/port.h"\n'},
             ["config/page.cpp: includes files/port.h of files/, but lib_config links no target of that folder"]),
            ("a link no file needs",
             {"config/page.cpp": '#include "config/page.h"\n'},
             ["lib_config: links lib_files, but none of its files include it"]),
            ("the core includes the window",
             {"config/page.h": '#pragma once\n#include "device/codes.h"\n#include "app/window.h"\n'},
             ["config/page.h: includes app/window.h, which is outside the core"]),
            ("an include of a file that is not there",
             {"config/page.cpp": '#include "config/page.h"\n#include "files/text.h"\n#include "files/gone.h"\n'},
             ["config/page.cpp: includes files/gone.h, which does not exist"]),
            ("the simulated keyboard is a layer of its own: device may not include it",
             {"device/link.cpp": '#include "device/link.h"\n#include "device/sim/sim.h"\n',
              "device/sim/sim.h": "#pragma once\n"},
             ["cycle: config -> device -> device/sim -> config",
              "device/link.cpp: includes device/sim/sim.h of lib_sim, which lib_device does not link"]),
        ]
        for what, changes, expected in cases:
            with self.subTest(what):
                faults = run_check(changes)
                for part in expected:
                    self.assertTrue(any(part in fault for fault in faults), f"{part!r} not in {faults}")


if __name__ == "__main__":
    unittest.main()
