#!/usr/bin/env python3
"""The HTTPS server of the update tests, on loopback only.

Each --listen NAME CERT KEY opens a port with that certificate. With --certs
DIR it first makes, with the openssl program, a test CA (DIR/ca.pem, and
DIR/ca.der for Windows' store) and three listeners of its own: "good" (a
certificate for localhost from the test CA), "otherhost" (one for
other.example from the same CA) and "untrusted" (one for localhost from a CA
that nothing trusts). The ports are printed as "NAME PORT" lines, then
"ready". The server ends when its standard input closes, so it never outlives
the test that started it.

Paths:
  /files/NAME            the file NAME of the folder ROOT
  /status/CODE           an answer with that status
  /redirect/CODE?to=URL  an answer with that status and Location URL (may be relative)
  /stall/NAME            the first half of the file, then nothing until the client leaves
  /slow/NAME             the file in four parts, 0.3 s apart
  /trickle/NAME          the file one byte every 0.25 s, as long as the client stays
  /longredirect/N        a 302 to an address of N letters on a closed port
  /stream/N              N bytes without a declared length
  /declare/N             a declared length of N bytes, and only a few of them
Every request path is appended to ROOT/requests.log.
"""
import argparse
import http.server
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

LOG_LOCK = threading.Lock()


def make_handler(root):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def answer(self, code, body=b"", headers=()):
            self.send_response(code)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            with LOG_LOCK, open(os.path.join(root, "requests.log"), "a") as log:
                log.write(self.path + "\n")
            url = urllib.parse.urlsplit(self.path)
            parts = url.path.split("/")
            kind, arg = (parts[1], "/".join(parts[2:])) if len(parts) > 2 else ("", "")
            if kind in ("files", "stall", "slow", "trickle"):
                path = os.path.join(root, os.path.basename(arg))
                if not os.path.isfile(path):
                    return self.answer(404, b"not found")
                data = open(path, "rb").read()
                if kind == "files":
                    return self.answer(200, data, [("Content-Type", "application/octet-stream")])
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                if kind == "trickle":
                    try:
                        for i in range(len(data)):
                            self.wfile.write(data[i : i + 1])
                            self.wfile.flush()
                            time.sleep(0.25)
                    except OSError:
                        pass
                    self.close_connection = True
                    return
                if kind == "slow":
                    quarter = (len(data) + 3) // 4
                    for start in range(0, len(data), quarter):
                        self.wfile.write(data[start : start + quarter])
                        self.wfile.flush()
                        time.sleep(0.3)
                    return
                self.wfile.write(data[: len(data) // 2])
                self.wfile.flush()
                self.connection.settimeout(60)
                try:
                    self.connection.recv(1)
                except OSError:
                    pass
                self.close_connection = True
            elif kind == "status":
                self.answer(int(arg), b"status body")
            elif kind == "redirect":
                target = urllib.parse.parse_qs(url.query).get("to", [""])[0]
                self.answer(int(arg), b"moved", [("Location", target)])
            elif kind == "longredirect":
                self.answer(302, b"moved", [("Location", "https://localhost:1/" + "a" * int(arg))])
            elif kind == "stream":
                self.send_response(200)
                self.send_header("Connection", "close")
                self.end_headers()
                left = int(arg)
                while left > 0:
                    n = min(left, 65536)
                    self.wfile.write(b"x" * n)
                    left -= n
                self.close_connection = True
            elif kind == "declare":
                self.send_response(200)
                self.send_header("Content-Length", arg)
                self.end_headers()
                self.wfile.write(b"PK")
                self.close_connection = True
            else:
                self.answer(404, b"unknown path")

    return Handler


OPENSSL_CONFIG = """[req]
distinguished_name = dn
[dn]
[ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[localhost]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost,IP:127.0.0.1
[other]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:other.example
"""


def make_certs(folder):
    """The test CAs and the listeners' certificates; the listeners."""
    config = os.path.join(folder, "openssl.cnf")
    with open(config, "w") as f:
        f.write(OPENSSL_CONFIG)

    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def new_key(base):
        return ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", base + ".key"]

    for ca in ("ca", "stranger"):
        base = os.path.join(folder, ca)
        openssl("req", "-x509", "-config", config, "-extensions", "ca", "-days", "2", "-subj",
                "/CN=Pellox test " + ca, "-out", base + ".pem", *new_key(base))
    openssl("x509", "-in", os.path.join(folder, "ca.pem"), "-outform", "DER", "-out", os.path.join(folder, "ca.der"))
    listeners = []
    for serial, (name, ca, host, section) in enumerate(
        [("good", "ca", "localhost", "localhost"), ("otherhost", "ca", "other.example", "other"),
         ("untrusted", "stranger", "localhost", "localhost")], start=1):
        base, ca_base = os.path.join(folder, name), os.path.join(folder, ca)
        openssl("req", "-new", "-config", config, "-subj", "/CN=" + host, "-out", base + ".csr", *new_key(base))
        openssl("x509", "-req", "-in", base + ".csr", "-CA", ca_base + ".pem", "-CAkey", ca_base + ".key",
                "-set_serial", str(serial), "-days", "2", "-extfile", config, "-extensions", section,
                "-out", base + ".pem")
        listeners.append([name, base + ".pem", base + ".key"])
    return listeners


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that refused the certificate, or went away


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--listen", nargs=3, action="append", metavar=("NAME", "CERT", "KEY"), default=[])
    parser.add_argument("--certs", metavar="DIR")
    args = parser.parse_args()
    listeners = args.listen + (make_certs(args.certs) if args.certs else [])
    if not listeners:
        parser.error("nothing to listen on: --listen or --certs")
    for name, cert, key in listeners:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server = Server(("127.0.0.1", 0), make_handler(args.root))
        server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        print(name, server.server_address[1], flush=True)
    print("ready", flush=True)
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
