#!/usr/bin/env bash
# Set-up of the engine tests: install the game engines dsda-doom and woof
# (package woof-doom) and the free game data freedoom, whose IWADs hold the
# demos the tests play, and make sure all are where the tests look for them.
#   .ci/engine.sh [setup]
set -euo pipefail

case "${1:-setup}" in
  setup) ;;
  *) echo "usage: $0 [setup]" >&2; exit 1 ;;
esac

cd "$(dirname "$0")/.."
. .ci/install.sh
install_missing dsda-doom woof-doom freedoom

engines=()
for name in dsda-doom woof; do
  engine=$(PATH="$PATH:/usr/games" command -v "$name" || true)
  if [ -z "$engine" ]; then
    echo "engine set-up: $name not found in PATH or /usr/games" >&2
    exit 1
  fi
  engines+=("$engine")
done
for wad in freedoom1.wad freedoom2.wad; do
  if [ ! -f "${DOOMWADDIR:-/usr/share/games/doom}/$wad" ]; then
    echo "engine set-up: $wad not found in ${DOOMWADDIR:-/usr/share/games/doom}" >&2
    exit 1
  fi
done
echo "engine set-up: ${engines[*]};" $(dpkg-query -W -f='${Package} ${Version};' dsda-doom woof-doom freedoom)
