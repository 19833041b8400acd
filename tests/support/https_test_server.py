"""A loopback HTTPS server for the tests, answering from a routes file it rereads per request.

Usage: https_test_server.py CERT KEY ROUTES LOG

Binds 127.0.0.1 on a free port, prints the port on a line of its own and leaves the foreground:
the serving copy detaches, so the caller's run of this script ends at once. The server stops
when it is asked for /__quit or when the process that started it has ended.

ROUTES is a JSON object mapping a request path to its answer:
  {
  "status" : 200,
      "body" : "text",
               "body_file" : "/path",
                             "headers" : {"Name" : "value"},
                                         "mode" : "normal" | "stall" | "truncate" | "no_length"
}
"stall" never answers;
"truncate" announces the whole length and sends half of the body;
"no_length" sends the body without a length and ends it by closing the connection. A path
missing from ROUTES answers 404 with an empty body. Every request is appended to LOG as one
JSON line {"method", "path", "headers", "body"} before it is answered.
"""

import json
import os
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, handler, context, routes, log):
        super().__init__(address, handler)
        self.context = context
        self.routes = routes
        self.log = log
        self.log_lock = threading.Lock()

    def get_request(self):
        sock, address = self.socket.accept()
#The handshake runs on the request's own thread (finish_request), so a client that
#never completes it cannot hold up the others.
        wrapped = self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return wrapped, address

    def finish_request(self, request, client_address):
        try:
            request.do_handshake()
        except (ssl.SSLError, OSError):
            return
        super().finish_request(request, client_address)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.answer(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.answer(self.rfile.read(length))

    def answer(self, body):
        path = self.path
        record = {
            "method": self.command,
            "path": path,
            "headers": {name.lower(): value for name, value in self.headers.items()},
            "body": body.decode("utf-8", "replace"),
        }
        with self.server.log_lock:
            with open(self.server.log, "a", encoding="utf-8") as log:
                log.write(json.dumps(record) + "\n")
        if path == "/__quit":
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()
            self.wfile.flush()
            os._exit(0)
        try:
            with open(self.server.routes, encoding="utf-8") as routes_file:
                routes = json.load(routes_file)
        except (OSError, ValueError):
            routes = {}
        route = routes.get(path, {"status": 404, "body": ""})
        mode = route.get("mode", "normal")
        if mode == "stall":
            time.sleep(120)
            return
        if "body_file" in route:
            with open(route["body_file"], "rb") as body_file:
                payload = body_file.read()
        else:
            payload = route.get("body", "").encode("utf-8")
        self.send_response(route.get("status", 200))
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        if mode == "no_length":
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(payload[: len(payload) // 2])
            self.close_connection = True
            return
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        if mode == "truncate":
            self.wfile.write(payload[: len(payload) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        self.wfile.write(payload)


def watch_owner(owner):
    while True:
        time.sleep(0.5)
        try:
            os.kill(owner, 0)
        except ProcessLookupError:
            os._exit(0)


def main():
    cert, key, routes, log = sys.argv[1:5]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = Server(("127.0.0.1", 0), Handler, context, routes, log)
    owner = os.getppid()
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    if os.fork() != 0:
        os._exit(0)
    os.setsid()
    null = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(null, fd)
    threading.Thread(target=watch_owner, args=(owner,), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
