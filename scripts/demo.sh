#!/usr/bin/env bash
# Publishes the price-list example from SQLite: installs what is missing,
# builds, makes shop.db from shop.sql in a copy of examples/catalogue under
# build/ (a run writes into its project's folder) and runs its IFS.
source "$(dirname "$0")/common.sh"
install_packages build
build default
demo="$ROOT/build/demo/catalogue"
rm -rf "$demo"
mkdir -p "$(dirname "$demo")"
cp -r "$ROOT/examples/catalogue" "$demo"
sqlite3 "$demo/shop.db" < "$demo/shop.sql"
"$ROOT/build/bin/run-ifs" "$demo/Catalogue.vexoproj" Text --log "$demo/out/Text.log.xml"
echo "The IFS Text ran over $demo/shop.db."
echo "Its log (queries, row counts, messages by entity): $demo/out/Text.log.xml"
for file in catalogue.txt catalogue.pdf catalogue.rtf; do
  if [ -f "$demo/out/$file" ]; then echo "Result: $demo/out/$file"; fi
done
