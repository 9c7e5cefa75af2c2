#!/usr/bin/python3
"""Hostile WebSocket and TLS clients against a running signalling server.

Usage: hostile_clients.py PORT PIN CERTIFICATE_PEM

Every client runs at once (one thread each), so the server sees them interleaved. Each checks
what the server must do with it and the script exits non-zero, naming the client, when a
reaction is wrong. The server must survive all of it; the calling test checks that afterwards.
"""
import json
import os
import socket
import ssl
import struct
import sys
import threading
import time

HOST = "127.0.0.1"
PORT = int(sys.argv[1])
PIN = sys.argv[2]
CERTIFICATE = sys.argv[3]
HEAD = (
    "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"
).encode()

failures = []
lock = threading.Lock()


def fail(name, what):
    with lock:
        failures.append(f"{name}: {what}")


def connect(timeout=20.0):
    s = socket.create_connection((HOST, PORT), timeout=timeout)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def upgrade(s):
    s.sendall(HEAD)
    reply = b""
    while b"\r\n\r\n" not in reply:
        chunk = s.recv(4096)
        if not chunk:
            raise ConnectionError("closed during the handshake")
        reply += chunk
    head, rest = reply.split(b"\r\n\r\n", 1)
    if not head.startswith(b"HTTP/1.1 101"):
        raise ConnectionError("no upgrade: " + head.decode(errors="replace"))
    return rest


def frame(opcode, payload=b"", fin=True, masked=True, rsv=0, length=None):
    first = (0x80 if fin else 0) | (rsv << 4) | opcode
    n = len(payload) if length is None else length
    mask_bit = 0x80 if masked else 0
    if n < 126:
        out = bytes([first, mask_bit | n])
    elif n < 65536:
        out = bytes([first, mask_bit | 126]) + struct.pack(">H", n)
    else:
        out = bytes([first, mask_bit | 127]) + struct.pack(">Q", n)
    if not masked:
        return out + payload
    key = os.urandom(4)
    return out + key + bytes(b ^ key[i % 4] for i, b in enumerate(payload))


def read_frames(s, pending=b"", limit=15.0):
    """Yields (opcode, payload) until the server closes the TCP connection or the limit passes."""
    s.settimeout(limit)
    data = pending
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        while len(data) >= 2:
            n = data[1] & 0x7F
            offset = 2
            if n == 126:
                if len(data) < 4:
                    break
                n = struct.unpack(">H", data[2:4])[0]
                offset = 4
            elif n == 127:
                if len(data) < 10:
                    break
                n = struct.unpack(">Q", data[2:10])[0]
                offset = 10
            if len(data) < offset + n:
                break
            yield data[0] & 0x0F, data[offset : offset + n]
            data = data[offset + n :]
        try:
            chunk = s.recv(65536)
        except (socket.timeout, ConnectionResetError):
            return
        if not chunk:
            return
        data += chunk


def close_code(payload):
    return struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else None


def expect_close(name, s, rest, codes):
    """The server must end the connection, with one of these close codes when it sends one."""
    for opcode, payload in read_frames(s, rest):
        if opcode == 8:
            code = close_code(payload)
            if codes and code not in codes:
                fail(name, f"close code {code}, expected one of {codes}")
            return
    # The connection ended (or timed out) without a close frame: only an abort is acceptable.
    try:
        s.settimeout(0.5)
        if s.recv(1) == b"":
            return
    except (socket.timeout, ConnectionResetError, OSError):
        return
    fail(name, "still open")


def reset(s):
    """Ends the connection with a TCP reset instead of an orderly close."""
    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    s.close()


def hello(device):
    return json.dumps({"t": "hello", "v": 1, "pin": PIN, "deviceId": device, "name": device}).encode()


# ---- the clients ---------------------------------------------------------------------------

PROTOCOL_ERROR = [1002, 1007, 1008, 1009]
MALFORMED = {
    "reserved bits": frame(1, b"{}", rsv=0b111),
    "unknown opcode": frame(3, b"x"),
    "unmasked frame": frame(1, b'{"t":"hello"}', masked=False),
    "long control frame": frame(9, b"p" * 126),
    "fragmented control frame": frame(9, b"p", fin=False),
    "continuation first": frame(0, b"x"),
    "invalid utf-8": frame(1, b"\xff\xfe\xfd"),
    "huge length": frame(1, b"", length=1 << 62) + b"abcd",
    "short close": frame(8, b"\x03"),
}


def malformed(name, data):
    try:
        s = connect()
        rest = upgrade(s)
        s.sendall(data)
        expect_close(name, s, rest, PROTOCOL_ERROR + [1000])
        s.close()
    except OSError as e:
        # A reset from the server is an answer too.
        if not isinstance(e, ConnectionResetError):
            fail(name, repr(e))


def fragmented_hello():
    name = "fragmented hello"
    s = connect()
    rest = upgrade(s)
    text = hello("fragments")
    third = len(text) // 3
    s.sendall(frame(1, text[:third], fin=False))
    s.sendall(frame(9, b"in between"))  # a control frame may come between fragments
    s.sendall(frame(0, text[third : 2 * third], fin=False))
    time.sleep(0.2)
    s.sendall(frame(0, text[2 * third :], fin=True))
    for opcode, payload in read_frames(s, rest):
        if opcode == 1:
            if json.loads(payload).get("t") != "welcome":
                fail(name, payload.decode(errors="replace"))
            break
        if opcode == 8:
            fail(name, f"closed with {close_code(payload)}")
            break
    else:
        fail(name, "no welcome")
    reset(s)


