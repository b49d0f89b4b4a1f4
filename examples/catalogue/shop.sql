-- A small shop for the price-list example. The demo makes shop.db from this
-- file with the sqlite3 tool; any database of this schema works the same.
CREATE TABLE Category (
  Id INTEGER PRIMARY KEY,
  Name TEXT NOT NULL
);
CREATE TABLE Product (
  Id INTEGER PRIMARY KEY,
  CategoryId INTEGER NOT NULL REFERENCES Category(Id),
  Sku TEXT NOT NULL,
  Name TEXT NOT NULL,
  Description TEXT,
  Price REAL NOT NULL,
  Stock INTEGER NOT NULL
);
CREATE INDEX ProductCategory ON Product(CategoryId);

INSERT INTO Category VALUES
  (1, 'Werkzeug'),
  (2, 'Garten & Balkon'),
  (3, 'Küche');

INSERT INTO Product VALUES
  (1, 1, 'WZ-1001', 'Hammer', 'Schlosserhammer, 300 g, Eschenstiel', 12.50, 14),
  (2, 1, 'WZ-1002', 'Schraubendreher-Satz', 'Sechs Klingen, gehärteter Stahl', 24.90, 8),
  (3, 1, 'WZ-1003', 'Zollstock', 'Zwei Meter, Buchenholz, weiß lackiert', 6.95, 0),
  (4, 1, 'WZ-1004', 'Amboss <XL>', 'Schmiedeamboss, 50 kg', 1234.50, 1),
  (5, 2, 'GB-2001', 'Gießkanne', 'Zehn Liter, verzinkt', 19.99, 22),
  (6, 2, 'GB-2002', 'Blumenerde', 'Torffrei, 40 Liter', 7.49, 60),
  (7, 2, 'GB-2003', 'Rosenschere', 'Bypass-Klinge für Äste bis 20 mm', 29.00, 0),
  (8, 3, 'KU-3001', 'Schneidebrett', 'Olivenholz, geölt', 34.00, 5),
  (9, 3, 'KU-3002', 'Küchenwaage', 'Digital, auf das Gramm genau', 18.75, 11),
  (10, 3, 'KU-3003', 'Schäler', 'Für Äpfel, Möhren und Kartoffeln', 3.99, 40);
