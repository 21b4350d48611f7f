#!/usr/bin/env bash
# Readies the real model server's tests: llama-server beside the model host (built once per
# machine, or taken from its cache) and the tiny random-weight model made from the same source.
#   setup.sh <model host folder> <data folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
host_folder=$1
data=$2
mkdir -p "$data"
# Built here only when the test run comes before any script run; other tests run beside it.
export MOXEL_LLAMA_JOBS=${MOXEL_LLAMA_JOBS:-${MOXEL_JOBS:-2}}
"$root/scripts/llama-server.sh" "$host_folder" >/dev/null
source_dir=$("$root/scripts/llama-server.sh" --source)
model=$data/tiny.gguf
# Debian's Python, which has Debian's numpy (another python3 may come first on PATH).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
if [ ! -s "$model" ] || [ "$here/make_tiny_model.py" -nt "$model" ]; then
  "$python" "$here/make_tiny_model.py" "$source_dir" "$model"
fi
echo "llama-server: $host_folder/llama-server; model: $model"
