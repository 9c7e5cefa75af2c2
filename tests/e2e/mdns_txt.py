#!/usr/bin/python3
"""Asks the mDNS responder on this host for one service's TXT record (a one-shot legacy unicast
query, answered straight to our port) and prints its strings in the order they are on the wire."""
import socket
import struct
import sys


def encode_name(labels):
    out = b""
    for label in labels:
        raw = label.encode()
        out += bytes([len(raw)]) + raw
    return out + b"\0"


def skip_name(data, at):
    while True:
        length = data[at]
        if length == 0:
            return at + 1
        if length & 0xC0 == 0xC0:
            return at + 2
        at += 1 + length


def txt_strings(instance, service):
    labels = [instance] + service.split(".") + ["local"]
    query = struct.pack("!HHHHHH", 0x7A11, 0, 1, 0, 0, 0) + encode_name(labels) + struct.pack("!HH", 16, 1)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.settimeout(3)
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton("127.0.0.1"))
    sock.sendto(query, ("224.0.0.251", 5353))
    data, _ = sock.recvfrom(9000)
    _, _, qd, an, _, _ = struct.unpack("!HHHHHH", data[:12])
    at = 12
    for _ in range(qd):
        at = skip_name(data, at) + 4
    for _ in range(an):
        at = skip_name(data, at)
        rtype, _, _, rdlength = struct.unpack("!HHIH", data[at:at + 10])
        at += 10
        if rtype == 16:
            rdata, strings, i = data[at:at + rdlength], [], 0
            while i < len(rdata):
                strings.append(rdata[i + 1:i + 1 + rdata[i]].decode())
                i += 1 + rdata[i]
            return strings
        at += rdlength
    return []


if __name__ == "__main__":
    for s in txt_strings(sys.argv[1], sys.argv[2]):
        print(s)
