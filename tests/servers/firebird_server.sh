#!/usr/bin/env bash
# Starts or stops the Firebird server of the tests.
#   firebird_server.sh start STATE   a server on a free loopback port with the
#                                    database t.fdb and the user SYSDBA (password
#                                    "testpw"); its folder and port go into STATE
#   firebird_server.sh stop STATE    stops it by its process id, removes its folder
set -euo pipefail
action=$1
state=$2
here=$(cd "$(dirname "$0")" && pwd)
library=/usr/lib/x86_64-linux-gnu/firebird/3.0

if [ "$action" = stop ]; then
  [ -f "$state" ] || exit 0
  source "$state"
  if [ -n "${FIREBIRD_PID:-}" ]; then
    # The server's own shutdown on SIGTERM can wait for ever; the server and its
    # folder are thrown away, so it is killed outright.
    kill -KILL "$FIREBIRD_PID" 2>/dev/null || true
    "$here/server_process.py" end "$FIREBIRD_PID"
  fi
  rm -rf "$FIREBIRD_DIR" "$state"
  exit 0
fi

dir=$(mktemp -d /tmp/vexo-firebird.XXXXXX)
chmod 755 "$dir"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$dir/fb/lock" "$dir/fb/tmp"
for x in plugins intl plugins.conf firebird.msg; do ln -s "$library/$x" "$dir/fb/$x"; done
printf 'RemoteBindAddress = 127.0.0.1\nRemoteServicePort = %s\nSecurityDatabase = %s\n' "$port" "$dir/fb/sec.fdb" \
  >"$dir/fb/firebird.conf"
as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u nobody -- env FIREBIRD="$dir/fb" FIREBIRD_LOCK="$dir/fb/lock" \
    FIREBIRD_TMP="$dir/fb/tmp" "$@"; else FIREBIRD="$dir/fb" FIREBIRD_LOCK="$dir/fb/lock" FIREBIRD_TMP="$dir/fb/tmp" "$@"; fi
}
[ "$(id -u)" = 0 ] && chown -R nobody "$dir"
echo "create database '$dir/fb/t.fdb' default character set UTF8;" | as_owner isql-fb -q -user SYSDBA >/dev/null
echo "create database '$dir/fb/sec.fdb'; create user SYSDBA password 'testpw'; commit;" |
  as_owner isql-fb -q -user SYSDBA >/dev/null
as_owner sh -c 'setsid firebird </dev/null >"$0/firebird.log" 2>&1 & echo $! >"$0/firebird.pid"' "$dir"
server_pid=$(cat "$dir/firebird.pid")
# The server tells nobody when it listens: its port is tried until it
# answers, for as long as the server runs.
until python3 -c "import socket,sys; s=socket.socket(); sys.exit(s.connect_ex(('127.0.0.1', $port)))"; do
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "the Firebird server ended before it listened; see $dir/firebird.log" >&2
    exit 1
  fi
  sleep 0.1
done
printf 'FIREBIRD_DIR=%s\nFIREBIRD_PORT=%s\nFIREBIRD_PID=%s\n' "$dir" "$port" "$server_pid" >"$state"
