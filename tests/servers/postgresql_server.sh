#!/usr/bin/env bash
# Starts or stops the PostgreSQL server of the tests.
#   postgresql_server.sh start STATE   a fresh cluster on a free loopback port
#                                      with the database "shop" of the user
#                                      "test"; its folder and port go into STATE
#   postgresql_server.sh stop STATE    stops it by its process id, removes its folder
set -euo pipefail
action=$1
state=$2
here=$(cd "$(dirname "$0")" && pwd)
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

if [ "$action" = stop ]; then
  [ -f "$state" ] || exit 0
  source "$state"
  if [ -f "$POSTGRESQL_DIR/pg/postmaster.pid" ]; then
    pid=$(head -n 1 "$POSTGRESQL_DIR/pg/postmaster.pid")
    kill -INT "$pid" 2>/dev/null || true
    "$here/server_process.py" end "$pid"
  fi
  rm -rf "$POSTGRESQL_DIR" "$state"
  exit 0
fi

dir=$(mktemp -d /tmp/vexo-postgresql.XXXXXX)
chmod 755 "$dir"
[ "$(id -u)" = 0 ] && chown nobody "$dir"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
as_owner "$bin/initdb" -D "$dir/pg" -U test -A trust -E UTF8 --locale=C -N >"$dir/initdb.log" 2>&1
# The server says when it takes connections.
as_owner "$here/server_process.py" start "$dir/pg.log" "$bin/postgres" -D "$dir/pg" -h 127.0.0.1 -p "$port" \
  -k "$dir" -F >/dev/null
as_owner "$bin/createdb" -h 127.0.0.1 -p "$port" -U test shop
printf 'POSTGRESQL_DIR=%s\nPOSTGRESQL_PORT=%s\n' "$dir" "$port" >"$state"
