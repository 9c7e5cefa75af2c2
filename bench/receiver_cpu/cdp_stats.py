"""Reads the video statistics of the page's peer connection (its global `pc`, or for a page that
keeps its connection to itself, such as the receiver's own browser camera page, the newest open
RTCPeerConnection found on the page's heap) through Chromium's DevTools port and prints them as one
JSON line.

  cdp_stats.py PORT                       one reading
  cdp_stats.py PORT --wait in|out [...]   waits until that direction carries 1280 x 720, then
                                          settles and prints the last reading
"""
import argparse
import asyncio
import json
import sys
import time
import urllib.request

import websockets

SUMMARY = r"""(async () => {
  const reading = {at: Date.now()};
  if (typeof pc === 'undefined' || !pc) return reading;
  reading.connection = pc.connectionState;
  const stats = await pc.getStats();
  const codecs = {};
  stats.forEach((s) => { if (s.type === 'codec') codecs[s.id] = s.mimeType; });
  stats.forEach((s) => {
    if (s.kind !== 'video') return;
    if (s.type === 'outbound-rtp') {
      reading.out = {ts: s.timestamp, width: s.frameWidth, height: s.frameHeight, fps: s.framesPerSecond,
                     frames: s.framesSent, bytes: s.bytesSent, codec: codecs[s.codecId],
                     impl: s.encoderImplementation, limit: s.qualityLimitationReason,
                     keyRequests: (s.pliCount || 0) + (s.firCount || 0), nacks: s.nackCount};
    } else if (s.type === 'inbound-rtp') {
      reading.in = {ts: s.timestamp, width: s.frameWidth, height: s.frameHeight, fps: s.framesPerSecond,
                    frames: s.framesDecoded, dropped: s.framesDropped, bytes: s.bytesReceived,
                    codec: codecs[s.codecId], impl: s.decoderImplementation};
    }
  });
  if (typeof benchPresented !== 'undefined') reading.presented = benchPresented;
  return reading;
})()"""


def page_socket(port):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5) as answer:
        targets = json.load(answer)
    return next(t["webSocketDebuggerUrl"] for t in targets if t.get("type") == "page")


# Leaves the newest connection that is not closed in `pc`, for SUMMARY.
FIND_CONNECTION = "function() { globalThis.pc = this.filter((c) => c.connectionState !== 'closed').pop(); }"


async def call(devtools, ident, method, params):
    await devtools.send(json.dumps({"id": ident, "method": method, "params": params}))
    while True:
        message = json.loads(await asyncio.wait_for(devtools.recv(), 10))
        if message.get("id") == ident:
            return message.get("result", {})


async def read(port):
    async with websockets.connect(page_socket(port), max_size=None, open_timeout=5) as devtools:
        own = await call(devtools, 1, "Runtime.evaluate", {"expression": "typeof pc !== 'undefined' && !!pc",
                                                           "returnByValue": True})
        if not own["result"].get("value"):
            prototype = await call(devtools, 2, "Runtime.evaluate", {"expression": "RTCPeerConnection.prototype"})
            found = await call(devtools, 3, "Runtime.queryObjects",
                               {"prototypeObjectId": prototype["result"]["objectId"]})
            await call(devtools, 4, "Runtime.callFunctionOn", {"objectId": found["objects"]["objectId"],
                                                              "functionDeclaration": FIND_CONNECTION})
        reading = await call(devtools, 5, "Runtime.evaluate", {"expression": SUMMARY, "awaitPromise": True,
                                                               "returnByValue": True})
        return reading["result"].get("value", {})


def at_720p(reading, side):
    video = reading.get(side) or {}
    return video.get("width") == 1280 and video.get("height") == 720 and (video.get("fps") or 0) >= 25


def describe(reading, side):
    video = reading.get(side) or {}
    if not video.get("width"):
        return f"no video yet, connection {reading.get('connection')}"
    return f"{video['width']}x{video.get('height')} {video.get('fps')} fps, connection {reading.get('connection')}"


async def wait(port, side, least, most, settle, progress):
    start = time.monotonic()
    steady_since = None
    reading = {}
    shown = None
    while time.monotonic() - start < most:
        await asyncio.sleep(1)
        try:
            reading = await read(port)
        except (OSError, StopIteration, asyncio.TimeoutError, websockets.WebSocketException):
            continue
        if describe(reading, side) != shown:
            shown = describe(reading, side)
            print(f"  {time.monotonic() - start:5.1f} s: {shown}", file=progress, flush=True)
        # Three readings in a row, so a passing step of the encoder's ladder does not count.
        if at_720p(reading, side):
            steady_since = steady_since or time.monotonic() - 2
        else:
            steady_since = None
        if steady_since and time.monotonic() - steady_since >= settle and time.monotonic() - start >= least:
            break
    reading["warmup"] = round(time.monotonic() - start, 1)
    reading["ramped"] = at_720p(reading, side)
    return reading


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("--wait", choices=["in", "out"])
    parser.add_argument("--least", type=float, default=15, help="shortest warm-up, seconds")
    parser.add_argument("--most", type=float, default=60, help="longest warm-up, seconds")
    parser.add_argument("--settle", type=float, default=5, help="seconds at 720p before measuring")
    options = parser.parse_args()
    if options.wait:
        reading = asyncio.run(wait(options.port, options.wait, options.least, options.most, options.settle,
                                   sys.stderr))
    else:
        reading = asyncio.run(read(options.port))
    print(json.dumps(reading))


if __name__ == "__main__":
    main()
