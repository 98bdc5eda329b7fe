#!/usr/bin/env python3
"""Serves the built site: precompressed .br and .gz files with Content-Encoding, application/wasm, immutable hashed names."""
import argparse
import http.server
import os
import re
import sys
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
    '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.json': 'application/json',
    '.atlas': 'application/octet-stream',
}
HASHED = re.compile(r'\.[0-9a-f]{12}\.[a-z]+$')


class Handler(http.server.BaseHTTPRequestHandler):
    root = '.'
    quiet = False
    server_version = 'snackstack-web'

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
        # Only files inside the site: no '..', no hidden files, nothing that resolves outside it.
        full = os.path.realpath(os.path.join(self.root, path.lstrip('/')))
        name = os.path.basename(full)
        ext = os.path.splitext(name)[1]
        if (not full.startswith(self.root + os.sep) or name.startswith('.') or ext not in TYPES
                or not os.path.isfile(full)):
            self.send_error(404)
            return
        send = full
        accepts = self.headers.get('Accept-Encoding', '')
        br = 'br' in [t.split(';')[0].strip() for t in accepts.split(',')] and os.path.isfile(full + '.br')
        gz = not br and 'gzip' in accepts and os.path.isfile(full + '.gz')
        if br or gz:
            send = full + ('.br' if br else '.gz')
        data = open(send, 'rb').read()
        self.send_response(200)
        self.send_header('Content-Type', TYPES[ext])
        self.send_header('Content-Length', str(len(data)))
        self.send_header('Vary', 'Accept-Encoding')
        if br or gz:
            self.send_header('Content-Encoding', 'br' if br else 'gzip')
        self.send_header('Cache-Control', 'public, max-age=31536000, immutable' if HASHED.search(name) else 'no-cache')
        self.send_header('X-Content-Type-Options', 'nosniff')
        self.end_headers()
        if not head:
            self.wfile.write(data)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument('--dir', default=os.path.join(os.path.dirname(__file__), '..', '..', '..', '..', 'build', 'web', 'site'))
    ap.add_argument('--host', default='127.0.0.1', help='address to listen on (0.0.0.0: every network)')
    ap.add_argument('--port', type=int, default=8080, help='port (0: a free one)')
    ap.add_argument('--quiet', action='store_true', help='no line per request')
    a = ap.parse_args()
    Handler.root = os.path.realpath(a.dir)
    Handler.quiet = a.quiet
    if not os.path.isfile(os.path.join(Handler.root, 'index.html')):
        sys.exit('serve: no site in %s (cmake --preset web && cmake --build --preset web)' % Handler.root)
    server = http.server.ThreadingHTTPServer((a.host, a.port), Handler)
    host, port = server.server_address[:2]
    shown = host if host not in ('0.0.0.0', '::') else '<this machine\'s address>'
    print('serving %s at http://%s:%d/' % (Handler.root, shown, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
