#!/usr/bin/env bash
# Runs `cmake --install` into a scratch root and checks that every plug-in lands as a complete bundle
# in the VST3 and LV2 folders the build was configured with.
set -u
cmake=$1
build=$2
vst3_dir=$3
lv2_dir=$4
shift 4

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

if ! DESTDIR="$root" "$cmake" --install "$build" >/dev/null; then
    echo "cmake --install failed"; exit 1
fi

failed=0
for name in "$@"; do
    for bundle in "$root$vst3_dir/$name.vst3/Contents/x86_64-linux/$name.so" \
                  "$root$lv2_dir/$name.lv2/lib$name.so" "$root$lv2_dir/$name.lv2/manifest.ttl"; do
        if [ ! -f "$bundle" ]; then
            echo "missing: ${bundle#"$root"}"; failed=1
        fi
    done
done

[ "$failed" -eq 0 ] && echo "all $# plug-ins installed as VST3 and LV2 bundles"
exit "$failed"
