#!/usr/bin/env python3
"""The example's Pdf IFS over a large shop, beside ReportLab's platypus.

Makes a shop database of the example's schema (100 products per category,
descriptions of 4 to 16 words), copies the example project beside it, and
times the whole run of `run-ifs Catalogue.vexoproj Pdf` -- database to PDF
file -- and the platypus script that sets the same list with a LongTable for
each category. Prints wall time and peak memory of each, and the ratio.

Sizes behind --alone are set by Vexo alone, for sizes that platypus takes too
long for. Each size set beside platypus is run twice: with all the machine's
CPUs, and with both programs pinned to the same three (--pinned N sets how
many; 0 leaves the pinned rows out).

usage: catalogue_pdf.py BUILD_BIN_FOLDER [--pinned N] [PRODUCTS ...] [--alone PRODUCTS ...]
       (default --pinned 3 5000 50000 200000 --alone 1000000)
"""
import os
import pathlib
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
WORDS = ("Stahl Holz robust leicht praktisch klein gross rund eckig blau rot verzinkt geölt gehärtet digital genau "
         "Liter Meter Satz Klinge Griff Garten Küche Werkstatt schnell sicher").split()


def make_shop(folder, products):
    shutil.copytree(ROOT / "examples" / "catalogue", folder, dirs_exist_ok=True)
    schema = (folder / "shop.sql").read_text(encoding="utf-8").split("INSERT INTO")[0]
    database = sqlite3.connect(folder / "shop.db")
    database.executescript(schema)
    categories = max(1, products // 100)
    database.executemany("INSERT INTO Category VALUES (?, ?)",
                         [(c, "Kategorie %03d" % c) for c in range(1, categories + 1)])
    random.seed(7)
    rows = []
    for p in range(1, products + 1):
        description = " ".join(random.choice(WORDS) for _ in range(random.randint(4, 16)))
        rows.append((p, (p - 1) % categories + 1, "SKU-%06d" % p, "Produkt %d" % p, description,
                     round(random.uniform(1, 999), 2), random.randint(0, 50)))
    database.executemany("INSERT INTO Product VALUES (?, ?, ?, ?, ?, ?, ?)", rows)
    database.commit()
    database.close()


def measure(arguments, cpus=None):
    """Wall seconds and peak resident megabytes of one run of a program.

    The kernel counts into a child's peak what its parent held when it was
    forked, so the shops are made in a process of their own and this one stays
    small."""
    start = time.perf_counter()
    process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("%s failed" % arguments[0])
    return elapsed, usage.ru_maxrss / 1024.0


def pages(path):
    info = subprocess.run(["pdfinfo", str(path)], capture_output=True, text=True, check=True).stdout
    return next(int(line.split()[-1]) for line in info.splitlines() if line.startswith("Pages:"))


def main():
    if sys.argv[1] == "--make-shop":
        make_shop(pathlib.Path(sys.argv[2]), int(sys.argv[3]))
        return
    binaries = pathlib.Path(sys.argv[1])
    arguments = sys.argv[2:]
    pinned = 3
    if "--pinned" in arguments:
        at = arguments.index("--pinned")
        pinned = int(arguments[at + 1])
        del arguments[at:at + 2]
    available = sorted(os.sched_getaffinity(0))
    if pinned > len(available):
        raise SystemExit("--pinned %d: only %d CPUs are here" % (pinned, len(available)))
    modes = [("all %d" % len(available), None)] + ([("pinned %d" % pinned, set(available[:pinned]))] if pinned else [])
    alone = arguments.index("--alone") if "--alone" in arguments else len(arguments)
    sizes = [(int(n), True) for n in arguments[:alone]] + [(int(n), False) for n in arguments[alone + 1:]]
    sizes = sizes or [(5000, True), (50000, True), (200000, True), (1000000, False)]
    print("| products | CPUs | pages | vexo s | vexo MB | platypus pages | platypus s | platypus MB | ratio |")
    print("|---|---|---|---|---|---|---|---|---|")
    for products, beside in sizes:
        with tempfile.TemporaryDirectory() as scratch:
            folder = pathlib.Path(scratch) / "catalogue"
            subprocess.run([sys.executable, __file__, "--make-shop", str(folder), str(products)], check=True)
            for mode, cpus in modes if beside else modes[:1]:
                ours, our_memory = measure([str(binaries / "run-ifs"), str(folder / "Catalogue.vexoproj"), "Pdf"],
                                           cpus)
                row = "| %d | %s | %d | %.2f | %.0f |" % (products, mode, pages(folder / "out" / "catalogue.pdf"),
                                                        ours, our_memory)
                if not beside:
                    print(row + " | | | |", flush=True)
                    continue
                reference_file = pathlib.Path(scratch) / "platypus.pdf"
                theirs, their_memory = measure(["/usr/bin/python3", str(ROOT / "bench" / "reference" /
                                                                       "catalogue_platypus.py"),
                                                str(folder / "shop.db"), str(reference_file)], cpus)
                print(row + " %d | %.2f | %.0f | %.1f |" % (pages(reference_file), theirs, their_memory,
                                                           theirs / ours), flush=True)

if __name__ == "__main__":
    main()
