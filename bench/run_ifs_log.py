#!/usr/bin/env python3
"""run-ifs with its XML log over large shops: exit code, time and peak memory.

Makes shops of the example's schema as catalogue_pdf.py does, runs
`run-ifs Catalogue.vexoproj Text --log FILE` on each and prints its exit code,
wall time, peak resident size and the size of the log it wrote. Messages go
into their written form as the run goes; the growth from the smallest to the
largest shop shows whether time stays linear and memory stays flat.

usage: run_ifs_log.py BUILD_BIN_FOLDER [PRODUCTS ...]   (default 5000 50000)
"""
import os
import pathlib
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from catalogue_pdf import make_shop  # noqa: E402


def run(arguments):
    start = time.perf_counter()
    process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    return os.waitstatus_to_exitcode(status), time.perf_counter() - start, usage.ru_maxrss / 1024.0


def main():
    binaries = pathlib.Path(sys.argv[1])
    sizes = [int(size) for size in sys.argv[2:]] or [5000, 50000]
    print("| run-ifs Text --log | exit code | seconds | peak MB | log MB | peak / log |")
    print("|---|---|---|---|---|---|")
    figures = []
    with tempfile.TemporaryDirectory() as scratch:
        for products in sizes:
            folder = pathlib.Path(scratch) / str(products)
            make_shop(folder, products)
            log = folder / "out" / "Text.log.xml"
            code, seconds, peak = run([str(binaries / "run-ifs"), str(folder / "Catalogue.vexoproj"), "Text",
                                       "--log", str(log)])
            size = log.stat().st_size / 1e6 if log.exists() else 0.0
            figures.append((products, seconds, peak))
            print(f"| {products} products | {code} | {seconds:.2f} | {peak:.0f} | {size:.0f} | "
                  f"{peak / size if size else 0:.2f} |")
    if len(figures) > 1:
        (small, small_time, small_peak), (large, large_time, large_peak) = figures[0], figures[-1]
        print(f"\n{large // small}x the products: {large_time / small_time:.1f}x the time, "
              f"{large_peak / small_peak:.1f}x the peak memory")


if __name__ == "__main__":
    main()
