#!/usr/bin/python3
"""SMTP server on loopback for the mail tests and benchmarks.

Listens on 127.0.0.1 at a port the system picks and prints that port as the first line
on stdout. Every message it accepts is written to the folder given with --dir:
  <n>.eml   the message exactly as received
  <n>.json  what a mail reader sees in it (envelope, login, decoded headers, body text,
            attachments saved as <n>.<k>.part)
Every connection adds a line to connections.log, every login attempt one to auth.log.
With --tls-cert and --tls-key it offers STARTTLS with that certificate; both files say
whether a message or a login came inside TLS.
Stops on SIGTERM, when stdin closes (the test is gone) or after --lifetime seconds.
"""
import argparse
import asyncio
import email
import email.policy
import json
import os
import signal
import ssl
import stat
import sys
import logging
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def write_atomically(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def append_line(path, text):
    with open(path, "a", encoding="utf-8") as f:
        f.write(text + "\n")


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.connections = 0
        self.messages = 0

    def new_connection(self, peer):
        self.connections += 1
        append_line(os.path.join(self.folder, "connections.log"), json.dumps({"id": self.connections, "peer": list(peer)}))
        return self.connections

    def save_message(self, connection, session, envelope):
        self.messages += 1
        n = self.messages
        raw = envelope.original_content or b""
        write_atomically(os.path.join(self.folder, f"{n}.eml"), raw)
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        body = ""
        attachments = []
        for k, part in enumerate(msg.walk()):
            if part.is_multipart():
                continue
            if part.get_content_disposition() == "attachment":
                file = f"{n}.{k}.part"
                write_atomically(os.path.join(self.folder, file), part.get_payload(decode=True) or b"")
                attachments.append({"filename": part.get_filename(), "content_type": part.get_content_type(), "file": file})
            elif part.get_content_type() == "text/plain":
                # Line ends are the transport's business; the test compares text.
                body += part.get_content().replace("\r\n", "\n")
        auth = session.auth_data
        login = auth.login.decode("utf-8", "replace") if isinstance(auth, LoginPassword) else ""
        summary = {
            "connection": connection,
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": login,
            "headers": [[name, str(value)] for name, value in msg.items()],
            "subject": str(msg.get("subject", "")),
            "body": body,
            "attachments": attachments,
            "tls": session.ssl is not None,
        }
        write_atomically(os.path.join(self.folder, f"{n}.json"), json.dumps(summary).encode("utf-8"))


class Handler:
    def __init__(self, recorder, refused, stall_after_data=False):
        self.recorder = recorder
        self.refused = {address.lower() for address in refused}
        self.stall_after_data = stall_after_data

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.stall_after_data:
            # The whole message is here; the answer never comes. data-received says so.
            append_line(os.path.join(self.recorder.folder, "data-received"), str(server.connection_id))
            await asyncio.Event().wait()
        self.recorder.save_message(server.connection_id, session, envelope)
        return "250 Message accepted for delivery"


class CountingSMTP(SMTP):
    """Numbers each TCP connection once (STARTTLS calls connection_made again)."""

    def __init__(self, recorder, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.recorder = recorder
        self.connection_id = None

    def connection_made(self, transport):
        if self.connection_id is None:
            self.connection_id = self.recorder.new_connection(transport.get_extra_info("peername"))
        super().connection_made(transport)


def make_authenticator(folder, user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == user.encode() and auth_data.password == password.encode())
        login = auth_data.login.decode("utf-8", "replace") if isinstance(auth_data, LoginPassword) else ""
        tls = session.ssl is not None
        append_line(os.path.join(folder, "auth.log"),
                    json.dumps({"mechanism": mechanism, "login": login, "ok": ok, "tls": tls}))
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)
    return authenticate


async def serve(args):
    loop = asyncio.get_running_loop()
    recorder = Recorder(args.dir)
    handler = Handler(recorder, args.refuse, args.stall_after_data)
    options = {"hostname": "sink.test", "timeout": 30}
    if args.user:
        options.update(authenticator=make_authenticator(args.dir, args.user, args.password),
                       auth_required=True, auth_require_tls=False,
                       auth_exclude_mechanism=["PLAIN"])
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        options.update(tls_context=context)

    server = await loop.create_server(lambda: CountingSMTP(recorder, handler, **options),
                                      host="127.0.0.1", port=0)
    print(server.sockets[0].getsockname()[1], flush=True)

    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    loop.add_signal_handler(signal.SIGINT, stop.set)

    def on_stdin():
        if not os.read(sys.stdin.fileno(), 4096):
            stop.set()
    if stat.S_ISFIFO(os.fstat(sys.stdin.fileno()).st_mode):
        loop.add_reader(sys.stdin.fileno(), on_stdin)

    try:
        await asyncio.wait_for(stop.wait(), timeout=args.lifetime)
    except asyncio.TimeoutError:
        pass
    server.close()
    await server.wait_closed()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--refuse", action="append", default=[], help="recipient to refuse with 550")
    parser.add_argument("--tls-cert", default="")
    parser.add_argument("--tls-key", default="")
    parser.add_argument("--lifetime", type=float, default=300)
    parser.add_argument("--stall-after-data", action="store_true", help="never answer a message's end")
    args = parser.parse_args()
    warnings.simplefilter("ignore")
    # aiosmtpd's warning about AUTH without TLS is meant for us, and a client that drops a
    # TLS handshake on purpose is a test case, not an error: the files say what happened.
    logging.disable(logging.CRITICAL)
    asyncio.run(serve(args))


if __name__ == "__main__":
    main()
