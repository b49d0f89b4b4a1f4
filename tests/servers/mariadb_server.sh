#!/usr/bin/env bash
# Starts or stops the MariaDB server of the tests.
#   mariadb_server.sh start STATE   a fresh server on a free loopback port; its
#                                   folder and port go into the file STATE
#   mariadb_server.sh stop STATE    stops it by its process id, removes its folder
# The server has the user "test" (password "testpw") with every right.
set -euo pipefail
action=$1
state=$2
here=$(cd "$(dirname "$0")" && pwd)

if [ "$action" = stop ]; then
  [ -f "$state" ] || exit 0
  source "$state"
  if [ -f "$MARIADB_DIR/my.pid" ]; then
    pid=$(cat "$MARIADB_DIR/my.pid")
    kill "$pid" 2>/dev/null || true
    "$here/server_process.py" end "$pid"
  fi
  rm -rf "$MARIADB_DIR" "$state"
  exit 0
fi

dir=$(mktemp -d /tmp/vexo-mariadb.XXXXXX)
chmod 755 "$dir"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
user_option=()
if [ "$(id -u)" = 0 ]; then
  chown nobody "$dir"
  user_option=(--user=nobody)
fi
# Its own folder for temporary files: servers of other runs share no names with it.
mkdir -p "$dir/tmp"
[ "$(id -u)" = 0 ] && chown nobody "$dir/tmp"
mariadb-install-db --no-defaults "${user_option[@]}" --datadir="$dir/my" --tmpdir="$dir/tmp" \
  --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1
# The server says when it takes connections.
"$here/server_process.py" start "$dir/my.out" mariadbd --no-defaults "${user_option[@]}" --datadir="$dir/my" --tmpdir="$dir/tmp" \
  --socket="$dir/my.sock" --pid-file="$dir/my.pid" --bind-address=127.0.0.1 --port="$port" --skip-name-resolve \
  --log-error="$dir/my.err" >/dev/null
mariadb --no-defaults --socket="$dir/my.sock" -uroot <<SQL
CREATE USER 'test'@'127.0.0.1' IDENTIFIED BY 'testpw';
GRANT ALL PRIVILEGES ON *.* TO 'test'@'127.0.0.1' WITH GRANT OPTION;
SQL
printf 'MARIADB_DIR=%s\nMARIADB_PORT=%s\n' "$dir" "$port" >"$state"
