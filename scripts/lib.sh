# What the scripts share, sourced by them (". scripts/lib.sh" from the
# project's root): the version, the targets of scripts/targets, how each
# target's programs are run here and the packages that run them. The one
# script that names the runners: the others ask runner_of.
# shellcheck shell=bash

# The version, from CMakeLists.txt; npm's is semantic (a version of two
# parts gets a third, 0).
version=$(sed -n 's/^project(tolvaran VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
npm_version=$version
if [[ $npm_version =~ ^[0-9]+\.[0-9]+$ ]]; then
  npm_version=$version.0
fi
export version npm_version

# The programs every download holds. A Linux tarball holds each with its
# man page, the licence and the README; a Windows zip each as PROGRAM.exe
# with its manual as PROGRAM.html, and the licence as LICENSE.txt. The two
# lists, in name order, are what scripts/dist stages and scripts/check-dist
# holds every archive to.
programs="tolvaran tolvaran-check tolvaran-convert"
linux_tarball_files=$({ printf '%s\n' LICENSE README.md
                        for program in $programs; do printf '%s\n' "$program" "$program.1"; done
                      } | LC_ALL=C sort | paste -s -d ' ')
windows_zip_files=$({ echo LICENSE.txt
                      for program in $programs; do printf '%s\n' "$program.exe" "$program.html"; done
                    } | LC_ALL=C sort | paste -s -d ' ')
# The DLLs a Windows program may need: those Windows ships.
windows_dlls="KERNEL32.dll SHELL32.dll msvcrt.dll"
export programs windows_zip_files linux_tarball_files windows_dlls

# fail WORDS: the script's failure, status 1; usage ARGUMENTS: its command
# line is wrong, status 2. Both name the script that sourced this file.
fail() { echo "${0##*/}: $*" >&2; exit 1; }
usage() { echo "usage: scripts/${0##*/} $*" >&2; exit 2; }

# needs_bare_root WHY: the checks that build a bare Debian 12 root run as
# root (for WHY: chroot, mount) with mmdebstrap; stops with status 2 where
# either is missing.
needs_bare_root() {
  [ "$(id -u)" -eq 0 ] || { echo "${0##*/}: needs root ($1)" >&2; exit 2; }
  command -v mmdebstrap >/dev/null ||
    { echo "${0##*/}: needs mmdebstrap (scripts/install-deps --ci)" >&2; exit 2; }
}

# readme_block PATTERN: the first block of indented lines of README.md after
# the line that matches the awk regular expression PATTERN, unindented: the
# lines a user is told to type, which a check then types word for word.
readme_block() {
  awk -v pattern="$1" '$0 ~ pattern { found = 1 }
                       found && /^    / { sub(/^    /, ""); print; taken = 1; next }
                       taken { exit }' README.md
}

# The table's columns, in order.
target_columns="name toolchain link runner release deb compiler preset"

# target_rows: the table's rows, a line each, its fields split by '|' and
# trimmed, in the order of target_columns.
target_rows() {
  sed -e 's/#.*//' -e '/^[[:space:]]*$/d' -e 's/[[:space:]]*|[[:space:]]*/|/g' \
      -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' scripts/targets
}

# targets_where COLUMN VALUE: the names of the rows whose COLUMN (one of
# target_columns) is VALUE, or, with VALUE '+', is not '-'.
targets_where() {
  local column=$1 value=$2
  target_rows | awk -F'|' -v c="$column" -v v="$value" -v columns="$target_columns" '
    BEGIN { split(columns, names, " "); for (i in names) at[names[i]] = i }
    (v == "+" && $at[c] != "-") || $at[c] == v { print $1 }'
}

# target NAME COLUMN: one field of a row.
target() {
  local name=$1 column=$2
  target_rows | awk -F'|' -v n="$name" -v c="$column" -v columns="$target_columns" '
    BEGIN { split(columns, names, " "); for (i in names) at[names[i]] = i }
    $1 == n { print $at[c]; found = 1 } END { exit !found }'
}

# triple_of NAME: the target's compiler triple, from its toolchain file.
triple_of() {
  local toolchain
  toolchain=$(target "$1" toolchain)
  if [ "$toolchain" = - ]; then
    gcc -dumpmachine
  else
    basename "$toolchain" .cmake
  fi
}

# runner_of NAME [dynamic]: sets the array `runner` to the words that run
# the target's program here (empty natively). "dynamic": for a dynamically
# linked program, which finds its loader and its C library under the cross
# sysroot. The loader looks in /lib/TRIPLE first, which qemu finds outside
# the sysroot where that architecture's libc6 is installed (for
# dpkg-shlibdeps), and a loader with another release's C library hangs at
# the program's first thread: so the loader is sent to the sysroot's /lib.
runner_of() {
  local word
  word=$(target "$1" runner)
  runner=()
  case $word in
    -) ;;
    wine64 | wine) runner=(env WINEDEBUG=-all "/usr/lib/wine/$word") ;;
    qemu-*) runner=("$word")
            if [ "${2:-}" = dynamic ]; then
              runner+=(-L "/usr/$(triple_of "$1")" -E LD_LIBRARY_PATH=/lib)
            fi ;;
    *) echo "scripts/targets: $1: unknown runner '$word'" >&2; exit 1 ;;
  esac
}

# runner_packages_of NAME: the Debian packages that give the target's runner,
# a line each (none natively): qemu-user has every qemu program; wine's
# loaders are each in a package of their own, the 32-bit one of the i386
# architecture.
runner_packages_of() {
  local word
  word=$(target "$1" runner)
  case $word in
    -) ;;
    qemu-*) echo qemu-user ;;
    wine64) printf '%s\n' wine wine64 ;;
    wine) printf '%s\n' wine wine32:i386 ;;
    *) echo "scripts/targets: $1: unknown runner '$word'" >&2; exit 1 ;;
  esac
}

# argument_sets SURFACE: the rows of tests/argument-sets.tsv that SURFACE
# runs (their `where` is all or names it), a line each as the table writes
# them: name, where, status and the six arguments, the fields split by
# blanks. argument_words turns a row's arguments into the words.
argument_sets() {
  awk -v surface="$1" '
    /^[[:space:]]*(#|$)/ { next }
    { n = split($2, where, ",")
      for (i = 1; i <= n; i++) if (where[i] == "all" || where[i] == surface) { print; next } }
  ' tests/argument-sets.tsv
}

# argument_words FIELD...: sets the array `words` to the arguments the
# table's fields stand for: '' the empty argument, @N a name of N bytes
# 'n', and in any other field \xHH the byte HH and \\ a backslash.
argument_words() {
  local field word
  words=()
  for field in "$@"; do
    if [ "$field" = "''" ]; then
      word=
    elif [[ $field =~ ^@([0-9]+)$ ]]; then
      # (tr, for bash's own substitution is quadratic in the length.)
      word=$(head -c "${BASH_REMATCH[1]}" /dev/zero | tr '\0' n)
    else
      printf -v word '%b' "$field"
    fi
    words+=("$word")
  done
}
