#!/usr/bin/env bash
# A private Firebird 3 server instance for tests that stop, freeze or kill a server: its own folder
# (configuration, lock folder, security database, log), its own port on 127.0.0.1, run as the calling
# user. The shared server of scripts/fbserver.sh and other instances are never touched.
#   scripts/fbprivate.sh start DIR [PORT]   (a free port is chosen when none is given)
#   scripts/fbprivate.sh stop|kill|freeze|thaw|status|pid|port DIR
# With RENDO_PRIVATE_OWNER=PID the instance is stopped once that process has ended (a test that is
# killed leaves no server behind).
# RENDO_PRIVATE_WIRECRYPT=Disabled starts it without wire encryption (a benchmark that reads the
# operations on the wire); the default is the server's own.
# The database user is RENDO_DB_USER / RENDO_DB_PASSWORD (default LEDRA / tarnel, as in the demo), an
# ordinary user (scripts/fbusers.sh); SYSDBA's password is a new random one at each start, in DIR/sysdba
# (readable by the calling user only).
set -euo pipefail
source "$(dirname "$(realpath "$0")")/fbusers.sh"

FBLIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
USER_NAME="${RENDO_DB_USER:-LEDRA}"
USER_PASSWORD="${RENDO_DB_PASSWORD:-tarnel}"

usage() { echo "usage: $0 start DIR [PORT] | stop|kill|freeze|thaw|status|pid|port DIR" >&2; exit 2; }

[ $# -ge 2 ] || usage
action=$1
dir=$(realpath -m "$2")
pidfile="$dir/server.pid"

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
server_pid() { cat "$pidfile" 2>/dev/null || true; }
alive() { local pid; pid=$(server_pid); [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; }

free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 40000))
    listening "$port" || { echo "$port"; return 0; }
  done
  echo "no free port found" >&2
  return 1
}

# The instance's root: its own configuration; the engine's plugins and international module come from
# the Debian installation (the module must be a real file under the root, not a link).
configure() {
  local port=$1
  mkdir -p "$dir/root/intl" "$dir/lock"
  cat > "$dir/root/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
ServerMode = Super
SecurityDatabase = $dir/security3.fdb
EOF
  [ -z "${RENDO_PRIVATE_WIRECRYPT:-}" ] || echo "WireCrypt = $RENDO_PRIVATE_WIRECRYPT" >> "$dir/root/firebird.conf"
  cat > "$dir/root/databases.conf" <<EOF
security.db = $dir/security3.fdb
{
	RemoteAccess = false
}
EOF
  cp "$FBLIB/plugins.conf" "$dir/root/plugins.conf"
  [ -f "$dir/root/intl/libfbintl.so" ] || cp "$FBLIB/intl/libfbintl.so" "$dir/root/intl/libfbintl.so"
  ln -sf "$FBLIB/firebird.msg" "$dir/root/firebird.msg"
  echo "$port" > "$dir/port"
}

# Users are set with the instance stopped, through the embedded engine in the instance's lock folder.
set_users() {
  local create="" target=()
  if [ -f "$dir/security3.fdb" ]; then target=("$dir/security3.fdb"); else create="CREATE DATABASE '$dir/security3.fdb';"; fi
  local sysdba
  sysdba=$(random_password)
  (umask 077; echo "$sysdba" > "$dir/sysdba")
  { echo "$create"; users_sql "$USER_NAME" "$USER_PASSWORD" "$sysdba"; } |
    FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock" LC_ALL=C.UTF-8 \
    isql-fb -q -bail -user SYSDBA "${target[@]}" >"$dir/users.log" 2>&1
}

stop() {
  local pid
  pid=$(server_pid)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -CONT "$pid" 2>/dev/null || true
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -f "$pidfile"
}

start() {
  stop
  local port=${1:-}
  [ -n "$port" ] || port=$(cat "$dir/port" 2>/dev/null || free_port)
  configure "$port"
  # Nothing of an earlier, killed instance is left in the lock folder: nobody else uses it.
  find "$dir/lock" -mindepth 1 -delete
  set_users || { echo "cannot set the users of the instance in $dir (see $dir/users.log)" >&2; return 1; }
  # File names reach the server as UTF-8: its character type must be a UTF-8 one.
  # RENDO_PRIVATE_SERVER marks it, so that scripts/fbserver.sh stop leaves it alone.
  RENDO_PRIVATE_SERVER="$dir" FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock" LC_ALL=C.UTF-8 \
    setsid /usr/sbin/firebird >"$dir/server.log" 2>&1 </dev/null &
  echo $! > "$pidfile"
  if [ -n "${RENDO_PRIVATE_OWNER:-}" ]; then
    local server=$!
    setsid bash -c "while kill -0 $RENDO_PRIVATE_OWNER 2>/dev/null && kill -0 $server 2>/dev/null; do sleep 1; done
                    kill -CONT $server 2>/dev/null; kill -KILL $server 2>/dev/null" >/dev/null 2>&1 </dev/null &
  fi
  for _ in $(seq 100); do
    listening "$port" && return 0
    alive || break
    sleep 0.1
  done
  echo "the private Firebird server in $dir did not start (see $dir/server.log)" >&2
  stop
  return 1
}

case "$action" in
  start) start "${3:-}" ;;
  stop) stop ;;
  kill) pid=$(server_pid); [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; for _ in $(seq 50); do alive || break; sleep 0.1; done ;;
  freeze) pid=$(server_pid); [ -n "$pid" ] && kill -STOP "$pid" ;;
  thaw) pid=$(server_pid); [ -n "$pid" ] && kill -CONT "$pid" ;;
  status) alive && listening "$(cat "$dir/port")" && echo running || { echo stopped; exit 1; } ;;
  pid) server_pid ;;
  port) cat "$dir/port" ;;
  *) usage ;;
esac
