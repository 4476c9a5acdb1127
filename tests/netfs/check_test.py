#!/usr/bin/python3
"""`tavemail-setup check` on a GlusterFS client: what it says of the locks and the client's
set-up, with the volume as it should be and with one of its client caches turned on.

    check_test.py TAVEMAIL-SETUP MOUNT1 MOUNT2      (run by gluster.py, which gives the CLI)

The directory is made through MOUNT1. Through either mount, check must find byte-range locks
working, flock() carried as a byte-range lock, and the client without caches: sound. With
performance.write-behind turned on for the volume (the clients load it into their running
graph), check through MOUNT2 must call the directory unsound and name the cache; turned off
again, sound again.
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


def check(condition, message):
    if not condition:
        sys.exit("FAIL: " + message)


def setup_check(mount):
    r = subprocess.run([SETUP, "check", os.path.join(mount, "mail")], capture_output=True,
                       text=True, timeout=120)
    return r.returncode, r.stdout + r.stderr


def set_cache(value):
    r = subprocess.run(CLI + ["volume", "set", VOLUME, "performance.write-behind", value],
                       capture_output=True, text=True, timeout=60)
    check(r.returncode == 0, "volume set: " + r.stdout + r.stderr)


def graph_has_write_behind(mount):
    active = os.path.join(mount, ".meta", "graphs", "active")
    try:
        return any(e.endswith("-write-behind") for e in os.listdir(active))
    except OSError:
        return False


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
        check("ok, on GlusterFS (FUSE): no client cache" in report,
              "check through %s does not see the client's set-up:\n%s" % (mount, report))

    set_cache("on")
    try:
        wait_for_graph(MOUNT2, True)
        status, report = setup_check(MOUNT2)
        check(status == 1, "check with write-behind on is clean:\n" + report)
        check("client cache performance.write-behind is on" in report,
              "check does not name write-behind:\n" + report)
    finally:
        set_cache("off")
    wait_for_graph(MOUNT2, False)
    status, report = setup_check(MOUNT2)
    check(status == 0, "check with write-behind off again is not clean:\n" + report)
    print("check through both clients sound; write-behind on named and unsound; off again sound")
    return 0


if __name__ == "__main__":
    sys.exit(main())
