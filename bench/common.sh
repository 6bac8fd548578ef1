# Helpers shared by bench/run, bench/scale, bench/compare and bench/cross;
# sourced, not run.

# The environment the figures are measured in. A program's start-up executes
# more instructions for every variable it starts with (bench/README.md has a
# measurement), and its times move with them, so the scripts measure in a fixed, bare environment:
# env -i with these variables alone (BENCH_BARE marks a script that already
# runs in it), and the shell's PWD, OLDPWD and SHLVL kept from the programs.
bench_environment=(PATH=/usr/local/bin:/usr/bin:/bin LC_ALL=C BENCH_BARE=1)
bare_environment() {  # bare_environment <script> [argument...]: re-runs the script in it, once
  if [ "${BENCH_BARE:-}" != 1 ]; then
    exec env -i "${bench_environment[@]}" bash "$@"
  fi
  export -n PWD OLDPWD SHLVL
}
# The commit measured, for the line that names the machine.
measured_commit() {
  local commit="an unknown commit"
  if command -v git >/dev/null && git -C "$root" rev-parse --short HEAD >/dev/null 2>&1; then
    commit="commit $(git -C "$root" rev-parse --short HEAD)"
    [ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] || commit="$commit with local changes"
  fi
  echo "$commit"
}
# How the figures were made, for the line that names the machine: the
# command, the commit measured and the bare environment.
how_measured() {  # how_measured <command>
  echo "\`$1\` at $(measured_commit), in \`env -i ${bench_environment[*]}\`"
}

# Installs a Debian package when its command is missing. Uses sudo only when
# not root and sudo is there.
need() {  # need <command> <package>
  command -v "$1" >/dev/null && return
  echo "== installing $2" >&2
  local sudo=""
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null; then sudo=sudo; fi
  $sudo apt-get install -y "$2" >/dev/null ||
    { $sudo apt-get update >/dev/null && $sudo apt-get install -y "$2" >/dev/null; }
}

# The benchmark's own helpers (generate, floor, empty, tables) in <folder>.
build_tools() {  # build_tools <folder>
  cmake -S "$root/bench" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$1" >/dev/null
}

instructions() {  # instructions executed by one run of "$@", in the current folder
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

# Times the commands in turn with hyperfine: rounds of 5 runs of each command
# (after 2 warm-up runs) until each has run at least <runs> times, so that a
# change in the machine's load between rounds falls on all of them alike.
# Writes <table>: per command its median and slowest time in seconds.
# A command with arguments is one string.
time_commands() {  # time_commands <table> <runs> <command>...
  local table="$1" runs="$2" round
  shift 2
  : >"$table.times"
  for ((round = 0; round * 5 < runs; ++round)); do
    # Its warnings about outliers come with every round; only a failure is shown.
    if ! hyperfine -N --style none --warmup 2 --runs 5 --export-json "$table.json" "$@" >/dev/null 2>"$table.errors"; then
      cat "$table.errors" >&2
      return 1
    fi
    # hyperfine's JSON has one "command" line per command, then its times one a line.
    awk '/"command":/ { sub(/^[^:]*: *"/, ""); sub(/",?$/, ""); command = $0 }
         /"times":/ { times = 1; next }
         times && /]/ { times = 0 }
         times { sub(/,$/, ""); printf "%s\t%s\n", command, $1 + 0 }' "$table.json" >>"$table.times"
  done
  sort -t "$(printf '\t')" -k1,1 -k2,2g "$table.times" |
    awk -F '\t' 'function out() { if (n) printf "%s\t%s\t%s\n", command, (n % 2 ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2), t[n] }
                 $1 != command { out(); command = $1; n = 0 }
                 { t[++n] = $2 }
                 END { out() }' >"$table"
}
# The median or slowest time of a command in <table>, in milliseconds.
median_ms() { awk -F '\t' -v cmd="$2" '$1 == cmd { printf "%.2f", $2 * 1000 }' "$1"; }
slowest_ms() { awk -F '\t' -v cmd="$2" '$1 == cmd { printf "%.2f", $3 * 1000 }' "$1"; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# goal <a> <b> <most>: whether a / b, as ratio prints it, is at most <most>.
goal() { awk -v a="$1" -v b="$2" -v most="$3" 'BEGIN { r = sprintf("%.2f", a / b); printf "at most %s: %s", most, (r + 0 <= most + 0 ? "met" : "missed") }'; }
human_size() { awk -v b="$1" 'BEGIN { if (b < 10000) printf "%d B", b; else if (b < 1e6) printf "%.1f kB", b / 1e3; else printf "%.1f MB", b / 1e6 }'; }
thousands() { awk -v a="$1" 'BEGIN { printf "%.0f k", a / 1e3 }'; }
millions() { awk -v a="$1" 'BEGIN { printf "%.2f M", a / 1e6 }'; }

# The machine the figures come from: processor, cores, hypervisor, system and compiler
# (the C++ compiler of the CMake build folder <folder>).
machine() {  # machine <build folder>
  local cpu vm os cxx
  cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
  vm=$(lscpu | sed -n 's/^Hypervisor vendor: *\(.*\)/, a \1 virtual machine/p')
  os=$(. /etc/os-release && echo "$PRETTY_NAME")
  cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$1/CMakeCache.txt")
  echo "$cpu, $(nproc) cores$vm; $os; $("$cxx" --version | head -n 1)"
}
