#!/usr/bin/env bash
# Cheap checks over the source tree:
# - only src/backends/ includes SDL or Xlib headers;
# - includes run downward through the layers: twbase (util < os < formats) <
#   twengine (gfx < input, audio < text, sprites, image < backends) < twgame
#   (gamedata < slices < ui < sliceedit, state < script < battle, save <
#   menus < map < commands < game), with the engine-data writers of
#   src/enginedata on top. Every folder of src/ has a rank; folders not made
#   yet are ranked already. A folder of src/ or tests/ includes no header of
#   a folder above its own, and no two folders include each other, not even
#   two of one rank; tests/support may include any layer of the library its
#   tests link;
# - each component's CMake LIBS names no library of a higher layer;
# - the game layer's state lives in its folders' records (check-state.py).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

bad=$(grep -rlE '^\s*#\s*include\s*[<"](SDL|X11/)' src --include='*.h' --include='*.cpp' | grep -v '^src/backends/' || true)
if [ -n "$bad" ]; then
  echo "check-tree: SDL or Xlib headers included outside src/backends/:" >&2
  echo "$bad" >&2
  status=1
fi

# Rank of a folder; folders of one rank may include each other. Looked up
# without a subshell: the checks below look up every include line.
declare -A kRank=(
  [util]=0 [os]=1 [formats]=2 [gfx]=3 [input]=4 [audio]=4 [text]=5 [sprites]=5 [image]=5
  [backends]=6 [gamedata]=7 [slices]=8 [ui]=9 [sliceedit]=10 [state]=10 [script]=11
  [battle]=12 [save]=12 [menus]=13 [map]=14 [commands]=15 [game]=16 [enginedata]=17
)
rank() { echo "${kRank[$1]:-}"; }
readonly kTopOfBase=2 kTopOfEngine=6

# Fails for every include in file of a folder ranked above limit.
check_file() {
  local file=$1 limit=$2 line folder r
  while IFS= read -r line; do
    folder=${line#*\"}
    folder=${folder%%/*}
    r=${kRank[$folder]:-}
    if [ -n "$r" ] && [ "$r" -gt "$limit" ]; then
      echo "check-tree: $file includes a higher layer: $line" >&2
      status=1
    fi
  done < <(grep -E '^\s*#\s*include\s*"[a-z_]+/' "$file" || true)
}

for dir in src tests; do
  for folder_path in "$dir"/*/; do
    folder=$(basename "$folder_path")
    r=$(rank "$folder")
    [ -n "$r" ] || continue
    while IFS= read -r file; do check_file "$file" "$r"; done < <(find "$folder_path" -name '*.h' -o -name '*.cpp' -o -name '*.inc')
  done
done

for folder_path in src/*/; do
  folder=$(basename "$folder_path")
  if [ -z "$(rank "$folder")" ]; then
    echo "check-tree: src/$folder has no rank in scripts/check-tree.sh" >&2
    status=1
  fi
done

# Folders of src/ that include each other, either way round.
declare -A kIncludes=()
for folder_path in src/*/; do
  folder=$(basename "$folder_path")
  while IFS= read -r other; do
    [ "$other" != "$folder" ] && kIncludes[$folder/$other]=1
  done < <(grep -rhoE '^\s*#\s*include\s*"[a-z_]+/' "$folder_path" | sed -E 's/.*"([a-z_]+)\/$/\1/' | sort -u)
done
for pair in "${!kIncludes[@]}"; do
  a=${pair%/*} b=${pair#*/}
  if [ -n "${kIncludes[$b/$a]:-}" ] && [[ "$a" < "$b" ]]; then
    echo "check-tree: src/$a and src/$b include each other" >&2
    status=1
  fi
done

# CMake LIBS: tw_<folder> is that folder's component; twbase and twengine
# stand at the top of their libraries; other names are outside libraries.
lib_rank() {
  case "$1" in
    twbase) echo $kTopOfBase ;;
    twengine) echo $kTopOfEngine ;;
    tw_*) rank "${1#tw_}" ;;
  esac
}
for cmake_file in src/*/CMakeLists.txt; do
  folder=$(basename "$(dirname "$cmake_file")")
  r=$(rank "$folder")
  [ -n "$r" ] || continue
  for lib in $(sed -nE 's/^\s*LIBS\s+//p' "$cmake_file"); do
    l=$(lib_rank "$lib")
    if [ -n "$l" ] && [ "$l" -gt "$r" ]; then
      echo "check-tree: $cmake_file links a higher layer: $lib" >&2
      status=1
    fi
  done
done

# tests/support: a file stays within the lowest library whose tests use it.
# Sources of tw_testsupport (linked with twbase) and headers that a twbase test
# or one of those sources includes stay within twbase; sources of
# twengine_tests and headers its tests include stay within twengine; the rest
# serve twgame_tests.
readonly kTopOfGame=16
program_sources() {
  sed -n "/$1/,/)/p" tests/CMakeLists.txt | grep -oE 'support/[a-z_0-9]+\.cpp' || true
}
base_support=$(program_sources 'add_library(tw_testsupport')
engine_support=$(program_sources 'tw_test_program(twengine_tests')
# Limit of a tests/support source by the program that compiles it.
source_limit() {
  if grep -qx "support/$1" <<<"$base_support"; then echo $kTopOfBase
  elif grep -qx "support/$1" <<<"$engine_support"; then echo $kTopOfEngine
  else echo $kTopOfGame; fi
}
for file in tests/support/*.h tests/support/*.cpp; do
  name=$(basename "$file")
  case "$file" in
    *.cpp) limit=$(source_limit "$name") ;;
    *.h)
      limit=$kTopOfGame
      for user in $(grep -rlE "#\s*include\s*\"(support/)?$name\"" tests || true); do
        case "$user" in
          tests/support/*.cpp) l=$(source_limit "$(basename "$user")") ;;
          tests/support/*) continue ;;
          *)
            folder=${user#tests/}
            l=$(rank "${folder%%/*}")
            [ -n "$l" ] || continue
            if [ "$l" -le $kTopOfBase ]; then l=$kTopOfBase
            elif [ "$l" -le $kTopOfEngine ]; then l=$kTopOfEngine
            else l=$kTopOfGame; fi
            ;;
        esac
        [ "$l" -lt "$limit" ] && limit=$l
      done
      ;;
  esac
  check_file "$file" "$limit"
done

python3 scripts/check-state.py || status=1

exit $status
