# Helpers shared by bench/run and bench/scale; sourced, not run.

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

# Times the commands in turn with hyperfine, <runs> runs each after 5 warm-up
# runs, into the CSV file <csv>. A command with arguments is one string.
time_commands() {  # time_commands <csv> <runs> <command>...
  local csv="$1" runs="$2"
  shift 2
  hyperfine -N --warmup 5 --runs "$runs" --export-csv "$csv" "$@" >/dev/null 2>&1
}
# A column of hyperfine's CSV export (command,mean,stddev,median,user,system,min,max)
# for one command, in milliseconds.
median_ms() { awk -F, -v cmd="$2" 'NR > 1 && $1 == cmd { printf "%.2f", $4 * 1000 }' "$1"; }
slowest_ms() { awk -F, -v cmd="$2" 'NR > 1 && $1 == cmd { printf "%.2f", $8 * 1000 }' "$1"; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
human_size() { awk -v b="$1" 'BEGIN { if (b < 10000) printf "%d B", b; else if (b < 1e6) printf "%.1f kB", b / 1e3; else printf "%.1f MB", b / 1e6 }'; }
thousands() { awk -v a="$1" 'BEGIN { printf "%.0f k", a / 1e3 }'; }
millions() { awk -v a="$1" 'BEGIN { printf "%.2f M", a / 1e6 }'; }

# The machine the figures come from: processor, cores, system and compiler
# (the C++ compiler of the CMake build folder <folder>).
machine() {  # machine <build folder>
  local cpu os cxx
  cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
  os=$(. /etc/os-release && echo "$PRETTY_NAME")
  cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$1/CMakeCache.txt")
  echo "$cpu, $(nproc) cores; $os; $("$cxx" --version | head -n 1)"
}
