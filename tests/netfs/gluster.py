#!/usr/bin/python3
"""A private GlusterFS volume on loopback, mounted twice: two client machines on one directory.

    with gluster.TwoClients() as (mount1, mount2):
        ...
    gluster.py COMMAND [ARG...]     runs COMMAND with the two mount points added at the end,
                                    and the volume's CLI (its words one a line) and
                                    name in $TAVEMAIL_GLUSTER_CLI and $TAVEMAIL_GLUSTER_VOLUME

Starts a glusterd of its own (working directory, pid file, log and socket in a temp dir
tavemail-gluster-* under $TAVEMAIL_TEST_TMP or /tmp), makes a volume of one brick with the
client-side caches off and the settings below and starts it, and mounts it twice: two FUSE
client processes, each standing for one client machine, with direct I/O and no attribute,
entry or negative caching (the set-up that tavemail-setup(8) asks for).
glusterd, the brick and the clients talk over loopback only, in a network namespace of this
process where the kernel gives one (so that a glusterd of the machine on port 24007 is not in
the way), else in the machine's own.

The volume carries the settings tavemail-setup(8) recommends for GlusterFS (RECOMMENDED):
client.strict-locks on (a client refuses to reopen a file that held locks after a reconnect
rather than reopen it without them), and server.tcp-user-timeout 10 (the server lets go of a
cut-off client's locks after about 10 s instead of 42); network.ping-timeout stays at its
default.

Faults, for the tests of a server or client that fails (methods of TwoClients, each bounded
in time): restart_server() kills the brick process with SIGKILL and starts it again;
lose_client(n) kills the FUSE client process of mount n with SIGKILL, remount(n) mounts it
again; cut_network(n) drops all TCP traffic of mount n's client (nftables in the private
network namespace), mend_network() lets it through again.

Everything is torn down at the end, also after a failure, Ctrl-C, SIGTERM, SIGHUP or the time
limit: the mounts, the volume, the brick, the clients, glusterd, the temp dir, and the brick's
pid file, socket and log that glusterd puts under /var/run/gluster and /var/log/glusterfs.
What a run killed outright left behind (its temp dir names a process that is gone) is torn
down at the next start. Where the machine cannot run it (not root, no /dev/fuse, no GlusterFS,
no host name for a loopback address, glusterd does not start) it prints one line saying why
and exits with status 77. Every step has a time limit; waits poll for a condition.
"""
import ctypes
import fcntl
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
PREFIX = "tavemail-gluster-"
PORT = 24007  # the brick and the clients fetch their volume files from glusterd here
SBIN = "/usr/sbin:/usr/bin:/sbin:/bin"
CACHES = ("write-behind", "open-behind", "quick-read", "stat-prefetch", "io-cache",
          "read-ahead", "readdir-ahead", "nl-cache")
# What tavemail-setup(8) recommends for a volume the copies share, besides the caches off.
RECOMMENDED = (("client.strict-locks", "on"), ("server.tcp-user-timeout", "10"))
CUT_TABLE = "tavemail_cut"  # the nftables table of cut_network()
STEP_LIMIT = 60    # seconds for one gluster command, one mount, one wait
TEST_LIMIT = 560   # seconds for the whole test, teardown not counted
POLL_PAUSE = 0.1   # between polls of a condition


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIPPED)


def fail(why):
    sys.exit("FAIL: " + why)


class Overtime(Exception):
    pass


def run(args, what, limit=STEP_LIMIT, check=True, output=None):
    """Runs a command with a time limit. A daemon's output goes to the file `output`: it keeps
    the pipes open after its parent has returned."""
    try:
        if output:
            with open(output, "a") as out:
                r = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                   timeout=limit)
            with open(output, errors="replace") as out:
                r.stdout, r.stderr = out.read(), ""
        else:
            r = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=limit)
    except subprocess.TimeoutExpired:
        if check:
            fail("%s: no answer within %d s: %s" % (what, limit, " ".join(args)))
        return None
    if check and r.returncode != 0:
        fail("%s: exit %d: %s\n%s" % (what, r.returncode, " ".join(args),
                                      (r.stdout + r.stderr).strip()))
    return r


def poll(condition, limit=STEP_LIMIT):
    """Whether condition() came true within `limit` seconds."""
    deadline = time.monotonic() + limit
    while True:
        if condition():
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(POLL_PAUSE)


def last_lines(path, n=5):
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-n:])
    except OSError:
        return "(no %s)\n" % path


# ---- the machine

