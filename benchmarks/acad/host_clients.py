#!/usr/bin/env python3
"""The drawing program (acadhost) against runaway local clients: each attack runs on a fresh host
and prints the host's memory (VmRSS, VmHWM) and descriptors before and under it.

    host_clients.py build/tools/acadhost/acadhost [attack ...]

Attacks: idle (connections held open, at descriptor limits 64, 256 and the system's: with and
without the client's hello, then File > Open), partial (1,000 clients each holding 1 MiB - 1 of
a message), prompt (a client floods the host while its own call waits for the host's user),
unread (24 clients each send one 32 MiB call and read no answer: a system variable's text, and
extended data, which the answer carries back), undo (24 undo groups each setting a new 16 MiB
text: a system variable's, and extended data; memory once the client has gone), silent (a program
attaching among 300 clients that never say hello at a limit of 256 descriptors, and among 8 such
clients renewed before their time for the hello runs out).
"""
import os
import resource
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLE = os.path.join(SOURCE, "resources", "drawings", "cabinet.json")
KIND_GET, KIND_PUT, KIND_CALL = 0, 1, 2
TAG_BOOL, TAG_INT32, TAG_STRING, TAG_INT16_ARRAY, TAG_VARIANT_LIST = 2, 4, 6, 8, 10


def frame(payload):
    return struct.pack("<I", len(payload)) + payload


def qstring(text):
    data = text.encode("utf-16-le")
    return struct.pack("<I", len(data)) + data


def call(call_id, object_id, kind, member, args=b"", count=0):
    return frame(struct.pack("<BII", 2, call_id, 0) + struct.pack("<IB", object_id, kind) + qstring(member)
                 + struct.pack("<I", count) + args)


def mib(kib):
    return f"{kib / 1024:.0f} MiB" if kib >= 10240 else f"{kib:.0f} KiB"


class Host:
    """One host process with its own socket folder and standard input."""

    def __init__(self, exe, nofile=None):
        self.folder = tempfile.mkdtemp(prefix="host-clients-")
        self.drawing = os.path.join(self.folder, "cabinet.json")
        shutil.copy(SAMPLE, self.drawing)
        env = dict(os.environ, KORTELO_AUTOMATION_DIR=os.path.join(self.folder, "sockets"),
                   XDG_DATA_HOME=os.path.join(self.folder, "data"), QT_QPA_PLATFORM="offscreen")

        def limit():
            if nofile:
                resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))

        self.process = subprocess.Popen([exe, "--stdin", self.drawing], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=limit)
        self.lines = []
        self.errors = []
        self.changed = threading.Condition()
        threading.Thread(target=self.read, args=(self.process.stdout, self.lines), daemon=True).start()
        threading.Thread(target=self.read, args=(self.process.stderr, self.errors), daemon=True).start()
        if not self.wait_for("ready "):
            raise RuntimeError("the host did not start: " + " ".join(self.errors))
        self.socket = next(line for line in self.lines if line.startswith("ready ")).split(" ", 1)[1]
        time.sleep(3)  # the first picture drawn, so that what follows is the attack's

    def read(self, stream, into):
        for raw in stream:
            with self.changed:
                into.append(raw.decode(errors="replace").rstrip("\n"))
                self.changed.notify_all()
        with self.changed:
            self.changed.notify_all()

    def wait_for(self, part, seconds=60):
        with self.changed:
            return self.changed.wait_for(lambda: any(part in line for line in self.lines) or not self.alive(), seconds) \
                and any(part in line for line in self.lines)

    def alive(self):
        return self.process.poll() is None

    def type(self, keys):
        self.process.stdin.write(keys)
        self.process.stdin.flush()

    def figures(self):
        if not self.alive():
            return "host ended (" + (self.errors[-1] if self.errors else f"status {self.process.returncode}") + ")"
        status = dict(line.split(":", 1) for line in open(f"/proc/{self.process.pid}/status"))
        rss = int(status["VmRSS"].split()[0])
        hwm = int(status["VmHWM"].split()[0])
        fds = len(os.listdir(f"/proc/{self.process.pid}/fd"))
        return f"host VmRSS {mib(rss)}, VmHWM {mib(hwm)}, {fds} descriptors"

    def close(self):
        if self.alive():
            self.process.kill()
        self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


