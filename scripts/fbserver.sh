#!/usr/bin/env bash
# Starts or stops the Firebird 3 server on the loopback address for the tests and the demo, with the
# database user of the settings. Must run as root (it edits the server's security database).
#   scripts/fbserver.sh start | stop | status
# Settings: RENDO_DB_USER / RENDO_DB_PASSWORD (the database user, default LEDRA / tarnel as in the
# demo AppInfo.ini), RENDO_SYSDBA_PASSWORD (default: a random one kept in /run/rendo-firebird.sysdba).
set -euo pipefail

PIDFILE=/run/firebird3.0/rendo-fbguard.pid  # the guard writes the server's pid here
SECURITY=/var/lib/firebird/3.0/system/security3.fdb
# The server's own lock folder: embedded engines (the programs, isql) never share it, so a server
# that is stopped or killed cannot hold up their opens, and what a killed server left is removed at
# the next start.
LOCKDIR=/run/firebird3.0/rendo-lock
USER_NAME="${RENDO_DB_USER:-LEDRA}"
USER_PASSWORD="${RENDO_DB_PASSWORD:-tarnel}"
SYSDBA_FILE=/run/rendo-firebird.sysdba

listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

# Processes of the name that are not a private instance of scripts/fbprivate.sh.
shared_pids() {
  local pid
  for pid in $(pgrep -x "$1"); do
    tr '\0' '\n' 2>/dev/null < "/proc/$pid/environ" | grep -q '^RENDO_PRIVATE_SERVER=' || echo "$pid"
  done
}
signal_shared() {
  local pids
  pids=$(shared_pids "$2")
  [ -z "$pids" ] || kill "-$1" $pids 2>/dev/null || true
}

stop() {
  # The guard removes its file when the server ends, so the file may go between test and read.
  pid=$(cat "$PIDFILE" 2>/dev/null || true)
  if [ -n "$pid" ]; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$PIDFILE"
  # A server left by an earlier run (or by the package) goes too; private instances of tests
  # (scripts/fbprivate.sh) are left alone.
  signal_shared TERM fbguard
  signal_shared TERM firebird
  for _ in $(seq 50); do [ -n "$(shared_pids firebird)" ] || break; sleep 0.1; done
  signal_shared KILL firebird
}

start() {
  stop
  if [ -z "${RENDO_SYSDBA_PASSWORD:-}" ]; then
    [ -s "$SYSDBA_FILE" ] || (umask 077; head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$SYSDBA_FILE")
    RENDO_SYSDBA_PASSWORD=$(cat "$SYSDBA_FILE")
  fi
  # Users are set with the server stopped, through the embedded engine in a lock folder of its own.
  local setup_lock
  setup_lock=$(mktemp -d)
  FIREBIRD_LOCK="$setup_lock" isql-fb -q -user SYSDBA "$SECURITY" <<SQL
CREATE OR ALTER USER SYSDBA PASSWORD '${RENDO_SYSDBA_PASSWORD}' USING PLUGIN Srp;
CREATE OR ALTER USER ${USER_NAME} PASSWORD '${USER_PASSWORD}' GRANT ADMIN ROLE USING PLUGIN Srp;
COMMIT;
-- The services that list attached databases and validate files need administrator rights; each
-- system database maps the user back to an ordinary role of its own (RENDO_CLIENT).
CREATE OR ALTER GLOBAL MAPPING RENDO_DB_USER_ADMIN USING PLUGIN Srp FROM USER ${USER_NAME} TO ROLE RDB\$ADMIN;
COMMIT;
SQL
  rm -rf "$setup_lock"
  chown firebird:firebird "$SECURITY"
  install -d -o firebird -g firebird /run/firebird3.0
  rm -rf "$LOCKDIR"
  install -d -m 0770 -o firebird -g firebird "$LOCKDIR"
  # File names reach the server as UTF-8: its character type must be a UTF-8 one.
  FIREBIRD_LOCK="$LOCKDIR" LC_ALL=C.UTF-8 runuser -u firebird -- /usr/sbin/fbguard -daemon -onetime -pidfile "$PIDFILE"
  for _ in $(seq 100); do listening && return 0; sleep 0.1; done
  echo "Firebird server did not start" >&2
  return 1
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) listening && echo running || { echo stopped; exit 1; } ;;
  *) echo "usage: $0 start|stop|status" >&2; exit 2 ;;
esac
