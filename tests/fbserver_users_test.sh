#!/usr/bin/env bash
# scripts/fbserver.sh on a server of its own: in private mount, network and process namespaces (its
# port 3050, /run, the security database and the processes it sees are the namespace's), so the shared
# server is never touched. A server set up the old way (the clients' user with the admin role and a
# global mapping to RDB$ADMIN) is brought to the new users by `start` while it runs, without a restart
# and without dropping a client's connection; `restart` keeps them.
#   tests/fbserver_users_test.sh SOURCE_DIR
set -uo pipefail
source_dir="$(realpath "${1:-$(dirname "$0")/..}")"
if [ "${RENDO_INSIDE:-}" != 1 ]; then
  [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && [ -x /usr/sbin/fbguard ] ||
    { echo "needs root, unshare and the Firebird server: skipped"; exit 77; }
  exec env RENDO_INSIDE=1 unshare --mount --net --pid --fork --mount-proc "$0" "$source_dir"
fi

failures=0
ok() { echo "ok: $*"; }
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what="$1"; shift; if "$@"; then ok "$what"; else fail "$what"; fi; }

ip link set lo up
mount -t tmpfs tmpfs /run
work="$(mktemp -d)"
chmod 755 "$work"
mkdir "$work/system" "$work/data"
chown firebird:firebird "$work/system" "$work/data"
mount --bind "$work/system" /var/lib/firebird/3.0/system
security=/var/lib/firebird/3.0/system/security3.fdb
echo "CREATE DATABASE '$security';" | FIREBIRD_LOCK="$(mktemp -d)" isql-fb -q -user SYSDBA
chown firebird:firebird "$security"
fbserver="$source_dir/scripts/fbserver.sh"
as_ledra() { LC_ALL=C.UTF-8 isql-fb -q -user LEDRA -password tarnel "$@"; }

# A server set up the old way, running.
"$fbserver" start >/dev/null || { echo "the server did not start" >&2; exit 1; }
sysdba="$(cat /run/rendo-firebird.sysdba)"
LC_ALL=C.UTF-8 isql-fb -q -bail <<SQL
CREATE DATABASE '127.0.0.1:$work/data/old.fdb' USER 'SYSDBA' PASSWORD '$sysdba';
CREATE OR ALTER USER LEDRA PASSWORD 'tarnel' GRANT ADMIN ROLE USING PLUGIN Srp;
COMMIT;
CREATE OR ALTER GLOBAL MAPPING RENDO_DB_USER_ADMIN USING PLUGIN Srp FROM USER LEDRA TO ROLE RDB\$ADMIN;
COMMIT;
DROP DATABASE;
SQL
check "the old set-up lets the clients' user list the attachments" \
  bash -c "fbsvcmgr 127.0.0.1:service_mgr user LEDRA password tarnel info_svr_db_info >/dev/null"

# A client's connection that stays open while the users change.
echo "CREATE DATABASE '127.0.0.1:$work/data/client.fdb'; CREATE TABLE T (N INTEGER); COMMIT;" | as_ledra
mkfifo "$work/client.in"
as_ledra "127.0.0.1:$work/data/client.fdb" <"$work/client.in" >"$work/client.out" 2>&1 &
exec 3>"$work/client.in"
echo "INSERT INTO T VALUES (1); COMMIT;" >&3
pid_before="$(pgrep -x firebird)"

check "start on the running server sets the new users" "$fbserver" start
check "the server was not restarted" test "$(pgrep -x firebird)" = "$pid_before"
echo "INSERT INTO T VALUES (2); COMMIT; SELECT COUNT(*) AS ROWS_SEEN FROM T;" >&3
exec 3>&-
wait
check "the client's connection went on" bash -c "grep -A2 ROWS_SEEN '$work/client.out' | grep -qw 2 && ! grep -q 'Statement failed' '$work/client.out'"

refused() {
  local role sql said
  for role in "" 'RDB$ADMIN'; do
    ! fbsvcmgr 127.0.0.1:service_mgr user LEDRA password tarnel ${role:+sql_role_name "$role"} info_svr_db_info >/dev/null 2>&1 ||
      return 1
    for sql in "CREATE USER INTRUDER PASSWORD 'x';" "ALTER USER SYSDBA PASSWORD 'taken';"; do
      said="$(as_ledra ${role:+-role "$role"} "127.0.0.1:$work/data/client.fdb" <<<"$sql" 2>&1)"
      grep -q 'Statement failed' <<<"$said" || return 1
    done
  done
  fbsvcmgr 127.0.0.1:service_mgr user SYSDBA password "$sysdba" info_svr_db_info >/dev/null
}
check "the clients' user administers nothing, with or without RDB\$ADMIN; SYSDBA's password stands" refused
check "the clients' user still creates databases" \
  bash -c "$(declare -f as_ledra); echo \"CREATE DATABASE '127.0.0.1:$work/data/new.fdb'; DROP DATABASE;\" | as_ledra"
check "restart sets the same users" "$fbserver" restart
check "after the restart too" refused
"$fbserver" stop
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
