#!/usr/bin/env python3
"""The site's packaging run three times over one folder: each build keeps the one before's hashed files beside its
own (a page of it still open finishes its downloads) and drops older ones; the install icons are kept lazily."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SITE_SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'src', 'platform', 'web', 'site')


class PackageSite(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='package-site-test-')
        self.out = os.path.join(self.tmp, 'site')

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def package(self, build):
        """Packages build number `build` (its files' bytes differ by it); returns the names its sw.js lists."""
        inputs = os.path.join(self.tmp, 'in-%d' % build)
        os.makedirs(inputs)
        args = [sys.executable, os.path.join(SITE_SRC, 'package_site.py'), '--out', self.out, '--pages', SITE_SRC]
        for flag in ('js', 'wasm', 'deferred', 'atlas', 'atlas-rest', 'font'):
            path = os.path.join(inputs, flag)
            with open(path, 'wb') as f:
                f.write(('%s of build %d\n' % (flag, build)).encode())
            args += ['--' + flag, path]
        args.append('--icons')
        for size in (192, 512):
            path = os.path.join(inputs, 'icon-%d.png' % size)
            with open(path, 'wb') as f:
                f.write(b'png %d of build %d' % (size, build))
            args.append(path)
        subprocess.run(args, check=True)
        sw = open(os.path.join(self.out, 'sw.js'), encoding='utf-8').read()
        lists = {k: json.loads(v) for k, v in re.findall(r'^var (FILES|LATER) = (\[.*\]);$', sw, flags=re.M)}
        return lists['FILES'], lists['LATER']

    def hashed(self):
        return {n for n in os.listdir(self.out) if re.search(r'\.[0-9a-f]{12}\.[a-z]+$', n)}

    def test_each_build_keeps_the_previous_builds_files_and_no_older(self):
        builds = [self.package(k) for k in (1, 2, 3)]
        names = [set(f + l) - {'index.html'} for f, l in builds]
        # The pages' own scripts are the same in all three; the rest differs.
        self.assertGreater(len(names[0] - names[1] - names[2]), 5)
        self.assertEqual(self.hashed(), names[1] | names[2])
        for name in names[1]:
            for suffix in ('', '.gz'):
                self.assertTrue(os.path.isfile(os.path.join(self.out, name + suffix)), name + suffix)
        # The page and its service worker are the last build's alone.
        page = open(os.path.join(self.out, 'index.html'), encoding='utf-8').read()
        self.assertTrue(all(n not in page for n in names[1] - names[2]))

    def test_the_install_icons_are_kept_lazily(self):
        files, later = self.package(1)
        self.assertEqual(len(later), 2)
        self.assertTrue(all(n.startswith('icon-') for n in later))
        self.assertFalse([n for n in files if n.startswith('icon-')])
        self.assertIn('index.html', files)


if __name__ == '__main__':
    unittest.main()
