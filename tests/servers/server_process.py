#!/usr/bin/env python3
"""Starts a server of the tests and waits until it is ready, or waits for a
server's end: for the event itself, never for a time.

    server_process.py start LOG COMMAND...
        Starts COMMAND in a session of its own, its output going to LOG, with
        a notification socket of its own in NOTIFY_SOCKET. Returns once the
        server says on it that it is ready ("READY=1") and prints the process
        id of COMMAND; fails at once when COMMAND ends before that.
    server_process.py end PID
        Returns once the process PID has ended (at once when there is none).
"""
import os
import select
import socket
import subprocess
import sys


def start(log, command):
    # An abstract socket: a server that drops its rights can still reach it.
    name = "\0vexo-server-%d" % os.getpid()
    notify = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM | socket.SOCK_CLOEXEC)
    notify.bind(name)
    environment = dict(os.environ, NOTIFY_SOCKET="@" + name[1:])
    with open(log, "ab") as output:
        server = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                                  env=environment, start_new_session=True)
    ended = os.pidfd_open(server.pid)
    while True:
        ready, _, _ = select.select([notify, ended], [], [])
        if ended in ready:
            sys.stderr.write("%s ended with %s before it was ready; see %s\n" % (command[0], server.wait(), log))
            return 1
        message = notify.recv(4096).decode("utf-8", "replace")
        if "READY=1" in message.split("\n"):
            print(server.pid)
            return 0


def end(pid):
    try:
        ended = os.pidfd_open(pid)
    except ProcessLookupError:
        return 0
    select.select([ended], [], [])
    return 0


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "start":
        return start(sys.argv[2], sys.argv[3:])
    if len(sys.argv) == 3 and sys.argv[1] == "end":
        return end(int(sys.argv[2]))
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
