#!/usr/bin/env python3
"""An HTTPS server of site-icon answers for the fetch tests.

Makes a certificate authority and a certificate for *.pavrelle-test.com in the folder
given as its argument (ca.pem there), then answers on a free port of 127.0.0.1, which it
prints as its first line. What it answers depends on the host's first label. Each request is noted, before it is
answered, as a line of requests.log in the folder, and printed as a line of its own.
"""
import http.server
import ssl
import subprocess
import sys
import threading
import time
import zlib
import struct

folder = sys.argv[1]


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


# Elliptic-curve keys: made in a fraction of the time of RSA keys, which slowed the start on a loaded machine.
KEY = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"]
openssl("req", "-x509", *KEY, "-nodes", "-days", "2", "-subj", "/CN=Pavrelle test authority",
        "-keyout", f"{folder}/ca.key", "-out", f"{folder}/ca.pem")
openssl("req", *KEY, "-nodes", "-subj", "/CN=pavrelle-test.com",
        "-keyout", f"{folder}/server.key", "-out", f"{folder}/server.csr")
with open(f"{folder}/san.cnf", "w") as extensions:
    extensions.write("subjectAltName=DNS:*.pavrelle-test.com,DNS:pavrelle-test.com\n")
openssl("x509", "-req", "-in", f"{folder}/server.csr", "-CA", f"{folder}/ca.pem", "-CAkey", f"{folder}/ca.key",
        "-CAcreateserial", "-days", "2", "-extfile", f"{folder}/san.cnf", "-out", f"{folder}/server.pem")


def png(width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
    row = b"\x00" + bytes(rgb) * width
    raw = zlib.compress(row * height, 9)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", raw) + chunk(b"IEND", b""))


BLUE = png(16, 16, (0, 0, 255))
GREEN = png(16, 16, (0, 255, 0))
LIMIT = 262144
log = open(f"{folder}/requests.log", "a", buffering=1)
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", kind="image/png", headers=(), length=True):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        if not length:
            self.close_connection = True

    def do_GET(self):
        site = self.headers.get("Host", "").split(".")[0]
        path = self.path
        with log_lock:
            line = f"{site} {path} cookie={self.headers.get('Cookie', '')}"
            log.write(line + "\n")
            print(line, flush=True)
        page = b""
        if site == "found" and path == "/favicon.ico":
            return self.answer(200, BLUE, "image/x-icon")
        if site == "declared":
            if path == "/":
                page = (b"<html><head><!-- <link rel=icon href=/commented.png> -->"
                        b"<link rel='icon' href='https://other.pavrelle-test.com/x.png'>"
                        b"<link rel='shortcut icon' href='/missing.png'>"
                        b"<link rel='apple-touch-icon' href='/touch.png'>"
                        b"<link rel='icon' href='/third.png'></head></html>")
                return self.answer(200, page, "text/html; charset=utf-8",
                                   headers=[("Set-Cookie", "session=secret; Path=/")])
            if path == "/touch.png":
                return self.answer(200, GREEN)
            if path == "/third.png":
                return self.answer(200, BLUE)
        if site == "redirect":
            if path == "/favicon.ico":
                return self.answer(302, b"", headers=[("Location", "http://redirect.pavrelle-test.com/icon.png")])
            if path == "/":
                return self.answer(301, b"", headers=[("Location", "https://found.pavrelle-test.com/")])
        if site == "plaintype" and path == "/":
            return self.answer(200, b"<link rel=icon href=/icon.png>", "text/plain")
        if site == "plaintype" and path == "/icon.png":
            return self.answer(200, BLUE)
        if site in ("exact", "oversize", "unannounced"):
            size = LIMIT if site == "exact" else LIMIT + 1
            return self.answer(200, BLUE + b"\0" * (size - len(BLUE)), length=site != "unannounced")
        if site == "bomb" and path == "/favicon.ico":
            return self.answer(200, png(3000, 3000, (0, 0, 0)))
        if site == "longpage" and path == "/":
            body = b"<link rel=icon href=/early.png>" + b" " * 200000 + b"<link rel=icon href=/late.png>"
            return self.answer(200, body, "text/html")
        if site == "slow":
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", str(len(BLUE)))
            self.end_headers()
            self.wfile.write(BLUE[:8])
            self.wfile.flush()
            time.sleep(20)
            return
        if site == "trickle":
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", str(len(BLUE) + 100))
            self.end_headers()
            for byte in BLUE + b"\0" * 100:
                self.wfile.write(bytes([byte]))
                self.wfile.flush()
                time.sleep(0.1)
            return
        return self.answer(404, b"not here", "text/plain")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(f"{folder}/server.pem", f"{folder}/server.key")
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)


def stop_at_end_of_input():
    sys.stdin.read()
    server.shutdown()


threading.Thread(target=stop_at_end_of_input, daemon=True).start()
server.serve_forever()
