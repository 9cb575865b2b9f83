#!/usr/bin/env bash
# Set-up of the engine tests: install the game engines dsda-doom and woof and
# the free game data freedoom, whose IWADs hold the demos the tests play, and
# make sure they are where the tests look for them.
#   .ci/engine.sh [setup]
set -euo pipefail

case "${1:-setup}" in
  setup) ;;
  *) echo "usage: $0 [setup]" >&2; exit 1 ;;
esac

cd "$(dirname "$0")/.."
. .ci/install.sh
install_missing dsda-doom woof-doom freedoom

engine=$(PATH="$PATH:/usr/games" command -v dsda-doom || true)
if [ -z "$engine" ]; then
  echo "engine set-up: dsda-doom not found in PATH or /usr/games" >&2
  exit 1
fi
if ! PATH="$PATH:/usr/games" command -v woof >/dev/null; then
  echo "engine set-up: woof not found in PATH or /usr/games" >&2
  exit 1
fi
for wad in freedoom1.wad freedoom2.wad; do
  if [ ! -f "${DOOMWADDIR:-/usr/share/games/doom}/$wad" ]; then
    echo "engine set-up: $wad not found in ${DOOMWADDIR:-/usr/share/games/doom}" >&2
    exit 1
  fi
done
echo "engine set-up: $engine;" $(dpkg-query -W -f='${Package} ${Version};' dsda-doom woof-doom freedoom)
