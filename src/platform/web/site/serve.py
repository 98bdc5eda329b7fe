#!/usr/bin/env python3
"""Serves the built site: precompressed .br/.gz files with Content-Encoding, application/wasm, immutable hashed names."""
import argparse
import base64
import hashlib
import http.server
import io
import os
import re
import socket
import stat
import sys
import threading
import time
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
    '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.json': 'application/json',
    '.atlas': 'application/octet-stream', '.ttf': 'font/ttf',
}
HASHED = re.compile(r'\.[0-9a-f]{12}\.[a-z]+$')
# Precompressed copies beside a file, in the order preferred when a browser takes several equally.
ENCODINGS = (('br', '.br'), ('gzip', '.gz'))
INLINE = re.compile(r'<(script|style)(\s[^>]*)?>(.*?)</\1>', re.S | re.I)
# The game fetches its promotion feed and the feed's icons from wherever the feed names (https, or a demo
# server on this machine); everything else it loads is its own.
CONNECT = "'self' https: http://127.0.0.1:* http://localhost:*"


def accepted(header):
    """Accept-Encoding as {coding: q}; a coding given with q=0 (or a malformed q) is refused."""
    taken = {}
    for part in (header or '').split(','):
        fields = [f.strip() for f in part.split(';')]
        coding = fields[0].lower()
        if not coding:
            continue
        q = 1.0
        for f in fields[1:]:
            if f.lower().startswith('q='):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0.0
                if not 0.0 <= q <= 1.0:
                    q = 0.0
        taken[coding] = q
    return taken


def choose_encoding(header, present):
    """The precompressed coding to send among `present` (names of ENCODINGS), or None for the file itself."""
    taken = accepted(header)
    best, best_q = None, 0.0
    for coding, _ in ENCODINGS:
        if coding not in present:
            continue
        q = taken.get(coding, taken.get('*', 0.0))
        if q > best_q:
            best, best_q = coding, q
    return best


def policy(page):
    """A Content-Security-Policy that `page` satisfies: its own inline scripts and styles by hash, wasm compiled
    from its own files, nothing framing it."""
    hashes = {'script': [], 'style': []}
    for m in INLINE.finditer(page.decode('utf-8', 'replace')):
        kind, attrs, body = m.group(1).lower(), m.group(2) or '', m.group(3)
        if kind == 'script' and re.search(r'\bsrc\s*=', attrs, re.I):
            continue
        digest = base64.b64encode(hashlib.sha256(body.encode('utf-8')).digest()).decode()
        hashes[kind].append("'sha256-%s'" % digest)
    return '; '.join([
        "default-src 'self'",
        "script-src 'self' 'wasm-unsafe-eval' " + ' '.join(hashes['script']),
        "style-src 'self' " + ' '.join(hashes['style']),
        "img-src 'self' data: blob:",
        'connect-src ' + CONNECT,
        "worker-src 'self'",
        "object-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
        "frame-ancestors 'none'",
    ])


def hidden(path):
    """True when any name along `path` starts with '.' (a hidden file or folder, '..' among them)."""
    return any(part.startswith('.') for part in path.split('/') if part)


class DeadlineIO(io.RawIOBase):
    """The connection with one time limit for a whole exchange: every read and write waits at most the time left
    (and at most `silence` for a read), so a client that sends or takes a byte now and then is cut at the limit."""

    def __init__(self, sock, seconds, silence):
        self.sock, self.silence, self.end = sock, silence, time.monotonic() + seconds

    def wait(self, most=None):
        left = self.end - time.monotonic()
        if left <= 0:
            raise TimeoutError('the request took longer than its time limit')
        self.sock.settimeout(left if most is None else min(left, most))

    def readable(self):
        return True

    def writable(self):
        return True

    def readinto(self, buffer):
        self.wait(self.silence)
        return self.sock.recv_into(buffer)

    def write(self, data):
        # sendall's timeout is for the whole call: the time left.
        self.wait()
        self.sock.sendall(data)
        return len(data)


def regular_inside(root, path):
    """True when `path` resolves to a regular file inside `root` (a resolved folder)."""
    try:
        full = os.path.realpath(path)
        return full.startswith(root + os.sep) and stat.S_ISREG(os.stat(full).st_mode)
    except (OSError, ValueError):
        return False