def loopback_host():
    """A host name that resolves to a loopback address and is not "localhost" (the gluster CLI
    refuses localhost and 127.0.0.1 as brick host): this machine's name, else one of
    /etc/hosts."""
    names = [socket.gethostname()]
    try:
        with open("/etc/hosts") as f:
            for line in f:
                words = line.split("#")[0].split()
                if len(words) > 1 and words[0].startswith("127."):
                    names += words[1:]
    except OSError:
        pass
    for name in names:
        if name.startswith("localhost"):
            continue
        try:
            if socket.gethostbyname(name).startswith("127."):
                return name
        except OSError:
            pass
    return None


def private_network():
    """Moves this process (and so everything it starts) into a new network namespace with its
    loopback interface up. Returns whether it could."""
    libc = ctypes.CDLL(None, use_errno=True)
    with open("/proc/self/ns/net") as machine:
        if libc.unshare(0x40000000) != 0:  # CLONE_NEWNET
            return False
        try:
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
                request = struct.pack("16sh22x", b"lo", 0)
                got = fcntl.ioctl(s, 0x8913, request)  # SIOCGIFFLAGS
                flags = struct.unpack("16sh22x", got)[1] | 1  # IFF_UP
                fcntl.ioctl(s, 0x8914, struct.pack("16sh22x", b"lo", flags))  # SIOCSIFFLAGS
            return True
        except OSError:
            libc.setns(machine.fileno(), 0x40000000)  # back: no loopback there
            return False


def port_free(host):
    with socket.socket() as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind((socket.gethostbyname(host), PORT))
            return True
        except OSError:
            return False


def tcp_sockets():
    """(local port, remote port, state, inode) of each TCP socket of this network namespace;
    the state in the kernel's numbering (0A: listening)."""
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                lines = f.readlines()[1:]
        except OSError:
            continue
        for line in lines:
            words = line.split()
            found.append((int(words[1].rsplit(":", 1)[1], 16),
                          int(words[2].rsplit(":", 1)[1], 16), words[3], int(words[9])))
    return found


def socket_inodes(pid):
    """The inodes of the sockets process `pid` has open."""
    inodes = set()
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(int(target[8:-1]))
    except OSError:
        pass
    return inodes


def nft(ruleset, what, check=True):
    """Runs nft with `ruleset` on its input and returns its CompletedProcess (None when it
    gave no answer in time and not `check`)."""
    try:
        return subprocess.run(["nft", "-f", "-"], input=ruleset, capture_output=True,
                              text=True, timeout=STEP_LIMIT)
    except subprocess.TimeoutExpired:
        if check:
            fail("%s: nft gave no answer within %d s" % (what, STEP_LIMIT))
        return None


# ---- processes and mounts that belong to a temp dir

def stat_of(pid):
    """The fields of /proc/PID/stat that follow the command name; None for no such process."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None


def identity(pid):
    """pid and start time: what tells a process from a later one with the same pid."""
    fields = stat_of(pid)
    return "%d %s" % (pid, fields[19]) if fields else None


def gone(pid, who):
    """Whether the process `who` (an identity) has ended; a zombie has."""
    fields = stat_of(pid)
    return not fields or "%d %s" % (pid, fields[19]) != who or fields[0] == "Z"


def processes():
    """(pid, argument list, working directory) of every live process but this one and its
    parent."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in (os.getpid(), os.getppid()):
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                words = f.read().decode("utf-8", "replace").split("\0")
            cwd = os.readlink("/proc/%s/cwd" % entry)
        except OSError:
            continue
        if words != [""]:  # a zombie has no arguments
            yield int(entry), words, cwd


def mounts_under(path):
    with open("/proc/mounts") as f:
        points = [line.split()[1].replace("\\040", " ") for line in f]
    return [p for p in points if p.startswith(path + "/")]


def unmount(path):
    for point in mounts_under(path):
        r = run(["umount", point], "umount", check=False)
        if r is None or r.returncode != 0:
            run(["umount", "-l", point], "umount -l", check=False)


def in_path(path, words, cwd):
    return cwd.startswith(path + "/") or any(path + "/" in w for w in words)


def files_named(path):
    """The pid files and sockets that the processes of `path` were told to make."""
    return [words[i + 1] for _, words, cwd in processes() if in_path(path, words, cwd)
            for i, w in enumerate(words[:-1]) if w in ("-S", "-p")]


