#!/usr/bin/env bash
# The engine sits at the bottom of the tree: nothing in engine/ may include from the plug-in side
# or from the user-interface folders. Prints every offending line and fails if there is one.
set -u
root=$1

above='plugin|kit|components|panels|editor|stageview|platform'

if grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($above)/" "$root/engine"; then
    echo "engine/ includes from a folder above it (the lines above)"
    exit 1
fi

echo "engine/ includes nothing from $above"
