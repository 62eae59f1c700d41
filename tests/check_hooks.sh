#!/usr/bin/env bash
# The checker's manual's hook and CI step, as a user copies them out of
# tolvaran-check(1), and the repository's .pre-commit-hooks.yaml under
# Debian's pre-commit, each in scratch git repositories with the built
# programs first on PATH:
# - the hook checks the staged bytes, not the working copy, of every
#   added, changed or renamed PLG file (.plg in any case), under its name,
#   and lets a commit without PLG files through;
# - the CI step fails on an error and on an object that faces inward, and
#   passes a repository without PLG files;
# - the framework's hook refuses a staged broken file whose working copy is
#   fixed, and takes a sound one.
#   tests/check_hooks.sh SOURCE_FOLDER PROGRAMS_FOLDER SCRATCH_FOLDER
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: tests/check_hooks.sh SOURCE PROGRAMS_FOLDER SCRATCH" >&2; exit 2; }
source=$(realpath "$1")
PATH=$(realpath "$2"):$PATH
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
scratch=$(realpath "$scratch")
faults=0
fault() { echo "check_hooks: $*" >&2; faults=$((faults + 1)); }
command -v pre-commit >/dev/null ||
  { echo "check_hooks: no pre-commit (scripts/install-deps --test installs it)" >&2; exit 1; }

# An .EX block of the manual as its reader sees it: the first after the
# line that begins with $1, its roff escapes read.
example() {
  awk -v start="$1" 'index($0, start) == 1 { found = 1 }
    found && $0 == ".EE" { exit }
    taken { print }
    found && $0 == ".EX" { taken = 1 }' "$source/man/tolvaran-check.1" |
    sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' -e 's/\\&//g' -e 's/\\e/\\/g'
}
hook=$(example 'A git pre-commit hook')
ci_line=$(example 'A CI step' | sed -n 's/^    \(find .*\)$/\1/p')
if [ -z "$hook" ] || [ -z "$ci_line" ]; then echo "check_hooks: the manual has no hook or no CI step" >&2; exit 1; fi

sound='tri 3 1
0 0 0
0 10 0
10 0 0
1 3 0 1 2
'
broken='tri 3 1
0 0 0
0 10 0
'
new_repo() {
  rm -rf "$1"
  git init -q "$1"
  git -C "$1" config user.email test@example.invalid
  git -C "$1" config user.name test
  git -C "$1" config commit.gpgsign false
}

# Whether a commit of what is staged in $1 goes through ($2: yes or no).
expect_commit() {
  local repo=$1 want=$2 what=$3 got=no
  if git -C "$repo" commit -q -m "$what" >"$scratch/commit.out" 2>&1; then
    got=yes
  fi
  [ "$got" = "$want" ] || fault "$what: the commit went through: $got, expected $want: $(cat "$scratch/commit.out")"
}

# The manual's hook.
repo=$scratch/hook
new_repo "$repo"
printf '%s\n' "$hook" >"$repo/.git/hooks/pre-commit"
chmod +x "$repo/.git/hooks/pre-commit"
echo text >"$repo/notes.txt"
git -C "$repo" add notes.txt
expect_commit "$repo" yes 'a commit without PLG files'
printf '%s' "$broken" >"$repo/a.plg"
git -C "$repo" add a.plg
printf '%s' "$sound" >"$repo/a.plg"
expect_commit "$repo" no 'a broken file staged, its working copy fixed'
grep -q '^a.plg:' "$scratch/commit.out" || fault "the hook's report does not name a.plg: $(cat "$scratch/commit.out")"
git -C "$repo" add a.plg
printf '%s' "$broken" >"$repo/a.plg"
expect_commit "$repo" yes 'a sound file staged, its working copy broken'
mkdir -p "$repo/models"
printf '%s' "$broken" >"$repo/models/B ALL.PLG"
git -C "$repo" add "models/B ALL.PLG"
expect_commit "$repo" no 'a broken .PLG file in a folder, its name with a blank'
grep -qF 'models/B ALL.PLG:' "$scratch/commit.out" || fault "the hook's report does not name models/B ALL.PLG"
git -C "$repo" rm -q --cached "models/B ALL.PLG"
git -C "$repo" mv a.plg renamed.plg
expect_commit "$repo" yes 'a sound file renamed'

# The CI step, in a repository without PLG files, then with each kind.
ci() {
  (cd "$1" && bash -c "$ci_line") >"$scratch/ci.out" 2>&1
}
repo=$scratch/ci
new_repo "$repo"
echo text >"$repo/notes.txt"
ci "$repo" || fault "the CI step fails in a repository without PLG files (status $?): $(cat "$scratch/ci.out")"
printf '%s' "$sound" >"$repo/sound.plg"
ci "$repo" || fault "the CI step fails on a sound file: $(cat "$scratch/ci.out")"
(cd "$repo" && tolvaran INWARD.PLG inside -100 4 3 7 >/dev/null)
if ci "$repo"; then fault "the CI step passes an object that faces inward"; fi
grep -q 'faces-inward' "$scratch/ci.out" || fault "the CI step does not say the object faces inward: $(cat "$scratch/ci.out")"
rm "$repo/INWARD.PLG"
printf '%s' "$broken" >"$repo/broken.plg"
if ci "$repo"; then fault "the CI step passes a broken file"; fi

# The framework's hook, from a repository that holds the source's
# .pre-commit-hooks.yaml, in a project that names it.
hooks=$scratch/hooks-repo
new_repo "$hooks"
cp "$source/.pre-commit-hooks.yaml" "$hooks/"
git -C "$hooks" add .pre-commit-hooks.yaml
git -C "$hooks" commit -q -m hooks
rev=$(git -C "$hooks" rev-parse HEAD)
repo=$scratch/framework
new_repo "$repo"
printf 'repos:\n- repo: %s\n  rev: %s\n  hooks:\n  - id: tolvaran-check\n' "$hooks" "$rev" >"$repo/.pre-commit-config.yaml"
export PRE_COMMIT_HOME=$scratch/pre-commit-home
(cd "$repo" && pre-commit install >/dev/null)
git -C "$repo" add .pre-commit-config.yaml
expect_commit "$repo" yes 'the framework: a commit without PLG files'
printf '%s' "$broken" >"$repo/a.PLG"
git -C "$repo" add a.PLG
printf '%s' "$sound" >"$repo/a.PLG"
expect_commit "$repo" no 'the framework: a broken file staged, its working copy fixed'
grep -q 'a.PLG:' "$scratch/commit.out" || fault "the framework's hook does not name a.PLG: $(cat "$scratch/commit.out")"
git -C "$repo" add a.PLG
expect_commit "$repo" yes 'the framework: a sound file staged'

[ "$faults" -eq 0 ] || exit 1
echo "check_hooks: the manual's hook and CI step and the framework's hook behave"
