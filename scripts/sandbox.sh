#!/usr/bin/env bash
# Makes (once) and starts the Wine sandboxes of a build folder, a pool of them so that every
# test that ctest runs at once has one of its own (sandbox-slot.sh). Each is a prefix of its
# own with no drive mapped to the host's "/", real shell folders instead of links into $HOME,
# Windows XP, no desktop integration, the build folder as drive T:, an Xvfb display, one
# persistent wineserver, a scratch HOME and (as root) its own small drive F:. Wine runs as the
# unprivileged user "zsandbox" when we are root, so even a path that escapes the drives (Wine's
# \\?\unix\ namespace) cannot touch files owned by root.
# The prefix is made once by wineboot (build/sandbox-template, never run afterwards) and each
# sandbox starts as a copy of it.
# Usage: sandbox.sh BUILD_DIR            sandbox 0 (build/sandbox)
#        sandbox.sh BUILD_DIR pool [N]   N sandboxes (ZK_SANDBOXES, else nproc), brought up side
#                                        by side, and ctest's resource file of them
#                                        (build/sandbox-pool.json)
#        sandbox.sh BUILD_DIR slot K     sandbox K
#        sandbox.sh BUILD_DIR stop       ends every sandbox's wineserver and display and
#                                        unmounts its F:
# It prints nothing on success and is idempotent.
set -euo pipefail
here=$(dirname "$0")
build=$(realpath "$1")
# shellcheck source=scripts/sandbox-slot.sh
. "$here/sandbox-slot.sh"

# The prefix's kind follows the build folder's architecture (scripts/arch.sh: the host's, or
# ZK_ARCH): a 64-bit build runs in a 64-bit prefix.
# shellcheck source=arch.sh
. "$here/arch.sh"
build_arch=$(built_arch "$build")
[ -n "$build_arch" ] || build_arch=$(zk_arch)
if [ "$build_arch" = i686 ]; then
  arch=win32 loader=/usr/lib/wine/wine
else
  arch=win64 loader=/usr/lib/wine/wine64
fi

runas=()
if [ "$(id -u)" = 0 ] && id zsandbox >/dev/null 2>&1; then
  runas=(setpriv --reuid=zsandbox --regid=zsandbox --init-groups --)
fi
# How a Windows program of the sandbox starts: as the sandbox user, and with the address space's
# randomisation off (inherited by every process it starts). The host places the 64-bit loader's
# heap anywhere in a gigabyte above it, now and then over the page Wine must map at 0x7ffe0000
# for every process: that process then ends with 1 before its first instruction, saying nothing
# (its "failed to map the shared user data" is an error line WINEDEBUG=-all keeps quiet).
wine_cmd=("${runas[@]}" setarch -R "$loader")
own() { # [chown options] path...: gives the paths to the sandbox user
  [ ${#runas[@]} -gt 0 ] || return 0
  local opts=()
  while [[ $1 == -* ]]; do opts+=("$1"); shift; done
  chown "${opts[@]}" zsandbox:zsandbox "$@"
}

# Ends the sandbox's wineserver, and with it every Wine process of the sandbox (-k returns
# once the server is gone).
end_wine() { # sbx
  WINEPREFIX=$1/prefix "${runas[@]}" /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -f "$1/hold.pid"
}

# Ends the display and waits until it has: a sandbox started right after would take a display
# that is going for its own, and another sandbox's new Xvfb may then take its number.
end_display() { # sbx
  local pid
  lives "$1/display" Xvfb || return 0
  read -r _ pid < "$1/display"
  pid=${pid%%:*}
  rm -f "$1/display"
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

stop_slot() { # sbx
  end_wine "$1"
  end_display "$1"
  if mountpoint -q "$1/fulldisk" 2>/dev/null; then umount "$1/fulldisk" 2>/dev/null || true; fi
}

case "${2:-}" in
stop)
  for sbx in "$build"/sandbox "$build"/sandbox-[0-9]*; do
    [ -d "$sbx" ] && stop_slot "$sbx"
  done
  exit 0
  ;;
pool)
  # Two at least: the pool's own test (e2e_Sandbox_pool) takes two.
  n=${3:-$(pool_size)}
  [ "$n" -ge 2 ] || n=2
  pids=()
  for ((k = 0; k < n; k++)); do
    rm -f "$(sandbox_dir "$build" "$k")/runs.log"
    "$0" "$build" slot "$k" & pids+=($!)
  done
  rc=0
  for p in "${pids[@]}"; do wait "$p" || rc=1; done
  [ "$rc" = 0 ] || exit 1
  {
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"sandbox": ['
    for ((k = 0; k < n; k++)); do
      printf '%s{"id": "%d", "slots": 1}' "$([ "$k" = 0 ] || echo ', ')" "$k"
    done
    printf ']}]}\n'
  } > "$build/sandbox-pool.json"
  exit 0
  ;;
slot) slot=$3 ;;
"") slot=0 ;;
*) echo "usage: sandbox.sh BUILD_DIR [pool [N] | slot K | stop]" >&2; exit 2 ;;
esac

