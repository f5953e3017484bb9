#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests and benchmarks.
#   postgres.sh start DIR   creates the server in DIR on first use, starts it, and prints its
#                           connection URI as the last line
#   postgres.sh stop DIR    stops it (DIR stays, so a later start finds the same server)
# initdb and the server refuse to run as root: as root they run as the postgres user, and DIR
# belongs to that user. Every setting lives in DIR/data/postgresql.conf, so a plain restart
# keeps the port and the socket.
set -euo pipefail
usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
dir=$(realpath -m "$2")
bindir=$(pg_config --bindir 2>/dev/null) || { echo "postgres.sh: pg_config not found (install postgresql-15 and libpq-dev)" >&2; exit 1; }
[ -x "$bindir/initdb" ] || { echo "postgres.sh: $bindir/initdb not found (install postgresql-15)" >&2; exit 1; }
data=$dir/data
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case $action in
  start)
    if [ ! -f "$data/PG_VERSION" ]; then
      if [ "$(id -u)" -eq 0 ]; then
        install -d -o postgres -g postgres "$dir"
        chown -R postgres:postgres "$dir"
      else
        mkdir -p "$dir"
      fi
      rm -rf "$data"
      as_owner "$bindir/initdb" -D "$data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; exit 1; }
      # A free port, chosen by the kernel.
      port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
      as_owner tee -a "$data/postgresql.conf" >/dev/null <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir'
fsync = off
synchronous_commit = off
full_page_writes = off
CONF
      # The superuser and the socket need no password; every other role logs in with one.
      as_owner tee "$data/pg_hba.conf" >/dev/null <<HBA
local all all trust
host all postgres 127.0.0.1/32 trust
host all all 127.0.0.1/32 scram-sha-256
HBA
    fi
    port=$(sed -n 's/^port = \([0-9]*\)$/\1/p' "$data/postgresql.conf" | tail -1)
    if ! as_owner "$bindir/pg_ctl" -D "$data" status >/dev/null 2>&1; then
      as_owner "$bindir/pg_ctl" -D "$data" -l "$dir/server.log" -w start >/dev/null ||
        { tail -20 "$dir/server.log" >&2; exit 1; }
    fi
    echo "postgresql://postgres@127.0.0.1:$port/postgres"
    ;;
  stop)
    if [ -f "$data/PG_VERSION" ] && as_owner "$bindir/pg_ctl" -D "$data" status >/dev/null 2>&1; then
      as_owner "$bindir/pg_ctl" -D "$data" -m fast -w stop >/dev/null
    fi
    ;;
  *) usage ;;
esac