def stop_processes(path, gluster_too):
    """Stops the processes whose arguments or working directory lie in `path` (with
    gluster_too, the gluster daemons among them as well): SIGTERM, then SIGKILL."""
    victims = {}
    for pid, words, cwd in processes():
        daemon = os.path.basename(words[0]).startswith("gluster")
        if in_path(path, words, cwd) and (gluster_too or not daemon):
            victims[pid] = identity(pid)
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in victims:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        if poll(lambda: all(gone(pid, who) for pid, who in victims.items()), 10):
            break


def volume_of(workdir):
    return "tavemail-" + os.path.basename(workdir)[len(PREFIX):]


def tear_down(workdir, cli=None):
    """Removes all that a run of this harness in `workdir` started or left: the mounts, the
    volume (through `cli`, where its glusterd still answers), the processes, the temp dir and
    the brick's files outside it."""
    volume = volume_of(workdir)
    leftovers = files_named(workdir)
    stop_processes(workdir, gluster_too=False)
    unmount(workdir)
    if cli:
        run(cli + ["volume", "stop", volume, "force"], "volume stop", check=False)
        run(cli + ["volume", "delete", volume], "volume delete", check=False)
    stop_processes(workdir, gluster_too=True)
    unmount(workdir)
    brick_log = (workdir + "/brick").strip("/").replace("/", "-") + ".log"
    for f in leftovers + [os.path.join("/var/log/glusterfs/bricks", brick_log)]:
        if not f.startswith(workdir + "/") and os.path.exists(f):
            os.remove(f)
    shutil.rmtree(os.path.join("/var/run/gluster/vols", volume), ignore_errors=True)
    shutil.rmtree(workdir, ignore_errors=True)


def tear_down_stale(base):
    """Tears down what runs that were killed outright left: temp dirs of this harness whose
    owner is gone, wherever a process, a mount or `base` names one."""
    found = set(os.path.join(base, e) for e in os.listdir(base) if e.startswith(PREFIX))
    pattern = re.compile(r"((?:/[^/\s=]+)*/%s[a-z0-9_]+)" % PREFIX)
    names = [w for _, words, _ in processes() for w in words] + mounts_under("")
    for name in names:
        found.update(pattern.findall(name))
    for workdir in sorted(found):
        try:
            with open(os.path.join(workdir, "owner")) as f:
                owner = f.read()
        except OSError:
            owner = ""
        pid = owner.split()[0] if owner else ""
        if not (pid.isdigit() and identity(int(pid)) == owner):
            tear_down(workdir)


# ---- the volume

