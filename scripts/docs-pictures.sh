#!/usr/bin/env bash
# Makes the flow maps that the README shows, under docs/, from the sample
# tables: zoom 1, and one full-colour length for all so they compare.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/samples.sh build/docs-samples >/dev/null
mkdir -p docs
for table in space space-back smoke hurricane mixed averaged; do
  build/release/tablepreview/tablepreview -z1 -n24 -a16 "build/docs-samples/$table.tab" "docs/$table-flow.png" >/dev/null
done
echo "Flow maps written to docs/"
