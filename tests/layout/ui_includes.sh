#!/usr/bin/env bash
# The user-interface folders stack in one order: platform, kit, components, panels, stageview,
# editor, then the plug-in side. Each folder may include from the engine and the folders before
# it, never from one after it (so the stage view never reaches into the editor that opens it).
# Prints every offending line and fails if there is one.
set -u
root=$1

order=(platform kit components panels stageview editor plugin)
failed=0

for ((i = 0; i < ${#order[@]} - 1; ++i)); do
    folder=${order[i]}
    above=$(IFS='|'; echo "${order[*]:i+1}")

    [ -d "$root/$folder" ] || continue

    if grep -rnE "^[[:space:]]*#[[:space:]]*(include|import)[[:space:]]*[\"<]($above)/" "$root/$folder"; then
        echo "$folder/ includes from a folder above it (the lines above)"
        failed=1
    fi
done

[ "$failed" -eq 0 ] && echo "each user-interface folder includes only from the ones before it"
exit "$failed"
