#!/usr/bin/env python3
"""The site server as a process on a small planted site: bad paths, planted links, encodings, idle clients, headers."""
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
        cls.proc = subprocess.Popen([sys.executable, SERVE, '--dir', site, '--port', '0', '--quiet', '--timeout', '1'],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = cls.proc.stdout.readline().decode()
        cls.port = int(re.search(r':(\d+)/', line).group(1))

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        cls.proc.wait(10)
        cls.proc.stdout.close()
        cls.proc.stderr.close()
        shutil.rmtree(cls.tmp)

    def get(self, path, headers=None):
        c = http.client.HTTPConnection('127.0.0.1', self.port, timeout=10)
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
                     '//etc/passwd', '/.hidden.js'):
            r, body = self.get(path)
            self.assertEqual(r.status, 404, path)
        self.assertEqual(self.get('/')[0].status, 200)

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
