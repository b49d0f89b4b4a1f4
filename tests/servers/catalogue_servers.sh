#!/usr/bin/env bash
# Runs the example catalogue's IFS "Text" over the same shop in SQLite,
# MariaDB, PostgreSQL (through the ADO engine and a data-source file) and
# Firebird (by TCP), changing only the project's database definition, and
# compares the four texts.
#   catalogue_servers.sh RUN_IFS EXAMPLE MARIADB_STATE POSTGRESQL_STATE FIREBIRD_STATE
set -euo pipefail
run_ifs=$1
example=$2
value() { sed -n "s/^$2=//p" "$1"; }
mariadb_port=$(value "$3" MARIADB_PORT)
postgresql_port=$(value "$4" POSTGRESQL_PORT)
firebird_port=$(value "$5" FIREBIRD_PORT)
firebird_dir=$(value "$5" FIREBIRD_DIR)
work=$(mktemp -d /tmp/vexo-catalogue.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The shop's statements in each product's words: one INSERT per row, prices
# as doubles, texts as VARCHAR where TEXT is unknown.
dialect() {
  python3 - "$example/shop.sql" "$1" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
product = sys.argv[2]
text = "\n".join(line for line in text.splitlines() if not line.startswith("--"))
statements = [s.strip() for s in text.split(";") if s.strip()]
out = []
for s in statements:
    if s.startswith("CREATE INDEX"):
        out.append(s)
        continue
    if s.startswith("CREATE TABLE"):
        s = s.replace(" REAL", " DOUBLE PRECISION")
        if product == "firebird":
            s = s.replace(" TEXT", " VARCHAR(200)")
        out.append(s)
        continue
    head, rows = s.split("VALUES", 1)
    for row in re.findall(r"\((?:[^()']|'(?:[^']|'')*')*\)", rows):
        out.append(head.strip() + " VALUES " + row)
print(";\n".join(out) + ";")
PY
}

# A copy of the example whose definition of the database Shop is replaced.
prepare() {
  local kind=$1 definition=$2
  local project="$work/$kind"
  cp -r "$example" "$project"
  python3 - "$project/Catalogue.vexoproj" "$definition" <<'PY'
import re, sys
path, definition = sys.argv[1], sys.argv[2]
text = open(path, encoding="utf-8").read()
text, count = re.subn(r'<DBDefinition Name="Shop"[^>]*/>', definition, text)
assert count == 1, "no definition of Shop"
open(path, "w", encoding="utf-8").write(text)
PY
}

execute() {
  local kind=$1
  local project="$work/$kind"
  "$run_ifs" "$project/Catalogue.vexoproj" Text --log "$project/out/Text.log.xml" >"$project/run.txt" 2>&1 || {
    echo "$kind: the run failed"
    cat "$project/run.txt"
    return 1
  }
  if [ ! -s "$project/out/catalogue.txt" ]; then
    echo "$kind: no catalogue.txt"
    cat "$project/run.txt"
    return 1
  fi
}

# SQLite, as the example ships.
prepare sqlite '<DBDefinition Name="Shop" DBTypeToUse="7" SQLite_DatabaseFileName="shop.db"/>'
sqlite3 "$work/sqlite/shop.db" <"$example/shop.sql"
execute sqlite

# MariaDB.
{ echo "DROP DATABASE IF EXISTS catshop; CREATE DATABASE catshop CHARACTER SET utf8mb4 COLLATE utf8mb4_bin; USE catshop;"; dialect mariadb; } |
  mariadb --no-defaults -h127.0.0.1 -P"$mariadb_port" -utest -ptestpw
prepare mariadb "<DBDefinition Name=\"Shop\" DBTypeToUse=\"1\" MySQL_DBName=\"catshop\" MySQL_DBHostNameOrIP=\"127.0.0.1\" MySQL_DBPort=\"$mariadb_port\" MySQL_DBUser=\"test\" MySQL_DBPassword=\"testpw\"/>"
execute mariadb

# PostgreSQL through ODBC.
{ echo "DROP TABLE IF EXISTS product, category CASCADE;"; dialect postgresql; } |
  psql -q -h 127.0.0.1 -p "$postgresql_port" -U test -d shop -X -v ON_ERROR_STOP=1 >/dev/null
mkdir -p "$work/odbc"
printf '[ODBC]\nTrace=No\n\n[PostgreSQL Unicode]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\nCommLog=0\nDebug=0\n' \
  >"$work/odbc/odbcinst.ini"
: >"$work/odbc/odbc.ini"
export ODBCSYSINI="$work/odbc" ODBCINI="$work/odbc/odbc.ini"
printf '[ODBC]\nDriver=PostgreSQL Unicode\nServer=127.0.0.1\nPort=%s\nDatabase=shop\nUID=test\nBoolsAsChar=0\n' \
  "$postgresql_port" >"$work/shop.dsn"
prepare postgresql "<DBDefinition Name=\"Shop\" DBTypeToUse=\"2\" MSADO_DBProvider=\"\" MSADO_DBName=\"$work/shop.dsn\"/>"
execute postgresql

# Firebird by TCP.
firebird_db="127.0.0.1/$firebird_port:$firebird_dir/fb/t.fdb"
# Tables of an earlier run go first; a missing one is no error.
printf 'DROP TABLE Product;\nDROP TABLE Category;\nCOMMIT;\n' |
  isql-fb -q -user SYSDBA -password testpw "$firebird_db" >/dev/null 2>&1 || true
{ dialect firebird; echo "COMMIT;"; } | isql-fb -q -bail -user SYSDBA -password testpw "$firebird_db"
prepare firebird "<DBDefinition Name=\"Shop\" DBTypeToUse=\"5\" Firebird_ServerName=\"127.0.0.1/$firebird_port\" Firebird_DatabaseName=\"$firebird_dir/fb/t.fdb\" Firebird_UserName=\"SYSDBA\" Firebird_UserPassword=\"testpw\"/>"
execute firebird

status=0
for kind in mariadb postgresql firebird; do
  if ! cmp -s "$work/sqlite/out/catalogue.txt" "$work/$kind/out/catalogue.txt"; then
    echo "$kind gives another text than SQLite:"
    diff "$work/sqlite/out/catalogue.txt" "$work/$kind/out/catalogue.txt" || true
    status=1
  fi
done
[ "$status" = 0 ] && echo "The four databases give the same $(wc -c <"$work/sqlite/out/catalogue.txt") bytes:" && head -c 300 "$work/sqlite/out/catalogue.txt" && echo
exit "$status"
