#!/usr/bin/env bash
# Throwaway PostgreSQL cluster for one test run: initdb in a folder of the
# build tree, a loopback port of its own, stopped at the end of the run.
# When the run is root, the cluster runs as the unprivileged "postgres" user
# that Debian's postgresql package creates.
set -euo pipefail
cmd=${1:?start|stop}; dir=${2:?cluster folder}
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[[ -x $bindir/initdb ]] || { echo "PostgreSQL server binaries not found (run scripts/setup)" >&2; exit 1; }

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case $cmd in
start)
  if [[ -f $dir/url ]] && as_owner "$bindir/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
    exit 0
  fi
  rm -rf "$dir"; mkdir -p "$dir"
  [[ $(id -u) -eq 0 ]] && chown postgres: "$dir"
  pw=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  echo "$pw" > "$dir/pw"; [[ $(id -u) -eq 0 ]] && chown postgres: "$dir/pw"
  chmod 600 "$dir/pw"
  as_owner "$bindir/initdb" -D "$dir/data" -U postgres --pwfile="$dir/pw" \
    --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  port=$(python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])' 2>/dev/null || echo $((20000 + RANDOM % 20000)))
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-p $port -c listen_addresses=127.0.0.1 -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  echo "postgresql://postgres:$pw@127.0.0.1:$port/postgres" > "$dir/url.tmp"
  chmod 644 "$dir/url.tmp"; mv "$dir/url.tmp" "$dir/url"
  echo "PostgreSQL test cluster on port $port"
  ;;
stop)
  [[ -d $dir/data ]] && as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
