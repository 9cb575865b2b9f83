# Sourced by the CI scripts: install_missing PACKAGE... installs with
# apt-get those of the Debian packages that are not installed yet.
export DEBIAN_FRONTEND=noninteractive

install_missing() {
  local missing=() p sudo=()
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ "${#missing[@]}" -gt 0 ] || return 0
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
