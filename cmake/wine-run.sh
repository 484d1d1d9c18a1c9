#!/bin/sh
# Runs a Windows program under wine for CTest. The first wine program
# starts the wine server and its background services, which keep the
# standard streams they inherit open for seconds: so a persistent server
# and one warm-up program are started first, their streams on /dev/null,
# and every program after that finds them running. `wineserver -k` (the
# wine_stop test) stops them.
wine_folder=/usr/lib/wine
[ -x "$wine_folder/wine64" ] || wine_folder=$(dirname "$(command -v wine64)")
export WINEDEBUG="${WINEDEBUG:--all}"
if ! pgrep -x wineserver >/dev/null 2>&1 && ! pgrep -x wineserver64 >/dev/null 2>&1; then
  "$wine_folder/wineserver" -p </dev/null >/dev/null 2>&1
  "$wine_folder/wine64" cmd /c exit </dev/null >/dev/null 2>&1
fi
exec "$wine_folder/wine64" "$@"
