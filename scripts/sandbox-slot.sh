# shellcheck shell=bash
# Sourced by sandbox.sh, wine-run and the tests that are host scripts: the pool of sandboxes of
# a build folder and which one a run uses.
# Sandbox 0 is build/sandbox (the demo, the benches, a program run by hand), sandbox K is
# build/sandbox-K. ctest hands each test one of them (its resource allocation:
# CTEST_RESOURCE_GROUP_0_SANDBOX="id:K,slots:1", from build/sandbox-pool.json); a run without
# it takes the first one that no other run holds. The run holds its sandbox's lock file (fd 9)
# for as long as it lasts; Wine's processes are started without it (9>&-), so that none that
# outlives the run keeps the sandbox taken.

sandbox_dir() { # build slot
  if [ "$2" = 0 ]; then echo "$1/sandbox"; else echo "$1/sandbox-$2"; fi
}

pool_size() { echo "${ZK_SANDBOXES:-$(nproc)}"; }

# A process's pid and start time, "PID:START": a pid alone may be another process's after the
# machine restarted.
proc_key() { # pid
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  echo "$1:$(cut -d' ' -f20 <<< "${stat##*) }")"
}

# True while the process the last word of the file names lives: "PID:START", or a pid alone
# (written by an earlier version of these scripts) whose program is the one named.
lives() { # file [name]
  local key
  key=$(awk '{print $NF}' "$1" 2>/dev/null) && [ -n "$key" ] || return 1
  if [[ $key == *:* ]]; then
    [ "$(proc_key "${key%%:*}")" = "$key" ]
  else
    [[ -n ${2:-} && $(cat "/proc/$key/comm" 2>/dev/null) == *"$2"* ]]
  fi
}

# True while the sandbox's display and the program that holds its desktop (and so its
# wineserver) live.
sandbox_up() { # sbx
  [ -f "$1/ready" ] && lives "$1/display" Xvfb && lives "$1/hold.pid" hold
}

# The slot's number from ctest's allocation, or empty.
allocated_slot() {
  [[ ${CTEST_RESOURCE_GROUP_0_SANDBOX:-} =~ id:([0-9]+) ]] && echo "${BASH_REMATCH[1]}"
  return 0
}

# Takes a sandbox for this run and loads its environment: the one a parent run took
# (ZK_SANDBOX_SLOT, inherited), else ctest's, else the first free one. Sets sbx.
enter_sandbox() { # build
  local build=$1 slot=${ZK_SANDBOX_SLOT:-}
  if [ -z "$slot" ]; then
    slot=$(allocated_slot)
    if [ -n "$slot" ]; then
      # ctest gave no other test this sandbox; a run outside ctest's allocation may hold it
      # (a program run by hand): wait for it, bounded.
      exec 9>"$(sandbox_dir "$build" "$slot").lock"
      flock -w 300 9 || {
        echo "wine-run: sandbox $slot stays held by a run outside ctest's allocation" >&2
        exit 1
      }
    else
      take_free_slot "$build"
    fi
    export ZK_SANDBOX_SLOT=$slot
  fi
  sbx=$(sandbox_dir "$build" "$slot")
  sandbox_up "$sbx" || "$(dirname "${BASH_SOURCE[0]}")/sandbox.sh" "$build" slot "$slot" 9>&-
  # shellcheck disable=SC1091
  . "$sbx/env"
}

# Locks the first sandbox no other run holds (fd 9) and sets slot; when all are held, waits
# for one. (Not in a subshell: the lock lives as long as its descriptor.)
take_free_slot() { # build
  local n
  n=$(pool_size)
  for ((slot = 0; slot < n; slot++)); do
    exec 9>"$(sandbox_dir "$1" "$slot").lock"
    flock -n 9 && return
  done
  slot=$((RANDOM % n))
  exec 9>"$(sandbox_dir "$1" "$slot").lock"
  flock 9
}
