#!/usr/bin/env python3
"""Loopback SMTP server for the mail tests.

Prints "READY <port>" once it listens, then stores every message it receives
as <out>/<n>.eml with its envelope in <out>/<n>.env ("from", then one line per
recipient). Modes: plain, starttls, tls (implicit), drop (closes after the
greeting and the first command), silent (accepts, never answers). With
--hold the server takes the message data, then never answers it. Once it
holds (silent: a connection accepted; --hold: the data taken) it writes
<out>/held.
Recipients starting with "refuse" are refused; a sender starting with "big"
has every message refused as too large.
"""
import argparse
import asyncio
import logging
import os
import socket
import ssl
import sys
import threading
import time


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Store:
    def __init__(self, out, discard=False, hold=False):
        self.out = out
        self.discard = discard
        self.hold = hold
        self.n = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("refuse"):
            return "550 no such mailbox"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if envelope.mail_from.startswith("big"):
            return "552 5.3.4 Message size exceeds fixed limit"
        if self.hold:
            mark_held(self.out)
            await asyncio.sleep(3600)
        if self.discard:
            return "250 OK"
        with self.lock:
            self.n += 1
            n = self.n
        with open(os.path.join(self.out, f"{n}.eml"), "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(os.path.join(self.out, f"{n}.env"), "w") as f:
            f.write(envelope.mail_from + "\n")
            for r in envelope.rcpt_tos:
                f.write(r + "\n")
        return "250 OK"


def mark_held(out):
    with open(os.path.join(out, "held"), "w"):
        pass


def raw_server(mode, port, out):
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", port))
    srv.listen(8)
    print(f"READY {port}", flush=True)
    held = []
    while True:
        c, _ = srv.accept()
        if mode == "silent":
            held.append(c)
            mark_held(out)
            continue
        c.sendall(b"220 localhost ESMTP\r\n")
        c.recv(1024)
        c.close()


def exit_with_parent():
    # The test holds our stdin: when it ends, however it ends, so do we.
    def watch():
        while sys.stdin.buffer.read(4096):
            pass
        os._exit(0)
    threading.Thread(target=watch, daemon=True).start()


def main():
    exit_with_parent()
    p = argparse.ArgumentParser()
    p.add_argument("--mode", default="plain")
    p.add_argument("--out", default=".")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--discard", action="store_true")
    p.add_argument("--hold", action="store_true")
    a = p.parse_args()
    logging.disable(logging.CRITICAL)
    port = free_port()
    if a.mode in ("drop", "silent"):
        raw_server(a.mode, port, a.out)
        return

    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult, LoginPassword

    kwargs = {}
    context = None
    if a.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)
    if a.mode == "starttls":
        kwargs.update(tls_context=context, require_starttls=True)
    elif a.mode == "tls":
        kwargs.update(ssl_context=context)
    if a.user:
        def check(server, session, envelope, mechanism, data):
            ok = isinstance(data, LoginPassword) and data.login == a.user.encode() and \
                data.password == a.password.encode()
            return AuthResult(success=ok)
        kwargs.update(authenticator=check, auth_required=True, auth_require_tls=a.mode == "starttls")
    controller = Controller(Store(a.out, a.discard, a.hold), hostname="127.0.0.1", port=port,
                            data_size_limit=200 * 1024 * 1024, decode_data=False, **kwargs)
    controller.start()
    print(f"READY {port}", flush=True)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
