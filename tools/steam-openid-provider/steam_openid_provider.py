#!/usr/bin/python3
"""A loopback Steam OpenID 2.0 provider for tests.

The OpenID work is python3-openid's own server (openid.server): it answers checkid_setup with a
signed positive assertion for a claimed identifier of the form ORIGIN/openid/id/<SteamID64> and
answers check_authentication by checking that signature itself; an assertion is confirmed once
(its private association is dropped after the check, and its response nonce is remembered).
This wrapper only serves it over HTTPS on 127.0.0.1 with a certificate authority made at start,
and adds faults that a test scripts through a JSON file (--script, read on every request):

  {"steam_id": "7656...",           # the account to sign in (default 76561197960287930)
   "login": "cancel",               # answer the sign-in with openid.mode=cancel
   "claimed_id": "...",             # sign this claimed id (and identity) instead
   "confirm": "invalid" | "status_500" | "oversized" | "over_declared" | "stall",
   "stall_seconds": 60,             # how long "stall" holds the confirmation before answering
   "stall_mark": "/path"}           # a file "stall" creates once it holds the request

Usage: steam_openid_provider.py --port-file FILE --ca-out FILE [--script FILE] [--spki-out FILE]
It writes the CA certificate (PEM) to --ca-out (and the hash of its server key to --spki-out),
then its port to --port-file, and serves until
it is ended (SIGTERM) or its standard input closes.
"""

import argparse
import base64
import hashlib
import http.server
import logging
import json
import os
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

from openid.server import server as openid_server
from openid.store.memstore import MemoryStore

DEFAULT_STEAM_ID = "76561197960287930"


def make_certificates(folder):
    """A throw-away CA and a certificate for 127.0.0.1 signed by it, with the openssl tool."""
    ca_key = os.path.join(folder, "ca.key")
    ca_cert = os.path.join(folder, "ca.pem")
    key = os.path.join(folder, "server.key")
    request = os.path.join(folder, "server.csr")
    cert = os.path.join(folder, "server.pem")
    extensions = os.path.join(folder, "server.ext")
    with open(extensions, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                "basicConstraints=critical,CA:FALSE\n"
                "keyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\n")

    def run(*args):
        subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    run("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
        "-keyout", ca_key, "-out", ca_cert, "-days", "7", "-subj",
        "/CN=Rovendal Test Steam CA", "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", key,
        "-out", request, "-subj", "/CN=127.0.0.1")
    run("x509", "-req", "-in", request, "-CA", ca_cert, "-CAkey", ca_key, "-CAcreateserial",
        "-out", cert, "-days", "7", "-extfile", extensions)
    return ca_cert, cert, key