class Handler(http.server.BaseHTTPRequestHandler):
    root = '.'
    quiet = False
    server_version = 'snackstack-web'
    # An idle or stalled connection is closed after this many seconds instead of holding its thread for ever.
    timeout = 10
    # And each exchange, request and answer, has this long in all, however its bytes trickle.
    deadline = 60

    def setup(self):
        super().setup()
        limit = DeadlineIO(self.connection, self.deadline, self.timeout)
        self.rfile = io.BufferedReader(limit)
        self.wfile = limit

    def log_message(self, fmt, *args):
        if not self.quiet:
            sys.stderr.write('%s %s\n' % (self.address_string(), fmt % args))

    def do_HEAD(self):
        self.respond(head=True)

    def do_GET(self):
        self.respond(head=False)

    def respond(self, head):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith('/'):
            path += 'index.html'
        # Only files inside the site: no '..', nothing hidden (a file or any folder on the way, as asked or as it
        # resolves), nothing that resolves outside it, no NUL.
        if '\0' in path or hidden(path):
            self.send_error(404)
            return
        full = os.path.realpath(os.path.join(self.root, path.lstrip('/')))
        name = os.path.basename(full)
        ext = os.path.splitext(name)[1]
        if (ext not in TYPES or not regular_inside(self.root, full) or
                hidden(os.path.relpath(full, self.root).replace(os.sep, '/'))):
            self.send_error(404)
            return
        # A compressed copy is as much outside input as the file: it too must be a regular file of the site.
        present = {c for c, suffix in ENCODINGS if regular_inside(self.root, full + suffix)}
        coding = choose_encoding(self.headers.get('Accept-Encoding'), present)
        send = full + dict(ENCODINGS)[coding] if coding else full
        try:
            with open(send, 'rb') as f:
                data = f.read()
        except OSError:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header('Content-Type', TYPES[ext])
        self.send_header('Content-Length', str(len(data)))
        self.send_header('Vary', 'Accept-Encoding')
        if coding:
            self.send_header('Content-Encoding', coding)
        self.send_header('Cache-Control', 'public, max-age=31536000, immutable' if HASHED.search(name) else 'no-cache')
        self.send_header('X-Content-Type-Options', 'nosniff')
        self.send_header('Referrer-Policy', 'no-referrer')
        if ext == '.html':
            with open(full, 'rb') as f:
                self.send_header('Content-Security-Policy', policy(f.read()))
            self.send_header('X-Frame-Options', 'DENY')
        self.end_headers()
        if not head:
            self.wfile.write(data)


BUSY = b'HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 1\r\nConnection: close\r\n\r\n'


class Server(http.server.ThreadingHTTPServer):
    # Python's default backlog of 5 drops the connections of a page that asks for its files all at once.
    request_queue_size = 1024
    daemon_threads = True
    quiet = False
    # At most this many connections are served at once; one more is answered 503 at once, without a thread.
    max_threads = 64

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.slots = threading.BoundedSemaphore(self.max_threads)

    def process_request(self, request, client_address):
        if not self.slots.acquire(blocking=False):
            try:
                request.setblocking(False)
                request.send(BUSY)
            except OSError:
                pass
            self.shutdown_request(request)
            return
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.slots.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()

    def handle_error(self, request, client_address):
        # A client that goes away mid-answer is its own business: one line, and none with --quiet.
        if not self.quiet:
            sys.stderr.write('%s: %s\n' % (client_address[0], sys.exc_info()[1]))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument('--dir', default=os.path.join(os.path.dirname(__file__), '..', '..', '..', '..', 'build', 'web', 'site'))
    ap.add_argument('--host', default='127.0.0.1', help='address to listen on (0.0.0.0: every network)')
    ap.add_argument('--port', type=int, default=8080, help='port (0: a free one)')
    ap.add_argument('--quiet', action='store_true', help='no line per request')
    ap.add_argument('--timeout', type=float, default=Handler.timeout,
                    help='seconds a connection may stay silent before it is closed (default %(default)s)')
    ap.add_argument('--deadline', type=float, default=Handler.deadline,
                    help='seconds a whole request and its answer may take (default %(default)s)')
    ap.add_argument('--max-threads', type=int, default=Server.max_threads,
                    help='connections served at once; more are answered 503 (default %(default)s)')
    a = ap.parse_args()
    if not a.timeout > 0 or not a.deadline > 0:
        ap.error('--timeout and --deadline need a number of seconds above 0')
    if a.max_threads < 1:
        ap.error('--max-threads needs 1 or more')
    Handler.timeout = a.timeout
    Handler.deadline = a.deadline
    Server.max_threads = a.max_threads
    Handler.root = os.path.realpath(a.dir)
    Handler.quiet = a.quiet
    Server.quiet = a.quiet
    if not os.path.isfile(os.path.join(Handler.root, 'index.html')):
        sys.exit('serve: no site in %s (cmake --preset web && cmake --build --preset web)' % Handler.root)
    server = Server((a.host, a.port), Handler)
    host, port = server.server_address[:2]
    shown = host if host not in ('0.0.0.0', '::') else '<this machine\'s address>'
    print('serving %s at http://%s:%d/' % (Handler.root, shown, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
