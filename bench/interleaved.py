#!/usr/bin/env python3
"""Runs several commands in interleaved rounds and reports their cost relative to the first.

On a shared, noisy machine the load drifts over minutes; hyperfine runs each command's runs one
after another, so a drift lands on one command. Here every round runs every command once (the
order reversed each round), and the ratio to the first command is taken within each round.

  bench/interleaved.py ROUNDS "name=command ..." "name=command ..." ...

For each command: wall time and CPU time (user + system of the process and its threads), mean
± standard deviation over the rounds; for each command after the first, the per-round ratios of
wall and CPU time to the first command's: median, mean ± standard deviation, and min..max. One
round before them is run and discarded (warm-up). A command that fails stops the benchmark.
"""
import os
import shlex
import statistics
import subprocess
import sys
import time


def run_once(argv):
    start = time.perf_counter()
    process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    error = process.stderr.read()
    process.stderr.close()
    if process.returncode != 0:
        sys.exit(f"interleaved: {shlex.join(argv)} failed ({process.returncode}): "
                 f"{error.decode(errors='replace')}")
    return wall, usage.ru_utime + usage.ru_stime


def spread(values):
    if len(values) < 2:
        return f"{values[0]:.3f}"
    return f"{statistics.mean(values):.3f} ± {statistics.stdev(values):.3f}"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    rounds = int(sys.argv[1])
    commands = []
    for argument in sys.argv[2:]:
        name, _, command = argument.partition("=")
        commands.append((name, shlex.split(command)))
    results = {name: [] for name, _ in commands}
    for number in range(rounds + 1):
        order = commands if number % 2 == 0 else list(reversed(commands))
        measured = {name: run_once(argv) for name, argv in order}
        if number > 0:
            for name, _ in commands:
                results[name].append(measured[name])
    base = commands[0][0]
    print(f"{rounds} rounds, load average {os.getloadavg()[0]:.1f} at the end")
    for name, _ in commands:
        walls = [wall for wall, _ in results[name]]
        cpus = [cpu for _, cpu in results[name]]
        print(f"{name:>16}: wall {spread(walls)} s, CPU {spread(cpus)} s")
    for name, _ in commands[1:]:
        for index, what in ((0, "wall"), (1, "CPU")):
            ratios = [mine[index] / theirs[index]
                      for mine, theirs in zip(results[name], results[base])]
            print(f"{name:>16} / {base} {what}: median {statistics.median(ratios):.3f}, "
                  f"{spread(ratios)}, {min(ratios):.3f}..{max(ratios):.3f}")


if __name__ == "__main__":
    main()