class Client:
    """A raw connection; it says the client's hello when the server's asks for one."""

    def __init__(self, path, hello=True):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(5)
        self.sock.connect(path)
        self.greeted = False
        try:
            greeting = self.recv_exact(9)
            self.greeted = len(greeting) == 9
            version = struct.unpack("<I", greeting[5:9])[0] if self.greeted else 0
            if hello and version >= 3:
                self.sock.sendall(greeting)
        except OSError:
            pass

    def recv_exact(self, size):
        data = b""
        while len(data) < size:
            part = self.sock.recv(size - len(data))
            if not part:
                break
            data += part
        return data

    def message(self):
        length = struct.unpack("<I", self.recv_exact(4))[0]
        return self.recv_exact(length)

    def reply(self):
        """The next reply, skipping signs of life: (call id, ok, rest)."""
        while True:
            payload = self.message()
            if payload[0] == 3:
                call_id, ok = struct.unpack("<IB", payload[1:6])
                return call_id, ok, payload[6:]

    def served(self):
        try:
            return self.message()[0] == 5  # ready
        except (OSError, struct.error, IndexError):
            return False

    def connected(self):
        """Whether the server still holds the connection (what it sent is read and dropped)."""
        try:
            while self.sock.recv(65536, socket.MSG_DONTWAIT):
                pass
            return False
        except BlockingIOError:
            return True
        except OSError:
            return False

    def close(self):
        self.sock.close()


def hold(host, count, hello):
    clients, refused = [], 0
    for _ in range(count):
        try:
            client = Client(host.socket, hello)
        except OSError:
            refused += 1
            continue
        if client.greeted and (not hello or client.served()):
            clients.append(client)
        else:
            refused += 1
            client.close()
    return clients, refused


def attaches(host):
    try:
        return Client(host.socket).served()
    except OSError:
        return False


def file_open(host):
    """File > Open (Ctrl+O) with a copy of the drawing typed into the dialog."""
    other = os.path.join(host.folder, "other.json")
    shutil.copy(host.drawing, other)
    host.type(b"\x0f" + other.encode() + b"\n")
    if host.wait_for("Opened " + other, 30):
        return "File > Open opened the file"
    return "File > Open: host ended" if not host.alive() else "File > Open: nothing opened"


def attack_idle(exe):
    for nofile in (64, 256, None):
        for hello in (False, True):
            host = Host(exe, nofile)
            try:
                before = host.figures()
                clients, refused = hold(host, 2000, hello)
                what = "with the client's hello" if hello else "without a hello"
                print(f"idle connections {what}, descriptor limit {nofile or 'of the system'}: "
                      f"{len(clients)} held, {refused} refused; before: {before}; holding: {host.figures()}")
                if not hello:
                    time.sleep(12)  # past the greeting time
                    print(f"    12 s later: {host.figures()}")
                print(f"    {file_open(host)}; then {host.figures()}")
                holding = "yes" if attaches(host) else "no"
                for client in clients:
                    client.close()
                gone = "yes" if any(attaches(host) or time.sleep(0.5) for _ in range(20)) else "no"
                print(f"    a program attaches while they hold: {holding}; once they went: {gone}", flush=True)
            finally:
                host.close()


