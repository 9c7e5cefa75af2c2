"""Signalling relay for the reference pair: the page at /sender and the page at /receiver get each
other's messages verbatim. Messages for a page that is not connected yet wait in order."""
import asyncio
import sys

import websockets

PEER = {"/sender": "/receiver", "/receiver": "/sender"}
pages = {}
waiting = {"/sender": [], "/receiver": []}


async def serve(socket, path=None):
    path = path or socket.path
    if path not in PEER:
        await socket.close(1008, "unknown page")
        return
    pages[path] = socket
    for message in waiting[path]:
        await socket.send(message)
    waiting[path].clear()
    try:
        async for message in socket:
            peer = pages.get(PEER[path])
            if peer is None:
                waiting[PEER[path]].append(message)
            else:
                await peer.send(message)
    finally:
        if pages.get(path) is socket:
            del pages[path]


async def main(port):
    async with websockets.serve(serve, "127.0.0.1", port):
        print(f"relay listening on {port}", flush=True)
        await asyncio.Future()


if __name__ == "__main__":
    asyncio.run(main(int(sys.argv[1])))
