#!/bin/sh
# The main job: installs what is needed, builds what the demo runs, and shows both halves of
# Brevant under Wine (scripts/demo.py): the launcher on the sample project, and the crash
# reporter's exception box on a display of its own.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
./scripts/install-dependencies.sh
./scripts/build.sh --demo
. "$root/scripts/virtual_display.sh"
trap stop_virtual_display EXIT
start_virtual_display "$root/build/xvfb-demo.log"
python3 scripts/demo.py