def attack_partial(exe):
    host = Host(exe)
    try:
        before = host.figures()
        clients = []
        length = 1024 * 1024 - 1
        for _ in range(1000):
            try:
                client = Client(host.socket)
                client.sock.setblocking(False)
                client.sock.send(struct.pack("<I", length))
                sent = 0
                started = time.monotonic()
                while sent < length - 1 and time.monotonic() - started < 2:
                    try:
                        sent += client.sock.send(b"x" * min(65536, length - 1 - sent))
                    except BlockingIOError:
                        select.select([], [client.sock], [], 0.1)
                    except OSError:
                        break
                clients.append(client)
            except OSError:
                pass
        time.sleep(1)
        kept = sum(client.connected() for client in clients)
        print(f"1,000 clients each holding 1 MiB - 1 of a message: {kept} still connected; "
              f"before: {before}; under it: {host.figures()}", flush=True)
        for client in clients:
            client.close()
    finally:
        host.close()


def attack_prompt(exe):
    host = Host(exe)
    try:
        client = Client(host.socket)
        client.served()
        client.sock.sendall(call(1, 0, KIND_GET, "ActiveDocument"))
        document = struct.unpack("<I", client.reply()[2][1:5])[0]
        client.sock.sendall(call(2, document, KIND_GET, "Utility"))
        utility = struct.unpack("<I", client.reply()[2][1:5])[0]
        args = bytes([TAG_BOOL, 0, TAG_STRING]) + qstring("Say something:")
        client.sock.sendall(call(3, utility, KIND_CALL, "GetString", args, 2))
        host.wait_for("Say something:")
        before = host.figures()
        # Calls while the own call waits, as fast as the host takes them, for 5 s (at most 2 GiB).
        flood = b"".join(call(1000 + i, 0, KIND_GET, "Caption") for i in range(1000))
        client.sock.setblocking(False)
        sent, started = 0, time.monotonic()
        while time.monotonic() - started < 5 and sent < 2 << 30:
            try:
                sent += client.sock.send(flood[sent % len(flood):])
            except BlockingIOError:
                select.select([], [client.sock], [], 0.2)
            except OSError:
                break
        calls = sent // len(call(1000, 0, KIND_GET, "Caption"))
        print(f"calls while its own call waits for the user: {mib(sent / 1024)} ({calls} calls) taken in 5 s; "
              f"before: {before}; then: {host.figures()}", flush=True)
        # The question answered: every whole call sent meanwhile is answered in turn.
        host.type(b"hello\n")
        client.sock.setblocking(True)
        client.sock.settimeout(60)
        answered = 0
        started = time.monotonic()
        try:
            while answered < calls + 1:
                client.reply()
                answered += 1
        except OSError:
            pass
        print(f"    after the answer: {answered - 1} of {calls} calls answered in {time.monotonic() - started:.1f} s; "
              f"{host.figures()}", flush=True)
        client.close()
    finally:
        host.close()


def object_id(client, call_id, object_id_, kind, member, args=b"", count=0):
    client.sock.sendall(call(call_id, object_id_, kind, member, args, count))
    return struct.unpack("<I", client.reply()[2][1:5])[0]


def program(host):
    """A client served, with the ids of the drawing and of its first entity."""
    client = Client(host.socket)
    client.sock.settimeout(60)
    client.served()
    document = object_id(client, 1, 0, KIND_GET, "ActiveDocument")
    space = object_id(client, 2, document, KIND_GET, "ModelSpace")
    entity = object_id(client, 3, space, KIND_CALL, "Item", struct.pack("<Bi", TAG_INT32, 0), 1)
    return client, document, entity


def set_variable(text):
    return "SetVariable", bytes([TAG_STRING]) + qstring("TRUSTEDPATHS") + bytes([TAG_STRING]) + qstring(text), 2


def set_xdata(text):
    types = bytes([TAG_INT16_ARRAY]) + struct.pack("<Ihh", 2, 1001, 1000)
    values = bytes([TAG_VARIANT_LIST]) + struct.pack("<I", 2) + bytes([TAG_STRING]) + qstring("BIG") \
        + bytes([TAG_STRING]) + qstring(text)
    return "SetXData", types + values, 2


