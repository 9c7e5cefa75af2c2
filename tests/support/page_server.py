#!/usr/bin/python3
"""Serves one directory's files over HTTP on loopback, so test pages load from a web origin of
this computer (a file:// page has the origin "null", which the receiver refuses).

As a module: PageServer(directory).url("phone.html") while the server runs in a thread.
As a program: page_server.py DIRECTORY prints its port on the first line and serves until killed.
"""
import functools
import http.server
import sys
import threading


class _Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class PageServer:
    def __init__(self, directory):
        handler = functools.partial(_Quiet, directory=str(directory))
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, name, host="127.0.0.1"):
        return f"http://{host}:{self.port}/{name}"

    def stop(self):
        self.server.shutdown()


if __name__ == "__main__":
    pages = PageServer(sys.argv[1])
    print(pages.port, flush=True)
    threading.Event().wait()
