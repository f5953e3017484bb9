#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests and benchmarks.
#   postgres.sh start DIR   creates the server in DIR on first use, starts it, and prints its
#                           connection URI as the last line
#   postgres.sh stop DIR    stops it (DIR stays, so a later start finds the same server)
# initdb and the server refuse to run as root: as root they run as the postgres user, and DIR
# belongs to that user. Every setting lives in DIR/data/postgresql.conf, so a plain restart
# keeps the port and the socket. Every login needs a password, the superuser's too: a random
# one, made at the first start and kept in DIR/pgpass (readable by the caller only), which
# the printed URI names with passfile=, so the password is never printed.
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
    # A server made before logins needed a password has no password file: it is
    # throwaway, so it is made again.
    if [ -f "$data/PG_VERSION" ] && [ ! -f "$dir/pgpass" ]; then
      as_owner "$bindir/pg_ctl" -D "$data" -m fast -w stop >/dev/null 2>&1 || true
      rm -rf "$data"
    fi
    if [ ! -f "$data/PG_VERSION" ]; then
      if [ "$(id -u)" -eq 0 ]; then
        install -d -o postgres -g postgres "$dir"
        chown -R postgres:postgres "$dir"
      else
        mkdir -p "$dir"
      fi
      rm -rf "$data"
      password=$(python3 -c 'import secrets; print(secrets.token_hex(16))')
      # initdb reads the password from a file the server's user can read, gone right after.
      pwfile=$(mktemp "$dir/pw.XXXXXX")
      printf '%s\n' "$password" >"$pwfile"
      [ "$(id -u)" -eq 0 ] && chown postgres "$pwfile"
      if ! as_owner "$bindir/initdb" -D "$data" -U postgres --auth=scram-sha-256 --pwfile="$pwfile" -E UTF8 \
          --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1; then
        rm -f "$pwfile"
        cat "$dir/initdb.log" >&2
        exit 1
      fi
      rm -f "$pwfile"
      # A free port, chosen by the kernel.
      port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
      (umask 077 && printf '*:%s:*:postgres:%s\n' "$port" "$password" >"$dir/pgpass.new")
      mv "$dir/pgpass.new" "$dir/pgpass"
      as_owner tee -a "$data/postgresql.conf" >/dev/null <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir'
fsync = off
synchronous_commit = off
full_page_writes = off
CONF
      # Only the server's own user gets in without a password, on the socket as itself.
      as_owner tee "$data/pg_hba.conf" >/dev/null <<HBA
local all postgres peer
local all all scram-sha-256
host all all 127.0.0.1/32 scram-sha-256
HBA
    fi
    port=$(sed -n 's/^port = \([0-9]*\)$/\1/p' "$data/postgresql.conf" | tail -1)
    if ! as_owner "$bindir/pg_ctl" -D "$data" status >/dev/null 2>&1; then
      as_owner "$bindir/pg_ctl" -D "$data" -l "$dir/server.log" -w start >/dev/null ||
        { tail -20 "$dir/server.log" >&2; exit 1; }
    fi
    echo "postgresql://postgres@127.0.0.1:$port/postgres?passfile=$dir/pgpass"
    ;;
  stop)
    if [ -f "$data/PG_VERSION" ] && as_owner "$bindir/pg_ctl" -D "$data" status >/dev/null 2>&1; then
      as_owner "$bindir/pg_ctl" -D "$data" -m fast -w stop >/dev/null
    fi
    ;;
  *) usage ;;
esac