class TwoClients:
    """The context manager: yields the two mount points of one volume."""

    def __init__(self, limit=TEST_LIMIT, options=RECOMMENDED):
        self.limit = limit
        self.options = options
        self.workdir = None
        self.cli = None
        self.old_handlers = {}
        self.private = False  # in a network namespace of its own
        self.cut = False      # cut_network() rules in place

    def __enter__(self):
        self.preflight()
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGALRM):
            self.old_handlers[sig] = signal.signal(sig, self.interrupted)
        signal.alarm(self.limit)
        try:
            return self.start()
        except BaseException as e:
            self.__exit__(type(e), e, None)
            raise

    def __exit__(self, kind, value, traceback):
        signal.alarm(0)
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            signal.signal(sig, signal.SIG_IGN)  # the teardown is not cut short
        try:
            if self.cut:
                self.mend_network(check=False)  # a client cut off would hold up its unmount
            if self.workdir:
                tear_down(self.workdir, self.cli)
        finally:
            for sig, handler in self.old_handlers.items():
                signal.signal(sig, handler)
        if kind is Overtime:
            fail(str(value))
        return False

    def interrupted(self, sig, frame):
        if sig == signal.SIGALRM:
            raise Overtime("the test took longer than %d s" % self.limit)
        fail("stopped by signal %d" % sig)

    def preflight(self):
        if os.geteuid() != 0:
            skip("mounting GlusterFS needs root")
        if not os.path.exists("/dev/fuse"):
            skip("no /dev/fuse")
        missing = [p for p in ("glusterd", "glusterfs", "gluster")
                   if not shutil.which(p, path=SBIN)]
        if missing:
            skip("no %s (the Debian packages glusterfs-server and glusterfs-client)"
                 % " ".join(missing))
        self.host = loopback_host()
        if not self.host:
            skip("no host name other than localhost resolves to a loopback address")
        self.base = os.environ.get("TAVEMAIL_TEST_TMP") or "/tmp"
        os.makedirs(self.base, exist_ok=True)
        tear_down_stale(self.base)
        self.private = private_network()
        if not self.private and not port_free(self.host):
            skip("port %d of %s is taken (another glusterd?) and this process may not have "
                 "a network namespace of its own" % (PORT, self.host))

    last = None  # the volume started last, for main()

    def start(self):
        TwoClients.last = self
        self.workdir = tempfile.mkdtemp(prefix=PREFIX, dir=self.base)
        w = self.workdir
        with open(os.path.join(w, "owner"), "w") as f:
            f.write(identity(os.getpid()))
        self.volume = volume_of(w)
        for d in ("glusterd", "brick", "m1", "m2"):
            os.mkdir(os.path.join(w, d))
        sock = os.path.join(w, "glusterd.socket")
        with open(os.path.join(w, "glusterd.vol"), "w") as f:
            f.write("volume management\n"
                    "    type mgmt/glusterd\n"
                    "    option working-directory %s/glusterd\n"
                    "    option transport-type socket\n"
                    "    option transport.socket.bind-address %s\n"
                    "    option transport.socket.listen-port %d\n"
                    "    option transport.socket.read-fail-log off\n"
                    "    option ping-timeout 0\n"
                    "    option event-threads 1\n"
                    "    option glusterd-sockfile %s\n"
                    "end-volume\n" % (w, socket.gethostbyname(self.host), PORT, sock))
        log = os.path.join(w, "glusterd.log")
        started = run(["glusterd", "-f", os.path.join(w, "glusterd.vol"), "-p",
                       os.path.join(w, "glusterd.pid"), "--log-file=" + log], "glusterd",
                      check=False, output=os.path.join(w, "glusterd.out"))
        cli = ["gluster", "--mode=script", "--glusterd-sock=" + sock,
               "--log-file=" + os.path.join(w, "cli.log")]

        def answers():
            r = run(cli + ["volume", "list"], "volume list", check=False)
            return r is not None and r.returncode == 0

        if started is None or started.returncode != 0 or not poll(answers):
            skip("glusterd does not start: " + last_lines(log, 1).strip())
        self.cli = cli
        brick = "%s:%s/brick" % (self.host, w)
        run(cli + ["volume", "create", self.volume, brick, "force"], "volume create")
        settings = [("performance." + cache, "off") for cache in CACHES] + list(self.options)
        for option, value in settings:
            run(cli + ["volume", "set", self.volume, option, value], "volume set")
        run(cli + ["volume", "start", self.volume], "volume start")
        self.points = [os.path.join(w, "m%d" % n) for n in (1, 2)]
        for n in (1, 2):
            self.mount(n)
        self.check_mounts(self.points)
        return self.points

    def mount(self, n):
        """Mounts the volume as client n (1 or 2) at its mount point."""
        run(["glusterfs", "--volfile-server=" + self.host, "--volfile-server-port=%d" % PORT,
             "--volfile-id=" + self.volume, "--direct-io-mode=enable",
             "--attribute-timeout=0", "--entry-timeout=0", "--negative-timeout=0",
             "--log-file=%s/m%d.log" % (self.workdir, n), self.points[n - 1]], "mount %d" % n,
            output=os.path.join(self.workdir, "m%d.out" % n))

    def check_mounts(self, points):
        """Waits until a file made through each mount is seen through the other."""
        for here, there in (points, points[::-1]):
            name = "probe-" + os.path.basename(here)

            def made():
                try:
                    with open(os.path.join(here, name), "w"):
                        return True
                except OSError:
                    return False

            if not poll(lambda: os.path.ismount(here) and made()):
                fail("the mount %s does not answer:\n%s" % (
                    here, last_lines(here + ".log")))
            if not poll(lambda: os.path.exists(os.path.join(there, name))):
                fail("a file made through %s is not seen through %s" % (here, there))
            os.remove(os.path.join(here, name))


    # ---- faults

    def brick_process(self):
        """The pid of this volume's brick process, or None."""
        for pid, words, _ in processes():
            if os.path.basename(words[0]) == "glusterfsd" and self.workdir + "/brick" in words:
                return pid
        return None

    def client_process(self, n):
        """The pid of the FUSE client process of mount n, or None."""
        for pid, words, _ in processes():
            if os.path.basename(words[0]) == "glusterfs" and self.points[n - 1] in words[-2:]:
                return pid
        return None

    def kill(self, pid, what):
        """SIGKILL to `pid`, and the wait until it is gone."""
        if pid is None:
            fail("no %s process to kill" % what)
        who = identity(pid)
        os.kill(pid, signal.SIGKILL)
        if not poll(lambda: gone(pid, who)):
            fail("the %s process %d lives on after SIGKILL" % (what, pid))

    def answers(self, n):
        """Whether a file can be made and removed through mount n."""
        probe = os.path.join(self.points[n - 1], "probe-fault")
        try:
            with open(probe, "w"):
                pass
            os.remove(probe)
            return True
        except OSError:
            return False

    def wait_answers(self, clients, what):
        for n in clients:
            if not poll(lambda: self.answers(n)):
                fail("%s: mount %d does not answer:\n%s" % (
                    what, n, last_lines(self.points[n - 1] + ".log")))

    def restart_server(self, down=0.0):
        """Kills the brick process with SIGKILL, leaves the server away for `down` seconds,
        starts the brick again and waits until both mounts answer. Returns the seconds from
        the kill until both answer."""
        began = time.monotonic()
        self.kill(self.brick_process(), "brick")
        time.sleep(down)  # the outage itself: real time the clients spend without a server
        run(self.cli + ["volume", "start", self.volume, "force"], "volume start force")
        self.wait_answers((1, 2), "after the server restart")
        return time.monotonic() - began

    def lose_client(self, n):
        """Kills the FUSE client process of mount n with SIGKILL: the mount then answers
        every call with ENOTCONN, and the server lets go of the client's locks."""
        self.kill(self.client_process(n), "client %d" % n)

    def remount(self, n):
        """Mounts client n again after lose_client(n): the dead mount is unmounted lazily
        (programs may still hold files open on it), then the volume is mounted afresh."""
        run(["umount", "-l", self.points[n - 1]], "umount -l")
        self.mount(n)
        self.wait_answers((n,), "after the remount")

    def network_cut_unavailable(self):
        """Why cut_network() cannot run here, or None."""
        if not self.private:
            return "no network namespace of its own: the machine's traffic is not to be cut"
        if not shutil.which("nft", path=SBIN):
            return "no nft (the Debian package nftables)"
        r = nft("table inet %s_probe { }\ndelete table inet %s_probe\n" % (CUT_TABLE,
                                                                            CUT_TABLE),
                "nft probe")
        if r.returncode != 0:
            return "nft cannot make a table (no nf_tables in the kernel?): " + (
                r.stdout + r.stderr).strip()
        return None

    def cut_network(self, n):
        """Drops every TCP packet of client n, as a network cable pulled between that client
        and the server would: only the connections there are now and that are not client
        n's pass (matched by their connecting side's port, unique on loopback), so client n's
        reconnections are dropped too. Returns the number of connections cut."""
        mine = socket_inodes(self.client_process(n))
        sockets = tcp_sockets()
        listening = {local for local, _, state, _ in sockets if state == "0A"}
        kept = sorted({local for local, _, state, inode in sockets
                       if state != "0A" and local not in listening and inode and
                       inode not in mine})
        cut = sum(1 for _, _, state, inode in sockets if inode in mine and state == "01")
        if not cut:
            fail("client %d has no TCP connection to cut" % n)
        elements = ("elements = { %s }" % ", ".join(map(str, kept))) if kept else ""
        r = nft("table inet %s {\n"
                "    set kept { type inet_service; %s }\n"
                "    chain output {\n"
                "        type filter hook output priority 0; policy accept;\n"
                "        tcp sport @kept accept\n"
                "        tcp dport @kept accept\n"
                "        meta l4proto tcp drop\n"
                "    }\n"
                "}\n" % (CUT_TABLE, elements), "cut network")
        if r.returncode != 0:
            fail("nft: " + (r.stdout + r.stderr).strip())
        self.cut = True
        return cut

    def mend_network(self, check=True):
        """Removes the rules of cut_network()."""
        r = nft("delete table inet %s\n" % CUT_TABLE, "mend network", check)
        if check and r is not None and r.returncode != 0:
            fail("nft: " + (r.stdout + r.stderr).strip())
        self.cut = False


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: gluster.py COMMAND [ARG...]")
    with TwoClients() as points:
        # The volume's CLI, for a test that changes the volume's settings.
        env = dict(os.environ, TAVEMAIL_GLUSTER_CLI="\n".join(TwoClients.last.cli),
                   TAVEMAIL_GLUSTER_VOLUME=TwoClients.last.volume)
        child = subprocess.Popen(sys.argv[1:] + points, env=env)
        try:
            return child.wait()
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()


if __name__ == "__main__":
    sys.exit(main())
