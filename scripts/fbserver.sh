#!/usr/bin/env bash
# Starts or stops the Firebird 3 server on the loopback address for the tests and the demo, with the
# database user of the settings. Must run as root (it edits the server's security database).
#   scripts/fbserver.sh start | restart | stop | status
# start on a running server sets its users through it and leaves it running (its clients stay
# connected); restart stops it first (after a new server plugin, for instance).
# Settings: RENDO_DB_USER / RENDO_DB_PASSWORD (the database user, default LEDRA / tarnel as in the
# demo AppInfo.ini), RENDO_SYSDBA_PASSWORD (default: a random one kept in /run/rendo-firebird.sysdba,
# readable by root only). The users are those of scripts/fbusers.sh: the database user that every
# client holds is an ordinary user; SYSDBA, whose password no client holds, administers.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/fbusers.sh"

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

sysdba_password() {
  if [ -z "${RENDO_SYSDBA_PASSWORD:-}" ]; then
    [ -s "$SYSDBA_FILE" ] || (umask 077; random_password > "$SYSDBA_FILE")
    RENDO_SYSDBA_PASSWORD=$(cat "$SYSDBA_FILE")
  fi
}

# The users of the running server, set through it in a scratch database of its own.
set_users_online() {
  local scratch rc=0
  scratch=$(mktemp -d)
  chown firebird:firebird "$scratch"
  { echo "CREATE DATABASE '127.0.0.1:$scratch/users.fdb' USER 'SYSDBA' PASSWORD '${RENDO_SYSDBA_PASSWORD}';"
    users_sql "$USER_NAME" "$USER_PASSWORD" "$RENDO_SYSDBA_PASSWORD"
    echo "DROP DATABASE;"
  } | LC_ALL=C.UTF-8 isql-fb -q -bail || rc=$?
  rm -rf "$scratch"
  [ "$rc" -eq 0 ] || echo "cannot set the users of the running server as SYSDBA (try: $0 restart)" >&2
  return "$rc"
}

start() {
  sysdba_password
  if listening && [ -n "$(shared_pids firebird)" ]; then
    set_users_online
    return
  fi
  stop
  # Users are set with the server stopped, through the embedded engine in a lock folder of its own.
  local setup_lock
  setup_lock=$(mktemp -d)
  users_sql "$USER_NAME" "$USER_PASSWORD" "$RENDO_SYSDBA_PASSWORD" |
    FIREBIRD_LOCK="$setup_lock" isql-fb -q -bail -user SYSDBA "$SECURITY"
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
  restart) stop; start ;;
  stop) stop ;;
  status) listening && echo running || { echo stopped; exit 1; } ;;
  *) echo "usage: $0 start|restart|stop|status" >&2; exit 2 ;;
esac
