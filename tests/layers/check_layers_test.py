#!/usr/bin/env python3
"""Plants one include at a time in a small tree laid out like src/ and runs
tools/check_layers.py on it: each wrong-way include fails, naming the file
and line; each include the layers allow passes.

    check_layers_test.py REPO_ROOT
"""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..'))
CHECK = os.path.join(ROOT, 'tools', 'check_layers.py')

# (planted file under src/, its include line, None when it must pass or the
# text the failure must show)
CASES = [
    ('game/board/x.cpp', '#include "settings/sound_manager.h"', None),
    ('scenes/x.cpp', '#include "engine/ui.h"', None),  # far down is fine
    ('game/board/x.cpp', '#include "kinds.h"', None),  # beside the file
    ('app/x.cpp', '#include "engine/backend/sdl/sdl_app.h"', None),
    ('online/x.cpp', '#include <string>', None),
    ('platform/x.cpp', '#include "game/board/game_controller.h"', 'src/platform/x.cpp:3: platform may not include "game/board/game_controller.h"'),
    ('engine/x.cpp', '#include "game/board/kinds.h"', 'src/engine/x.cpp:3: engine may not include'),
    ('engine/x.h', '#include "contract/screen.h"', 'engine may not include "contract/screen.h"'),
    ('engine/x.cpp', '#include "engine/backend/sdl/sdl_app.h"', 'engine may not include'),
    ('scenes/x.cpp', '#include "engine/backend/headless/headless.h"', 'scenes may not include'),
    ('settings/x.cpp', '#include "menu/home_controller.h"', 'settings may not include'),
    ('game/x.cpp', '#include "ads/ad_core.h"', 'game may not include'),
    ('ads/x.cpp', '#include "online/cloud_queue.h"', 'ads may not include'),
    ('scenes/x.cpp', '#include "app/run.h"', 'scenes may not include'),
    ('platform/x.cpp', '  #  include <game/board/kinds.h>', 'platform may not include'),
    ('platform/sub/x.cpp', '#include "../../game/board/kinds.h"', 'platform may not include'),
    ('tools/x.cpp', '#include "engine/log.h"', 'src/tools/: a folder with no line in cmake/layers.txt'),
]

# The headers the planted lines name, so a path beside the file resolves.
HEADERS = ['settings/sound_manager.h', 'engine/ui.h', 'game/board/kinds.h', 'game/board/game_controller.h',
           'engine/backend/sdl/sdl_app.h', 'engine/backend/headless/headless.h', 'contract/screen.h',
           'menu/home_controller.h', 'ads/ad_core.h', 'online/cloud_queue.h', 'app/run.h']


def tree(tmp, planted=None):
    src = os.path.join(tmp, 'src')
    shutil.rmtree(src, ignore_errors=True)
    for h in HEADERS:
        os.makedirs(os.path.dirname(os.path.join(src, h)), exist_ok=True)
        with open(os.path.join(src, h), 'w') as f:
            f.write('#pragma once\n')
    if planted:
        path, line = planted
        os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
        with open(os.path.join(src, path), 'w') as f:
            f.write('// planted\n// #include "app/run.h" in a comment is no include\n' + line + '\n')


def run(tmp):
    p = subprocess.run([sys.executable, CHECK, '--root', tmp], capture_output=True, text=True)
    return p.returncode, p.stderr


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, 'cmake'))
        shutil.copy(os.path.join(ROOT, 'cmake', 'layers.txt'), os.path.join(tmp, 'cmake'))
        tree(tmp)
        rc, err = run(tmp)
        if rc != 0:
            print(f'FAIL: the tree with no planted include fails:\n{err}')
            failures += 1
        for path, line, expect in CASES:
            tree(tmp, (path, line))
            rc, err = run(tmp)
            if expect is None and rc != 0:
                print(f'FAIL: src/{path} with {line!r} should pass:\n{err}')
                failures += 1
            elif expect is not None and (rc == 0 or expect not in err):
                print(f'FAIL: src/{path} with {line!r} should fail showing {expect!r}; rc={rc}:\n{err}')
                failures += 1
            else:
                print(f'ok: src/{path}: {line.strip()}' + (' refused' if expect else ' allowed'))
        # A cycle in the layers file is refused too.
        with open(os.path.join(tmp, 'cmake', 'layers.txt'), 'a') as f:
            f.write('engine: app\n')
        tree(tmp)
        rc, err = run(tmp)
        if rc == 0 or 'cycle' not in err:
            print(f'FAIL: a cycle in layers.txt passed: rc={rc} {err}')
            failures += 1
    # And the real tree passes.
    rc, err = run(ROOT)
    if rc != 0:
        print(f'FAIL: the real src/ has includes against the layers:\n{err}')
        failures += 1
    print(f'{len(CASES) + 3 - failures} of {len(CASES) + 3} checks passed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
