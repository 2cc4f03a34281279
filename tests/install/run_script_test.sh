#!/usr/bin/env bash
# ./run on a machine without the build tools: it installs what it lacks as ./check does (apt-get,
# through sudo when not root, a clear message otherwise), then builds and starts the program,
# saying once on standard error that it builds, and nothing when there is nothing to build.
# The machine is made up: a PATH of every system command but the compilers, CMake and Ninja, a
# stub apt-get that "installs" a package by linking the real tool in, stubs of id and sudo. The
# copy of ./run builds a small stand-in project, so that the test stays quick.
#   run_script_test.sh SOURCE_DIR
# shellcheck source=tests/install/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source=$1

# Every command of the system directories but the build tools, and but what installs packages:
# the real apt-get and sudo are never called.
system=$scratch/system
mkdir -p "$system"
for dir in /usr/local/bin /usr/bin /bin /usr/local/sbin /usr/sbin /sbin; do
  for tool in "$dir"/*; do
    name=${tool##*/}
    [[ $name =~ ^(cmake|ctest|cpack|ninja|c\+\+.*|.*g\+\+.*|clang.*|apt.*|sudo.*)$ ]] && continue
    [ -e "$system/$name" ] || ln -s "$tool" "$system/$name"
  done
done

# The project: a copy of ./run and the presets beside a program that prints its arguments.
project=$scratch/project
mkdir -p "$project"
cp "$source/run" "$source/CMakePresets.json" "$project/"
cat >"$project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(twolist LANGUAGES CXX)
add_executable(twolist main.cc)
EOF
cat >"$project/main.cc" <<'EOF'
#include <cstdio>
int main(int argc, char** argv) {
  std::printf("stand-in");
  for (int i = 1; i < argc; ++i) std::printf(" %s", argv[i]);
  std::printf("\n");
}
EOF

# run_case NAME UID SUDO APT PRESENT...: runs the copy of ./run with the arguments "a b" under
# the made-up machine: id -u prints UID; SUDO (yes/no) tells whether a sudo is there; APT is
# "works", "fails" or "none"; PRESENT names the build tools already there. Sets status, out and
# err, and calls (the commands apt-get and sudo were called with, one a line).
run_case() {
  local name=$1 uid=$2 sudo=$3 apt=$4
  shift 4
  local stubs=$scratch/$name
  rm -rf "$stubs" "$project/build"
  mkdir -p "$stubs"
  local tool
  for tool in "$@"; do ln -s "$(command -v "$tool")" "$stubs/$tool"; done
  printf '#!/bin/sh\necho %s\n' "$uid" >"$stubs/id"
  if [ "$sudo" = yes ]; then
    printf '#!/bin/sh\necho "sudo $*" >>"%s/calls"\n[ "$1" = -n ] && shift\nexec "$@"\n' \
      "$stubs" >"$stubs/sudo"
  fi
  if [ "$apt" != none ]; then
    cat >"$stubs/apt-get" <<EOF
#!/bin/sh
echo "apt-get \$*" >>"$stubs/calls"
[ "$apt" = works ] || { echo "E: Unable to locate package" >&2; exit 100; }
[ "\$1" = install ] || exit 0
for package in "\$@"; do
  case \$package in
    g++) ln -s "$(command -v g++)" "$stubs/g++" ;;
    cmake) ln -s "$(command -v cmake)" "$stubs/cmake" ;;
    ninja-build) ln -s "$(command -v ninja)" "$stubs/ninja" ;;
  esac
done
EOF
  fi
  local stub
  for stub in id sudo apt-get; do [ -f "$stubs/$stub" ] && chmod +x "$stubs/$stub"; done
  run_again "$name"
}

# run_again NAME: runs the copy of ./run again on the machine of case NAME, its build kept.
run_again() {
  local stubs=$scratch/$1
  rm -f "$stubs/calls"
  status=0
  (cd "$scratch" && PATH="$stubs:$system" timeout 120 "$project/run" a b \
     >"$stubs/out" 2>"$stubs/err") || status=$?
  out=$(cat "$stubs/out") err=$(cat "$stubs/err") calls=$(cat "$stubs/calls" 2>/dev/null)
}

expect() {  # expect NAME CONDITION-HOLDS MESSAGE
  "$2" || fail "$1: $3 (status $status; output: $out; errors: $err; calls: $calls)"
}
# Started, after one line that says it builds, as its last line on standard error.
building="Building twolist (the log is $project/build/run.log) ..."
started() {
  [ "$status" -eq 0 ] && [ "$out" = "stand-in a b" ] &&
    [ "$(grep -c '^Building' <<<"$err")" -eq 1 ] && [[ $err == *"$building" ]]
}
refused() { [ "$status" -eq 1 ] && [ -z "$out" ] && [ ! -e "$project/build/release" ]; }

all_install="install -y -qq g++ cmake ninja-build"
run_case root 0 no works
expect root started "did not install the tools and start the program"
[ "$calls" = $'apt-get update -qq\napt-get '"$all_install" ] ||
  fail "root: apt-get was not called as expected: $calls"

run_case sudo 1000 yes works ninja
expect sudo started "did not install through sudo and start the program"
sudo_install="sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq g++ cmake"
[ "$calls" = $'sudo -n true\nsudo apt-get update -qq\napt-get update -qq\n'"$sudo_install"$'\napt-get install -y -qq g++ cmake' ] ||
  fail "sudo: not installed through sudo, or Ninja asked for: $calls"

run_case nosudo 1000 no works cmake
expect nosudo refused "did not stop before building"
[[ $err == *"lacks what building twolist needs: a C++ compiler, Ninja."*"sudo apt-get install -y g++ ninja-build"* ]] ||
  fail "nosudo: the message does not name what is missing and the line to run: $err"
[ -z "$calls" ] || fail "nosudo: apt-get was called: $calls"

run_case failing 0 no fails
expect failing refused "did not stop when apt-get failed"
[[ $err == *"Unable to locate package"*"Installing g++ cmake ninja-build failed"* ]] ||
  fail "failing: apt-get's own words and the failure are not shown: $err"

run_case noapt 0 no none g++
expect noapt refused "did not stop without apt-get"
[[ $err == *"lacks what building twolist needs: CMake, Ninja."*"your system's package manager"* ]] ||
  fail "noapt: the message does not say what to install: $err"

run_case present 1000 no none g++ cmake ninja
expect present started "did not build and start the program with every tool there"
[ -z "$calls" ] || fail "present: something was installed: $calls"

# Nothing to build: the program starts and nothing else is said.
run_again present
[ "$status" -eq 0 ] && [ "$out" = "stand-in a b" ] && [ -z "$err" ] ||
  fail "built: the program did not start silently (status $status; output: $out; errors: $err)"
# A changed source: it says so again, once.
# (Dated a little ahead, so that the file system's clock granularity cannot hide the change.)
echo '// changed' >>"$project/main.cc"
touch -d "@$(($(date +%s) + 2))" "$project/main.cc"
run_again present
expect changed started "did not say once that it builds a changed source"
finish
