#!/usr/bin/env python3
"""The site server as a process on a small planted site: bad paths, hidden folders, planted links, encodings, idle and
dripping clients, the thread cap, headers."""
import base64
import gzip
import hashlib
import http.client
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'src', 'platform', 'web', 'site', 'serve.py')
PAGE = b'<!doctype html>\n<style>body{margin:0}</style>\n<script>var a = 1;</script>\n<script src="game.js" async></script>\n'


class Serve(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix='serve-test-')
        site = cls.site = os.path.join(cls.tmp, 'site')
        os.makedirs(site)
        outside = os.path.join(cls.tmp, 'secret.js')
        with open(outside, 'wb') as f:
            f.write(b'secret')
        files = {'index.html': PAGE, 'game.js': b'var game;', 'both.js': b'plain', 'planted.js': b'plain'}
        for name, data in files.items():
            with open(os.path.join(site, name), 'wb') as f:
                f.write(data)
        for suffix, data in (('.gz', gzip.compress(b'plain')), ('.br', b'brotli bytes')):
            with open(os.path.join(site, 'both.js' + suffix), 'wb') as f:
                f.write(data)
        os.symlink(outside, os.path.join(site, 'planted.js.gz'))
        os.symlink('/etc/passwd', os.path.join(site, 'planted.js.br'))
        os.mkfifo(os.path.join(site, 'game.js.gz'))
        # Hidden folders (and a plain name leading into one), beside a plain folder.
        for folder, name in (('.hdir', 'c.json'), ('sub', 'ok.js'), (os.path.join('sub', '.git'), 'x.js')):
            os.makedirs(os.path.join(site, folder), exist_ok=True)
            with open(os.path.join(site, folder, name), 'wb') as f:
                f.write(b'{"hidden": 1}')
        os.symlink('.hdir', os.path.join(site, 'shown'))
        cls.proc, cls.port = cls.start(site, '--timeout', '1', '--deadline', '2')

    @classmethod
    def start(cls, site, *options):
        proc = subprocess.Popen([sys.executable, SERVE, '--dir', site, '--port', '0', '--quiet'] + list(options),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = proc.stdout.readline().decode()
        return proc, int(re.search(r':(\d+)/', line).group(1))

    @staticmethod
    def stop(proc):
        proc.terminate()
        proc.wait(10)
        proc.stdout.close()
        proc.stderr.close()

    @classmethod
    def tearDownClass(cls):
        cls.stop(cls.proc)
        shutil.rmtree(cls.tmp)

    def get(self, path, headers=None, port=None):
        c = http.client.HTTPConnection('127.0.0.1', port or self.port, timeout=10)
        c.putrequest('GET', path, skip_accept_encoding=True)
        for k, v in (headers or {}).items():
            c.putheader(k, v)
        c.endheaders()
        r = c.getresponse()
        body = r.read()
        c.close()
        return r, body

    def test_bad_paths_are_not_found_and_the_server_keeps_going(self):
        for path in ('/%00', '/index.html%00', '/%00/../index.html', '/..%2f..%2fsecret.js', '/../secret.js',
                     '//etc/passwd', '/.hidden.js', '/.hdir/c.json', '/%2ehdir/c.json', '/sub/.git/x.js',
                     '/sub/../.hdir/c.json', '/shown/c.json', '/sub/%2e%2e/.hdir/c.json'):
            r, body = self.get(path)
            self.assertEqual(r.status, 404, path)
            self.assertNotIn(b'hidden', body, path)
        self.assertEqual(self.get('/')[0].status, 200)
        self.assertEqual(self.get('/sub/ok.js')[0].status, 200)

    def test_a_planted_compressed_copy_is_never_sent(self):
        # Links leading out of the site and a FIFO beside a file: the file itself is sent, as it stands.
        for path in ('/planted.js', '/game.js'):
            r, body = self.get(path, {'Accept-Encoding': 'br, gzip'})
            self.assertEqual(r.status, 200, path)
            self.assertIsNone(r.getheader('Content-Encoding'), path)
            self.assertNotIn(b'secret', body)
            self.assertNotIn(b'root:', body)

    def test_the_encoding_follows_the_q_values(self):
        cases = [('gzip', 'gzip'), ('gzip;q=0', None), ('gzip; q=0.0', None), ('br, gzip', 'br'),
                 ('gzip, br;q=0.5', 'gzip'), ('br;q=0, gzip', 'gzip'), ('*', 'br'), ('*;q=0', None),
                 ('gzip;q=0, *', 'br'), ('identity', None), ('', None), ('gzip;q=bogus', None), ('GZIP', 'gzip'),
                 ('gzip;q=2', None)]
        for header, coding in cases:
            r, body = self.get('/both.js', {'Accept-Encoding': header} if header else {})
            self.assertEqual(r.getheader('Content-Encoding'), coding, header)
            self.assertEqual(r.getheader('Vary'), 'Accept-Encoding')
            if coding is None:
                self.assertEqual(body, b'plain', header)

    def test_an_idle_connection_is_closed(self):
        s = socket.create_connection(('127.0.0.1', self.port))
        s.settimeout(10)
        try:
            self.assertEqual(s.recv(1), b'', 'the server closed the idle connection')
        finally:
            s.close()

    def test_a_dripping_client_is_closed_at_the_deadline(self):
        # A byte every 0.3 s never leaves the connection silent for the 1 s timeout; the whole request would take
        # 9 s, and the deadline (2 s) closes it first.
        drip = b'GET / HTTP/1.0\r\nX-Drip: ' + b'a' * 12 + b'\r\n\r\n'
        s = socket.create_connection(('127.0.0.1', self.port))
        started, sent, closed = time.monotonic(), 0, False
        try:
            while sent < len(drip) and not closed:
                time.sleep(0.3)
                try:
                    s.send(drip[sent:sent + 1])
                    sent += 1
                    s.settimeout(0)
                    closed = s.recv(1) == b''
                except BlockingIOError:
                    pass
                except OSError:
                    closed = True
        finally:
            s.close()
        self.assertTrue(closed, 'the dripping client was still served after %.1f s' % (time.monotonic() - started))
        self.assertLess(sent, len(drip))

    def test_connections_past_the_cap_are_turned_away_without_a_thread(self):
        proc, port = self.start(self.site, '--timeout', '5', '--max-threads', '4')
        held = []
        try:
            for _ in range(12):
                held.append(socket.create_connection(('127.0.0.1', port)))
            busy = 0
            for s in held:
                s.settimeout(1)
                try:
                    busy += s.recv(64).startswith(b'HTTP/1.0 503')
                except socket.timeout:
                    pass
            with open('/proc/%d/status' % proc.pid) as f:
                threads = int(re.search(r'^Threads:\s*(\d+)', f.read(), re.M).group(1))
            self.assertEqual(busy, 8)
            # The main thread and the four held connections' threads.
            self.assertLessEqual(threads, 5)
        finally:
            for s in held:
                s.close()
        # Their threads end with them; the server serves again.
        for _ in range(50):
            if self.get('/', port=port)[0].status == 200:
                break
            time.sleep(0.1)
        self.assertEqual(self.get('/', port=port)[0].status, 200)
        self.stop(proc)

    def test_the_listen_backlog_takes_a_page_worth_of_requests(self):
        ss = shutil.which('ss')
        if not ss:
            self.skipTest('no ss (iproute2)')
        out = subprocess.run([ss, '-Hltn', 'sport = :%d' % self.port], capture_output=True, text=True).stdout.split()
        # For a listening socket, ss shows the backlog as Send-Q.
        self.assertGreaterEqual(int(out[2]), 128, out)

    def test_the_page_gets_a_policy_it_satisfies(self):
        r, body = self.get('/')
        csp = r.getheader('Content-Security-Policy') or ''
        directives = {d.split()[0]: d.split()[1:] for d in csp.split('; ') if d}
        digest = lambda text: "'sha256-%s'" % base64.b64encode(hashlib.sha256(text).digest()).decode()
        self.assertIn(digest(b'var a = 1;'), directives['script-src'])
        self.assertIn("'wasm-unsafe-eval'", directives['script-src'])
        self.assertNotIn("'unsafe-inline'", directives['script-src'])
        self.assertIn(digest(b'body{margin:0}'), directives['style-src'])
        self.assertEqual(directives['frame-ancestors'], ["'none'"])
        self.assertEqual(directives['object-src'], ["'none'"])
        self.assertEqual(r.getheader('Referrer-Policy'), 'no-referrer')
        self.assertEqual(r.getheader('X-Frame-Options'), 'DENY')
        self.assertIsNone(self.get('/game.js')[0].getheader('Content-Security-Policy'))

    def test_nothing_was_written_to_stderr_with_quiet(self):
        self.get('/%00')
        # Python writes a handler's traceback at once; give it the time to reach the pipe.
        time.sleep(0.2)
        os.set_blocking(self.proc.stderr.fileno(), False)
        self.assertEqual(self.proc.stderr.read() or b'', b'')


if __name__ == '__main__':
    unittest.main()
