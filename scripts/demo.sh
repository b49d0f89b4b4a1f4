#!/usr/bin/env bash
# The price-list example from SQLite, through the plug-in in vexo-host:
# installs what is missing, builds, makes shop.db from shop.sql in a copy of
# examples/catalogue under build/ (the copy is the plug-in's folder: its ini
# files list the projects) and runs examples/catalogue/demo.host, which
# publishes the PDF and RTF, executes the panel's project, inserts it into a
# document, edits a price and sends it back to the database.
source "$(dirname "$0")/common.sh"
install_packages build
build default
demo="$ROOT/build/demo/catalogue"
rm -rf "$demo" "$ROOT/build/demo/host-preferences"
mkdir -p "$(dirname "$demo")"
cp -r "$ROOT/examples/catalogue" "$demo"
sqlite3 "$demo/shop.db" < "$demo/shop.sql"
cp "$ROOT/build/bin/VexoInDesignPlugIn.pln" "$demo/"
"$ROOT/build/bin/run-ifs" "$demo/Catalogue.vexoproj" Text --log "$demo/out/Text.log.xml"

price() { sqlite3 "$demo/shop.db" "SELECT Sku || ' ' || Price FROM Product WHERE Sku = 'GB-2002'"; }
before="$(sqlite3 "$demo/shop.db" .dump)"
echo "In shop.db before: $(price)"
(cd "$demo" && "$ROOT/build/bin/vexo-host" --plug-in "$demo/VexoInDesignPlugIn.pln" \
  --preferences "$ROOT/build/demo/host-preferences" --script "$ROOT/examples/catalogue/demo.host")
echo "In shop.db after:  $(price)"
echo "What changed in shop.db (sqlite3 .dump, before and after):"
diff <(echo "$before") <(sqlite3 "$demo/shop.db" .dump) || true
for file in catalogue.txt catalogue.pdf catalogue.rtf price-list.document.xml; do
  if [ -f "$demo/out/$file" ]; then echo "Result: $demo/out/$file"; fi
done
