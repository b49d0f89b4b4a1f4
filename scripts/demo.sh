#!/usr/bin/env bash
# Publishes the price-list example from SQLite: installs what is missing,
# builds, makes shop.db from shop.sql in a copy of examples/catalogue under
# build/ (a run writes into its project's folder) and runs its IFS: Text
# Rtf and Pdf write files, Panel delivers the same content in memory.
source "$(dirname "$0")/common.sh"
install_packages build
build default
demo="$ROOT/build/demo/catalogue"
rm -rf "$demo"
mkdir -p "$(dirname "$demo")"
cp -r "$ROOT/examples/catalogue" "$demo"
sqlite3 "$demo/shop.db" < "$demo/shop.sql"
for ifs in Text Rtf Pdf; do
  "$ROOT/build/bin/run-ifs" "$demo/Catalogue.vexoproj" "$ifs" --log "$demo/out/$ifs.log.xml"
done
"$ROOT/build/bin/run-ifs" "$demo/Catalogue.vexoproj" Panel > "$demo/out/panel.xml"
echo "The IFS Text, Rtf, Pdf and Panel ran over $demo/shop.db."
echo "Their logs (queries, row counts, messages by entity, hits): $demo/out/Text.log.xml, $demo/out/Rtf.log.xml, $demo/out/Pdf.log.xml"
for file in catalogue.txt catalogue.pdf catalogue.rtf; do
  if [ -f "$demo/out/$file" ]; then echo "Result: $demo/out/$file"; fi
done
echo "Panel's work paper, as it is delivered in memory: $demo/out/panel.xml"