def oversized_fragments():
    name = "oversized fragmented message"
    s = connect()
    rest = upgrade(s)
    piece = b"x" * 65536
    try:
        s.sendall(frame(1, piece, fin=False))
        for _ in range(40):  # 2.6 MB in all, over the limit
            s.sendall(frame(0, piece, fin=False))
    except (BrokenPipeError, ConnectionResetError):
        return  # dropped while still sending
    expect_close(name, s, rest, [1009])
    s.close()


def silent(count, results):
    """Upgrades and never says hello: the server must close each one after its hello wait."""
    sockets = []
    for _ in range(count):
        s = connect(timeout=30.0)
        rest = upgrade(s)
        sockets.append((s, rest))
    for s, rest in sockets:
        closed = False
        for opcode, payload in read_frames(s, rest, limit=30.0):
            if opcode == 8:
                closed = True
                break
        if not closed:
            try:
                s.settimeout(0.1)
                closed = s.recv(1) == b""
            except OSError:
                closed = True
        results.append(closed)
        s.close()


def slow_handshake(name, delay):
    """Sends its request head a few bytes at a time; the server drops it once the head wait is over,
    or answers if the head arrives in time."""
    s = connect(timeout=30.0)
    try:
        for i in range(0, len(HEAD), 4):
            s.sendall(HEAD[i : i + 4])
            time.sleep(delay)
        s.settimeout(30.0)
        s.recv(4096)
    except OSError:
        pass
    s.close()


def resets():
    # Reset before, in the middle of, and just after the handshake, in the middle of a frame, and
    # right after a hello.
    for stage in range(5):
        try:
            s = connect()
            if stage == 0:
                s.sendall(HEAD[:20])
            elif stage == 1:
                s.sendall(HEAD)
            elif stage == 2:
                upgrade(s)
                s.sendall(frame(1, hello("reset-2"))[:9])
            elif stage == 3:
                upgrade(s)
                s.sendall(frame(1, hello("reset-3")))
                time.sleep(0.05)
            reset(s)
        except OSError as e:
            fail(f"reset {stage}", repr(e))


# ---- TLS clients: the head wait covers the handshake ----------------------------------------


def client_hello():
    """The bytes of a real ClientHello, as Python's TLS stack sends it."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = context.wrap_bio(incoming, outgoing, server_hostname="127.0.0.1")
    try:
        tls.do_handshake()
    except ssl.SSLWantReadError:
        pass
    return outgoing.read()


def expect_end(name, s, limit=15.0):
    """The server must end the connection (orderly or by reset) before the limit."""
    deadline = time.monotonic() + limit
    try:
        while time.monotonic() < deadline:
            s.settimeout(max(0.1, deadline - time.monotonic()))
            if not s.recv(65536):
                return
    except socket.timeout:
        pass
    except OSError:
        return
    fail(name, "still open")


def tls_stalled():
    name = "stalled TLS handshake"
    s = connect()
    hello_bytes = client_hello()
    s.sendall(hello_bytes[: len(hello_bytes) // 2])
    expect_end(name, s)
    s.close()


def tls_garbage():
    name = "ClientHello then random bytes"
    s = connect()
    try:
        s.sendall(client_hello() + os.urandom(8192))
    except (BrokenPipeError, ConnectionResetError):
        return
    expect_end(name, s)
    s.close()


def tls_huge_hello():
    name = "2 MB ClientHello"
    size = 2 * 1024 * 1024
    s = connect()
    try:
        # A handshake record announcing a ClientHello of 2 MB, then the 2 MB.
        s.sendall(bytes([0x16, 0x03, 0x01, 0x40, 0x00, 0x01]) + size.to_bytes(3, "big"))
        for _ in range(size // 65536):
            s.sendall(os.urandom(65536))
    except (BrokenPipeError, ConnectionResetError):
        return  # dropped while still sending
    expect_end(name, s)
    s.close()


def tls_reset():
    name = "reset mid-handshake"
    try:
        s = connect()
        s.sendall(client_hello())
        s.recv(100)  # the start of the server's answer
        reset(s)
    except OSError as e:
        fail(name, repr(e))


def tls_context():
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.load_verify_locations(CERTIFICATE)
    return context


def tls_silent():
    name = "TLS without a request"
    s = tls_context().wrap_socket(connect(), server_hostname=HOST)
    expect_end(name, s)
    s.close()


def tls_phone():
    """A phone over wss:// in the middle of it all is welcomed."""
    name = "wss phone"
    s = tls_context().wrap_socket(connect(), server_hostname=HOST)
    rest = upgrade(s)
    s.sendall(frame(1, hello("wss-phone")))
    for opcode, payload in read_frames(s, rest):
        if opcode == 1:
            if json.loads(payload).get("t") != "welcome":
                fail(name, payload.decode(errors="replace"))
            break
    else:
        fail(name, "no welcome")
    s.close()


def main():
    threads = []
    silent_results = []

    def spawn(target, *args):
        t = threading.Thread(target=target, args=args, daemon=True)
        t.start()
        threads.append(t)

    for name, data in MALFORMED.items():
        spawn(malformed, name, data)
    spawn(fragmented_hello)
    spawn(oversized_fragments)
    for _ in range(4):
        spawn(silent, 50, silent_results)
    spawn(slow_handshake, "slow head", 0.3)
    spawn(slow_handshake, "slowloris", 2.0)
    spawn(resets)
    for client in (tls_stalled, tls_garbage, tls_huge_hello, tls_reset, tls_silent, tls_phone):
        spawn(client)
    for t in threads:
        t.join(timeout=120)
        if t.is_alive():
            fail("script", "a client never finished")
    if len(silent_results) != 200 or not all(silent_results):
        fail("silent clients", f"{sum(silent_results)} of 200 closed by the server")
    for line in failures:
        print("FAIL", line)
    print(f"{len(threads)} client groups done, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
