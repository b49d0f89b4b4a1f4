#!/usr/bin/env python3
"""Runs every benchmark program and prints each case beside its reference.

A benchmark reports "Case/vexo" and "Case/reference" (and, for linearity,
"Case/small" and "Case/large" with ten times the work). The table printed here
is what docs/performance.md keeps.
"""
import json
import pathlib
import subprocess
import sys


SETTINGS = ("iterations:", "repeats:", "min_time:", "real_time", "manual_time", "process_time")


def case_name(name):
    """The name without the run settings that Google Benchmark appends."""
    parts = name.split("/")
    while parts and parts[-1].startswith(SETTINGS):
        parts.pop()
    return "/".join(parts)


def run(program):
    out = subprocess.run([str(program), "--benchmark_format=json"], check=True, capture_output=True, text=True)
    return {case_name(b["name"]): b["real_time"] for b in json.loads(out.stdout)["benchmarks"]}


def main():
    folder = pathlib.Path(sys.argv[1])
    wanted = sys.argv[2] if len(sys.argv) > 2 else ""
    print("| benchmark | ours | reference | ratio |")
    print("|---|---|---|---|")
    for program in sorted(folder.glob("*_bench")):
        if wanted and wanted not in program.name:
            continue
        times = run(program)
        for name, ours in times.items():
            case, _, kind = name.rpartition("/")
            if kind == "vexo" and f"{case}/reference" in times:
                ref = times[f"{case}/reference"]
                print(f"| {case} | {ours:.3g} | {ref:.3g} | {ours / ref:.2f} |")
            elif kind == "small" and f"{case}/large" in times:
                print(f"| {case} (x10 work) | {times[f'{case}/large']:.3g} | {ours:.3g} | "
                      f"{times[f'{case}/large'] / ours:.2f} |")
    # The whole run of the example's Pdf IFS beside ReportLab: a table of its own.
    if not wanted or wanted in "catalogue_pdf":
        print()
        subprocess.run([sys.executable, str(pathlib.Path(__file__).parent / "catalogue_pdf.py"), str(folder)],
                       check=True)
    # run-ifs with its log as a process of its own: its exit code and peak memory.
    if not wanted or wanted in "run_ifs_log":
        print()
        subprocess.run([sys.executable, str(pathlib.Path(__file__).parent / "run_ifs_log.py"), str(folder)],
                       check=True)


if __name__ == "__main__":
    main()