sbx=$(sandbox_dir "$build" "$slot")
prefix=$sbx/prefix
template=$build/sandbox-template
mkdir -p "$sbx"
# One maker per sandbox: a test's wine-run may bring one up while the pool is made.
exec 8>"$sbx/setup.lock"
flock 8

# The sandbox user must reach the build folder (T:); grant traverse only, where missing.
if [ ${#runas[@]} -gt 0 ]; then
  d=$build
  while [ "$d" != / ]; do
    if ! setpriv --reuid=zsandbox --regid=zsandbox --init-groups -- test -x "$d" 2>/dev/null; then
      setfacl -m u:zsandbox:x "$d" 2>/dev/null || chmod o+x "$d"
    fi
    d=$(dirname "$d")
  done
fi

# Starts the sandbox's display unless it runs; sets display to its number. The Wine
# processes of a display that is gone (its desktop among them) end first: a desktop that
# lives on another display, maybe another sandbox's by now, fails every window of the new one.
start_display() {
  local pid n=
  if lives "$sbx/display" Xvfb; then
    read -r display _ < "$sbx/display"
    return
  fi
  end_wine "$sbx"
  # Xvfb picks the display itself (-displayfd) and tells its number once it listens: sandboxes
  # made at the same time never meet on one display.
  rm -f "$sbx/display.n"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -ac 3>"$sbx/display.n" >/dev/null 2>&1 8>&- &
  pid=$!
  for _ in $(seq 100); do
    read -r n 2>/dev/null < "$sbx/display.n" || true
    [ -n "$n" ] && break
    sleep 0.1
  done
  [ -n "$n" ] || { echo "sandbox: Xvfb did not start" >&2; exit 1; }
  echo "$n $(proc_key "$pid")" > "$sbx/display"
  display=$n
}
start_display

# Every Wine process needs the display, the ones this script starts too: a desktop started
# without it stays without a driver, and no program can make windows while it lives. The file
# is renamed into place whole: a test of this sandbox may read it meanwhile.
cat > "$sbx/env.new" <<ENV
export WINEPREFIX='$prefix'
export WINEARCH='$arch'
export WINELOADER='$loader'
export WINESERVER=/usr/lib/wine/wineserver
export HOME='$sbx/home'
export XDG_CONFIG_HOME='$sbx/home/.config' XDG_DATA_HOME='$sbx/home/.local/share' XDG_CACHE_HOME='$sbx/home/.cache'
export WINEDEBUG=-all
export WINEDLLOVERRIDES='winemenubuilder.exe=d'
# The same locale on every host (a test's LC_ALL still takes precedence): without a UTF-8 one
# Wine cannot name files outside ASCII.
export LANG=C.UTF-8
export ZK_BUILD='$build'
export ZK_RUNAS='${runas[*]}'
export ZK_WINE='${wine_cmd[*]}'
export DISPLAY=:$display
ENV
mv -f "$sbx/env.new" "$sbx/env"
# shellcheck disable=SC1091
. "$sbx/env"

wrun() { "${wine_cmd[@]}" "$@"; }

# Wine draws the title bars' minimise, maximise and close buttons as glyphs of its Marlett
# font (Debian's fonts-wine). This Wine does not look in the package's folder, only in the
# prefix's Fonts folder and fontconfig's: the font is put into the prefix.
glyph_font=/usr/share/wine/fonts/marlett.ttf
provide_glyph_font() { # prefix
  if [ ! -f "$glyph_font" ]; then
    echo "sandbox: Wine's title-bar glyph font $glyph_font is missing (Debian package" \
         "fonts-wine): title bars would show \"0 1 r\" for their buttons." \
         "Run scripts/install-deps.sh." >&2
    exit 1
  fi
  local fonts=$1/drive_c/windows/Fonts
  cmp -s "$glyph_font" "$fonts/marlett.ttf" && return
  "${runas[@]}" mkdir -p "$fonts"
  "${runas[@]}" cp "$glyph_font" "$fonts/marlett.ttf"
}

# The prefix every sandbox starts from, made by wineboot under this sandbox's display and
# left with no process running in it.
make_template() {
  local fd
  exec {fd}>"$template.lock"
  flock "$fd"
  if [ ! -f "$template/ready" ]; then
    rm -rf "$template"
    mkdir -p "$template/prefix" "$template/home"
    own -R "$template"
    (
      export WINEPREFIX=$template/prefix HOME=$template/home
      export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
      export XDG_CACHE_HOME=$HOME/.cache
      local p=$WINEPREFIX
      # No Mono or Gecko prompts while the prefix is made.
      WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d' wrun wineboot -i >/dev/null 2>&1
      "${runas[@]}" "$WINESERVER" -w
      rm -f "$p/dosdevices/z:"
      ln -sfn "$build" "$p/dosdevices/t:"
      # Shell folders that Wine linked to $HOME become real folders of the prefix.
      find "$p/drive_c/users" -maxdepth 2 -type l | while read -r link; do
        rm -f "$link"; mkdir -p "$link"
      done
      own -R "$p"
      wrun reg add 'HKCU\Software\Wine' /v Version /d winxp /f >/dev/null 2>&1
      wrun reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
      wrun reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f >/dev/null 2>&1
      # No window manager runs on the display: unmanaged windows are drawn whole by Wine
      # (title bars too) and need no wait for a manager when they hide or close.
      wrun reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
      "${runas[@]}" "$WINESERVER" -w
      provide_glyph_font "$p"
    )
    date > "$template/ready"
  fi
  flock -u "$fd"
  exec {fd}>&-
}

# This sandbox's prefix, a copy of the template. The template's file "wineserver" names the
# folder of its server's socket: without it the copy's processes find a server of their own.
# The prefix names no path of the host in its registry; its drive T: is the same build
# folder, its F: is set below.
make_prefix() {
  make_template
  rm -rf "$prefix" "${sbx:?}/home"
  cp -a "$template/prefix" "$prefix"
  rm -f "$prefix/wineserver"
  mkdir -p "$sbx/home"
  own -R "$sbx/home"
  date > "$sbx/ready"
}

# A drive that fills up, for the tests of a full disk: F: is a 16 MiB tmpfs of its own (the
# tests fill it as far as they need). Mounting needs root; without it there is no F: and
# those tests skip.
full=$sbx/fulldisk
mount_full_drive() {
  mkdir -p "$full"
  if [ "$(id -u)" = 0 ] && ! mountpoint -q "$full"; then
    local owner=
    [ ${#runas[@]} -gt 0 ] && owner=,uid=$(id -u zsandbox),gid=$(id -g zsandbox)
    mount -t tmpfs -o "size=16m,mode=0755$owner" zkfull "$full" 2>/dev/null || true
  fi
  if mountpoint -q "$full"; then
    ln -sfn "$full" "$prefix/dosdevices/f:"
  else
    rm -f "$prefix/dosdevices/f:"
  fi
}

[ -f "$sbx/ready" ] && [ -d "$prefix/drive_c" ] || make_prefix
provide_glyph_font "$prefix"
mount_full_drive
# No sound card on this machine: ALSA's null device as the default PCM lets the multimedia
# calls play (their position advances) without one.
if [ "$(cat "$HOME/.asoundrc" 2>/dev/null)" != 'pcm.!default {type null}' ]; then
  echo 'pcm.!default {type null}' > "$HOME/.asoundrc"
  own "$HOME/.asoundrc"
fi
# A network share for the tests: Wine takes \\zkserver\share from dosdevices/unc, here the
# prefix's own C:\zktest\unc_share (the tests make and remove that folder).
share=$prefix/dosdevices/unc/zkserver/share
if [ "$(readlink "$share" 2>/dev/null)" != ../../../drive_c/zktest/unc_share ]; then
  mkdir -p "$(dirname "$share")"
  ln -sfn ../../../drive_c/zktest/unc_share "$share"
  own -R -h "$prefix/dosdevices/unc"
fi
# One persistent wineserver: later process starts are cheap. Its first process starts Wine's
# background services and the desktop window; start them here, detached from every pipe,
# or they inherit a test's output and the test runner waits on them until its time-out.
"${runas[@]}" "$WINESERVER" -p </dev/null >/dev/null 2>&1 8>&- || true
# The program that holds the desktop, built once for every sandbox of the build folder.
hold_exe=$build/sandbox-hold.exe
build_hold_exe() {
  local fd cc=x86_64-w64-mingw32-gcc
  [ "$arch" = win32 ] && cc=i686-w64-mingw32-gcc
  exec {fd}>"$hold_exe.lock"
  flock "$fd"
  [ -f "$hold_exe" ] || "$cc" -O2 -mwindows -static -o "$hold_exe" "$here/sandbox-hold.c"
  flock -u "$fd"
  exec {fd}>&-
}
hold_desktop() {
  lives "$sbx/hold.pid" hold && return
  build_hold_exe
  setsid "${wine_cmd[@]}" 'T:\sandbox-hold.exe' </dev/null >/dev/null 2>&1 8>&- &
  proc_key $! > "$sbx/hold.pid"
}
hold_desktop
wrun rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 8>&- || true
