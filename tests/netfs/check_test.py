#!/usr/bin/python3
"""`tavemail-setup check` on a GlusterFS client: what it says of the locks and the client's
set-up, with the volume as it should be and with one of its client caches turned on and
client.strict-locks turned off.

    check_test.py TAVEMAIL-SETUP MOUNT1 MOUNT2      (run by gluster.py, which gives the CLI)

The directory is made through MOUNT1. Through either mount, check must find byte-range locks
working, flock() carried as a byte-range lock, the client without caches and with
client.strict-locks on, and say the client's ping timeout: sound. With client.strict-locks
turned off and performance.write-behind on for the volume, check through MOUNT2 must call the
directory unsound and name both; both put back, sound again. A changed network.ping-timeout
is said as the client runs with it, before any new graph.

A client shows the options of the volume graph it runs, and a changed option alone reaches a
running client without a new graph: it is the cache, a translator more or less, that makes the
clients load a new graph. So strict-locks is changed first, and the graph the test waits for
has it.
"""
import os
import subprocess
import sys
import time

if len(sys.argv) != 4:
    sys.exit("usage: check_test.py TAVEMAIL-SETUP MOUNT1 MOUNT2")
SETUP, MOUNT1, MOUNT2 = sys.argv[1:]
CLI = os.environ["TAVEMAIL_GLUSTER_CLI"].split("\n")
VOLUME = os.environ["TAVEMAIL_GLUSTER_VOLUME"]
LIMIT = 60  # seconds for the clients to load a changed volume graph
NO_CACHE = "ok, on GlusterFS (FUSE): no client cache"
STRICT_LOCKS = "ok, on GlusterFS (FUSE): client.strict-locks on"
NO_STRICT_LOCKS = "the client's volume graph has client.strict-locks off"
PING_TIMEOUT = "ok, on GlusterFS (FUSE): network.ping-timeout 42 s"


def check(condition, message):
    if not condition:
        sys.exit("FAIL: " + message)


def setup_check(mount):
    r = subprocess.run([SETUP, "check", os.path.join(mount, "mail")], capture_output=True,
                       text=True, timeout=120)
    return r.returncode, r.stdout + r.stderr


def volume_set(option, value):
    r = subprocess.run(CLI + ["volume", "set", VOLUME, option, value], capture_output=True,
                       text=True, timeout=60)
    check(r.returncode == 0, "volume set %s %s: %s%s" % (option, value, r.stdout, r.stderr))


def set_volume(write_behind, strict_locks):
    volume_set("client.strict-locks", strict_locks)
    volume_set("performance.write-behind", write_behind)


def graph_has_write_behind(mount):
    active = os.path.join(mount, ".meta", "graphs", "active")
    try:
        return any(e.endswith("-write-behind") for e in os.listdir(active))
    except OSError:
        return False


def client_runs_with_ping_timeout(mount, seconds):
    private = os.path.join(mount, ".meta", "graphs", "active", VOLUME + "-client-0", "private")
    try:
        with open(private) as f:
            return "ping_timeout = %d\n" % seconds in f.read()
    except OSError:
        return False


def wait_for_ping_timeout(mount, seconds):
    deadline = time.monotonic() + LIMIT
    while not client_runs_with_ping_timeout(mount, seconds):
        check(time.monotonic() < deadline,
              "the client of %s does not run with ping-timeout %d within %d s" %
              (mount, seconds, LIMIT))
        time.sleep(0.1)  # polling the client's state, not timing anything


def wait_for_graph(mount, loaded):
    deadline = time.monotonic() + LIMIT
    while graph_has_write_behind(mount) != loaded:
        check(time.monotonic() < deadline,
              "the client of %s did not %s write-behind within %d s" %
              (mount, "load" if loaded else "drop", LIMIT))
        time.sleep(0.1)  # polling the client's graph, not timing anything


def main():
    r = subprocess.run([SETUP, "init", os.path.join(MOUNT1, "mail"), "--admin", "ann",
                        "--name", "Ann Archer", "--password-stdin"], input="secret\n",
                       capture_output=True, text=True, timeout=120)
    check(r.returncode == 0, "init: " + r.stdout + r.stderr)
    for mount in (MOUNT1, MOUNT2):
        status, report = setup_check(mount)
        check(status == 0, "check through %s is not clean:\n%s" % (mount, report))
        check("byte-range locks work; flock() is carried as a byte-range lock" in report,
              "check through %s does not find flock() carried as a byte-range lock:\n%s" %
              (mount, report))
        for said in (NO_CACHE, STRICT_LOCKS, PING_TIMEOUT):
            check(said in report, "check through %s does not say %r:\n%s" % (mount, said, report))

    volume_set("network.ping-timeout", "30")
    try:
        wait_for_ping_timeout(MOUNT2, 30)
        status, report = setup_check(MOUNT2)
        check(status == 0 and "ok, on GlusterFS (FUSE): network.ping-timeout 30 s" in report,
              "check does not say the ping timeout the client runs with:\n" + report)
    finally:
        volume_set("network.ping-timeout", "42")
    wait_for_ping_timeout(MOUNT2, 42)

    set_volume(write_behind="on", strict_locks="off")
    try:
        wait_for_graph(MOUNT2, True)
        status, report = setup_check(MOUNT2)
        check(status == 1, "check with write-behind on, strict-locks off is clean:\n" + report)
        for said in ("client cache performance.write-behind is on", NO_STRICT_LOCKS):
            check(said in report, "check does not say %r:\n%s" % (said, report))
        check(STRICT_LOCKS not in report, "check calls strict-locks on:\n" + report)
    finally:
        set_volume(write_behind="off", strict_locks="on")
    wait_for_graph(MOUNT2, False)
    status, report = setup_check(MOUNT2)
    check(status == 0, "check with the volume put back is not clean:\n" + report)
    check(STRICT_LOCKS in report and NO_STRICT_LOCKS not in report,
          "check with strict-locks on again does not say so:\n" + report)
    print("check through both clients sound; a changed ping timeout said at once; write-behind "
          "on and strict-locks off named and unsound; put back sound")
    return 0


if __name__ == "__main__":
    sys.exit(main())