class Provider:
    def __init__(self, script_path):
        self.script_path = script_path
        self.origin = None
        self.server = None
        self.used_nonces = set()
        self.lock = threading.Lock()

    def start(self, origin):
        self.origin = origin
        self.server = openid_server.Server(MemoryStore(), op_endpoint=origin + "/openid/login")

    def script(self):
        if not self.script_path or not os.path.exists(self.script_path):
            return {}
        with open(self.script_path) as f:
            text = f.read()
        return json.loads(text) if text.strip() else {}

    def nonce_is_new(self, nonce):
        with self.lock:
            if nonce in self.used_nonces:
                return False
            self.used_nonces.add(nonce)
            return True


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    provider = None  # set by main

    def log_message(self, format, *args):
        pass  # the sign-in's query is a secret: nothing is logged

    def send_text(self, status, body, content_type="text/plain; charset=utf-8", declared=None):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(declared if declared is not None else len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True

    def openid_path(self):
        return urllib.parse.urlsplit(self.path).path

    def do_GET(self):
        if self.openid_path() != "/openid/login":
            self.send_text(404, "not found")
            return
        query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query,
                                            keep_blank_values=True))
        self.handle_openid(query)

    def do_POST(self):
        if self.openid_path() != "/openid/login":
            self.send_text(404, "not found")
            return
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        query = dict(urllib.parse.parse_qsl(body, keep_blank_values=True))
        self.handle_openid(query)

    def handle_openid(self, query):
        provider = self.provider
        script = provider.script()
        try:
            request = provider.server.decodeRequest(query)
        except openid_server.ProtocolError as error:
            self.send_text(400, str(error))
            return
        if request is None:
            self.send_text(400, "not an OpenID request")
            return
        if request.mode == "checkid_setup":
            self.answer_sign_in(request, script)
        elif request.mode == "check_authentication":
            self.answer_confirmation(request, query, script)
        else:
            self.send_web_response(provider.server.handleRequest(request))

    def answer_sign_in(self, request, script):
        provider = self.provider
        if script.get("login") == "cancel":
            response = request.answer(False)
        else:
            claimed = script.get("claimed_id") or (
                provider.origin + "/openid/id/" + script.get("steam_id", DEFAULT_STEAM_ID))
            response = request.answer(True, identity=claimed, claimed_id=claimed)
        self.send_web_response(response)

    def answer_confirmation(self, request, query, script):
        fault = script.get("confirm")
        if fault == "status_500":
            self.send_text(500, "internal error")
            return
        if fault == "stall":
            if script.get("stall_mark"):
                open(script["stall_mark"], "w").close()
            time.sleep(float(script.get("stall_seconds", 60)))
            self.send_text(200, "ns:http://specs.openid.net/auth/2.0\nis_valid:true\n")
            return
        if fault == "oversized":
            body = "ns:http://specs.openid.net/auth/2.0\nis_valid:true\n"
            self.send_text(200, body + "x" * (8193 - len(body)))
            return
        if fault == "over_declared":
            self.send_text(200, "ns:http://specs.openid.net/auth/2.0\nis_valid:true\n",
                           declared=8193)
            return
        if fault == "invalid":
            self.send_text(200, "ns:http://specs.openid.net/auth/2.0\nis_valid:false\n")
            return
        nonce = query.get("openid.response_nonce", "")
        response = self.provider.server.handleRequest(request)
        if not self.provider.nonce_is_new(nonce):
            response.fields.setArg(openid_server.OPENID_NS, "is_valid", "false")
        self.send_web_response(response)

    def send_web_response(self, response):
        try:
            web = self.provider.server.encodeResponse(response)
        except openid_server.EncodingError as error:
            self.send_text(400, str(error))
            return
        self.send_response(web.code)
        for name, value in web.headers.items():
            self.send_header(name, value)
        body = web.body.encode("utf-8") if isinstance(web.body, str) else (web.body or b"")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--ca-out", required=True)
    parser.add_argument("--script")
    parser.add_argument("--spki-out", help="where to write the base64 SHA-256 of the server key "
                        "(for Chromium's --ignore-certificate-errors-spki-list)")
    options = parser.parse_args()
    # The library logs refused messages whole, the sign-in's secrets with them.
    logging.disable(logging.CRITICAL)

    folder = tempfile.mkdtemp(prefix="rovendal-steam-openid-")
    ca_cert, cert, key = make_certificates(folder)

    provider = Provider(options.script)
    Handler.provider = provider
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    httpd.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    httpd.socket = context.wrap_socket(httpd.socket, server_side=True)
    port = httpd.server_address[1]
    provider.start("https://127.0.0.1:%d" % port)

    with open(ca_cert) as source, open(options.ca_out + ".tmp", "w") as target:
        target.write(source.read())
    os.replace(options.ca_out + ".tmp", options.ca_out)
    if options.spki_out:
        public_key = subprocess.run(["openssl", "x509", "-in", cert, "-pubkey", "-noout"],
                                    check=True, capture_output=True).stdout
        der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=public_key,
                             check=True, capture_output=True).stdout
        with open(options.spki_out, "w") as f:
            f.write(base64.b64encode(hashlib.sha256(der).digest()).decode())
    shutil.rmtree(folder, ignore_errors=True)  # the keys are loaded; nothing else needs them
    with open(options.port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.replace(options.port_file + ".tmp", options.port_file)

    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))

    def stop_when_stdin_closes():
        try:
            sys.stdin.buffer.read()
        finally:
            os._exit(0)

    if not sys.stdin.isatty():
        threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
    httpd.serve_forever()


if __name__ == "__main__":
    main()
