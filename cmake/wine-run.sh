#!/bin/sh
# Runs a Windows program under wine for CTest. The first wine program
# starts the wine server and its background services, which keep the
# standard streams they inherit open for seconds: so a persistent server
# and one warm-up program are started first, their streams on /dev/null,
# and every program after that finds them running. `wineserver -k` (the
# wine_stop test) stops them.
#
# Only the server of this run's own prefix (WINEPREFIX, or ~/.wine) counts:
# another prefix's server, which another run may keep on this machine,
# serves none of this one's programs.
wine_folder=/usr/lib/wine
[ -x "$wine_folder/wine64" ] || wine_folder=$(dirname "$(command -v wine64)")
export WINEDEBUG="${WINEDEBUG:--all}"
prefix=${WINEPREFIX:-$HOME/.wine}

# Returns success when a wine server runs for the prefix: the server works
# in a folder named for the prefix's device and inode (server-DEV-INODE,
# in hexadecimal), which no other prefix has at the same time.
own_server_runs() {
  [ -d "$prefix" ] || return 1
  set -- $(stat -L -c '%d %i' "$prefix")
  folder=$(printf 'server-%x-%x' "$1" "$2")
  for pid in $(pgrep -x wineserver; pgrep -x wineserver64); do
    case $(readlink "/proc/$pid/cwd" 2>/dev/null) in
      */"$folder") return 0 ;;
    esac
  done
  return 1
}

if ! own_server_runs; then
  "$wine_folder/wineserver" -p </dev/null >/dev/null 2>&1
  "$wine_folder/wine64" cmd /c exit </dev/null >/dev/null 2>&1
fi
exec "$wine_folder/wine64" "$@"
