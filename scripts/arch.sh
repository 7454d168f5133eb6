# Sourced by build.sh and sandbox.sh: the architecture the tests are built for and Wine runs.
# ZK_ARCH=x86_64 takes the 64-bit path (64-bit builds in a 64-bit prefix) on any host;
# ZK_ARCH=i686 the 32-bit one, where the host runs 32-bit code; unset: i686 when the host's
# kernel runs 32-bit Wine, else x86_64.
host_runs_32bit() { /usr/lib/wine/wine --version >/dev/null 2>&1; }
zk_arch() {
  case "${ZK_ARCH:-}" in
    x86_64) echo x86_64 ;;
    i686)
      if ! host_runs_32bit; then
        echo "ZK_ARCH=i686: this host cannot run 32-bit Wine (no IA-32 emulation, or wine32" \
             "missing); use ZK_ARCH=x86_64 or leave it unset" >&2
        return 1
      fi
      echo i686 ;;
    "") if host_runs_32bit; then echo i686; else echo x86_64; fi ;;
    *) echo "ZK_ARCH=$ZK_ARCH: expected i686 or x86_64" >&2; return 1 ;;
  esac
}
# The architecture a configured build folder was made for; empty when it has none yet.
built_arch() { sed -n 's/^MINGW_ARCH:STRING=//p' "$1/CMakeCache.txt" 2>/dev/null; }
