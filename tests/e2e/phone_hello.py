#!/usr/bin/python3
"""A phone's first steps: hello with a PIN, expect the welcome, then wait for the receiver's bye.

Usage: phone_hello.py PORT PIN READY_FILE
Prints the welcome and, once the receiver goes away, the bye it sent. READY_FILE is created
once the welcome has arrived, so the caller knows when to stop the receiver.
"""
import asyncio
import json
import pathlib
import sys

import websockets


async def main(port: int, pin: str, ready: pathlib.Path) -> int:
    async with websockets.connect(f"ws://127.0.0.1:{port}/ws") as ws:
        await ws.send(json.dumps({"t": "hello", "v": 1, "pin": pin, "deviceId": "e2e-phone", "name": "E2E"}))
        welcome = json.loads(await asyncio.wait_for(ws.recv(), 10))
        print("welcome", json.dumps(welcome), flush=True)
        if welcome.get("t") != "welcome":
            return 1
        ready.touch()
        while True:
            message = json.loads(await asyncio.wait_for(ws.recv(), 30))
            if message.get("t") == "ping":
                await ws.send(json.dumps({"t": "pong", "ts": message["ts"]}))
            elif message.get("t") == "bye":
                print("bye", json.dumps(message), flush=True)
                return 0


if __name__ == "__main__":
    sys.exit(asyncio.run(main(int(sys.argv[1]), sys.argv[2], pathlib.Path(sys.argv[3]))))
