# Sourced by the picture and export scripts: a register server of their own
# on a free port and a fresh database, in a private work folder that holds
# config.xml pointing at it; both go when the script ends.
#
#   start_local_server BIN_DIR     sets work, server_pid and port
#   load_demo_data ROOT BIN_DIR    imports the demonstration data, refreshes, seeds records

start_local_server() {
  work=$(mktemp -d)
  chmod 700 "$work"
  server_pid=
  trap stop_local_server EXIT INT TERM

  "$1/register-server" --db "$work/register.db3" --host 127.0.0.1 --port 0 \
    >"$work/server.out" 2>"$work/server.log" &
  server_pid=$!
  port=
  for _ in $(seq 50); do
    port=$(sed -n 's/.*listening on .*:\([0-9]*\).*/\1/p' "$work/server.out")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "the server did not start" >&2; cat "$work/server.log" >&2; exit 1; }

  printf '<?xml version="1.0" encoding="utf-8"?>\r\n<config>\r\n\t<connection>\r\n\t\t<ip>127.0.0.1</ip>\r\n\t\t<port>%s</port>\r\n\t\t<mo_id>0</mo_id>\r\n\t</connection>\r\n</config>\r\n' \
    "$port" >"$work/config.xml"
}

stop_local_server() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}

load_demo_data() {
  mkdir -p "$2/data"
  for file in logins.csv MO.csv zakupka.csv reason.csv vendors.csv ls.csv; do cp "$1/demo/$file" "$2/data/"; done
  (
    cd "$work"
    "$2/register-admin" import >/dev/null
    "$2/register-admin" refresh >/dev/null
    "$2/register-admin" seed-demo >/dev/null
  )
}