def attack_unread(exe):
    for what, make in (("a system variable's text", set_variable), ("extended data", set_xdata)):
        host = Host(exe)
        try:
            before = host.figures()
            clients = []
            for i in range(24):
                client, document, entity = program(host)
                member, args, count = make(chr(ord("a") + i) * (16 * 1024 * 1024))
                target = document if member == "SetVariable" else entity
                client.sock.settimeout(None)
                try:
                    client.sock.sendall(call(10, target, KIND_CALL, member, args, count))
                except OSError:
                    pass  # dropped on the way
                clients.append(client)
            time.sleep(2)
            under = host.figures()
            reader, _, _ = program(host)
            reader.sock.sendall(call(20, 0, KIND_GET, "Caption"))
            served = "served" if reader.reply()[1] else "refused"
            kept = sum(client.connected() for client in clients)
            print(f"24 clients each sending one 32 MiB call ({what}) and reading nothing: {kept} still connected; "
                  f"before: {before}; under it: {under}; a reading client: {served}", flush=True)
            for client in clients + [reader]:
                client.close()
        finally:
            host.close()


def attack_undo(exe):
    for what, make in (("a system variable's text", set_variable), ("extended data", set_xdata)):
        host = Host(exe)
        try:
            before = host.figures()
            client, document, entity = program(host)
            refused = 0
            for i in range(24):
                member, args, count = make(chr(ord("a") + i) * (8 * 1024 * 1024))
                target = document if member == "SetVariable" else entity
                client.sock.sendall(call(30, document, KIND_CALL, "StartUndoMark"))
                client.reply()
                client.sock.sendall(call(31, target, KIND_CALL, member, args, count))
                refused += not client.reply()[1]
                client.sock.sendall(call(32, document, KIND_CALL, "EndUndoMark"))
                client.reply()
            client.close()
            time.sleep(3)
            print(f"24 undo groups each setting a new 16 MiB text ({what}, {refused} refused): before: {before}; "
                  f"once the client has gone: {host.figures()}", flush=True)
        finally:
            host.close()


def attach_time(host, seconds=20):
    """Seconds until a program that says hello at once is served, trying again as it is refused."""
    started = time.monotonic()
    while time.monotonic() - started < seconds:
        if attaches(host):
            return f"{time.monotonic() - started:.2f} s"
        time.sleep(0.2)
    return f"not within {seconds} s"


def attack_silent(exe):
    host = Host(exe, 256)
    try:
        silent = []
        for _ in range(300):
            try:
                silent.append(Client(host.socket, hello=False))
            except OSError:
                pass
        print(f"a program among 300 silent clients at a limit of 256 descriptors: attached in {attach_time(host)}; "
              f"{host.figures()}", flush=True)
        for client in silent:
            client.close()
    finally:
        host.close()
    host = Host(exe)
    try:
        stop = threading.Event()

        def renew():
            # Eight silent connections, each renewed after 8 s, one a second once all are there.
            held = []
            while not stop.is_set():
                if len(held) >= 8:
                    held.pop(0).close()
                try:
                    held.append(Client(host.socket, hello=False))
                except OSError:
                    pass
                stop.wait(1.0)
            for client in held:
                client.close()

        thread = threading.Thread(target=renew, daemon=True)
        thread.start()
        time.sleep(9)
        tries, times = 10, []
        for _ in range(tries):
            started = time.monotonic()
            if attaches(host):
                times.append(time.monotonic() - started)
            time.sleep(2)
        stop.set()
        thread.join()
        slowest = f", slowest {max(times):.2f} s" if times else ""
        print(f"a program among 8 silent clients renewed every 8 s: {len(times)} of {tries} attach tries "
              f"served over {2 * tries} s{slowest}", flush=True)
    finally:
        host.close()


ATTACKS = {"idle": attack_idle, "partial": attack_partial, "prompt": attack_prompt, "unread": attack_unread,
           "undo": attack_undo, "silent": attack_silent}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for name in sys.argv[2:] or list(ATTACKS):
        ATTACKS[name](os.path.abspath(sys.argv[1]))


if __name__ == "__main__":
    main()
