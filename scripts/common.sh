# Shared by the scripts: installing packages and building.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${VEXO_JOBS:-$(nproc)}"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_packages LIST... : asks apt only for what is not installed yet.
install_packages() {
  local missing=() name
  for list in "$@"; do
    while read -r name; do
      name="${name%%#*}"; name="${name// /}"
      [ -n "$name" ] || continue
      dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" || missing+=("$name")
    done < "$ROOT/scripts/packages/$list.txt"
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# build PRESET : configures and builds one preset.
build() {
  cmake --preset "$1" -S "$ROOT" >/dev/null
  cmake --build --preset "$1" -j "$JOBS"
}
