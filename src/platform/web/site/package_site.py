#!/usr/bin/env python3
"""Packages the browser build as a site: hashed file names, index.html, the manifest and icons, a .gz beside each."""
import argparse
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys


def hashed_copy(src, out_dir, stem, ext):
    data = open(src, 'rb').read()
    name = '%s.%s%s' % (stem, hashlib.sha256(data).hexdigest()[:12], ext)
    with open(os.path.join(out_dir, name), 'wb') as f:
        f.write(data)
    return name


def strip_comments(page):
    """The page as sent: without its HTML comments and its scripts' whole-line // comments (bytes of the first
    frame's budget); the source keeps them."""
    page = re.sub(r'<!--.*?-->\n?', '', page, flags=re.S)
    return re.sub(r'(?m)^[ \t]*//.*\n', '', page)


def previous_build_files(site):
    """The hashed files of the build packaged in `site`, as its service worker lists them (none without one)."""
    try:
        sw = open(os.path.join(site, 'sw.js'), encoding='utf-8').read()
    except OSError:
        return []
    names = []
    for listed in re.findall(r'^var (?:FILES|LATER) = (\[.*\]);$', sw, flags=re.M):
        try:
            names += json.loads(listed)
        except ValueError:
            pass
    # Only plain hashed names of the folder itself: the list is read back from a file, not trusted with a path.
    return [n for n in names if isinstance(n, str) and re.fullmatch(r'[A-Za-z0-9_-]+(\.[A-Za-z0-9_-]+)*\.[0-9a-f]{12}\.[a-z]+', n)]


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument('--out', required=True)
    ap.add_argument('--pages', required=True, help='folder of index.html and bare.html')
    ap.add_argument('--js', required=True, help='the game\'s .js')
    ap.add_argument('--wasm', required=True, help='the first download of the game\'s wasm (what the first frame runs)')
    ap.add_argument('--deferred', required=True, help='the rest of the wasm, fetched after the first frame')
    ap.add_argument('--atlas', required=True, help='the font\'s first atlas, filtered (embed_atlas.py)')
    ap.add_argument('--atlas-rest', required=True, help='the texels the first atlas leaves out (embed_atlas.py)')
    ap.add_argument('--font', required=True, help='the font file the game fetches after its first picture')
    ap.add_argument('--icons', nargs='+', required=True, help='icon-<size>.png files')
    a = ap.parse_args()

    # A fresh folder each time, so no stale hashed file lingers (but the previous build's, below).
    tmp = a.out + '.tmp'
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    names = {'@JS@': hashed_copy(a.js, tmp, 'snackstack', '.js'),
             '@WASM@': hashed_copy(a.wasm, tmp, 'snackstack', '.wasm'),
             '@DEFERRED@': hashed_copy(a.deferred, tmp, 'snackstack-deferred', '.wasm'),
             '@ATLAS@': hashed_copy(a.atlas, tmp, 'font-basic', '.atlas'),
             '@ACCESS@': hashed_copy(os.path.join(a.pages, 'access.js'), tmp, 'access', '.js'),
             '@ATLASREST@': hashed_copy(a.atlas_rest, tmp, 'font-rest', '.atlas'),
             '@FONT@': hashed_copy(a.font, tmp, 'font', '.ttf'),
             '@AUDIOFEED@': hashed_copy(os.path.join(a.pages, 'audio_feed.js'), tmp, 'audio-feed', '.js')}
    icons = []
    for path in a.icons:
        size = os.path.basename(path).split('-')[1].split('.')[0]
        name = hashed_copy(path, tmp, 'icon-' + size, '.png')
        names['@ICON%s@' % size] = name
        icons.append({'src': name, 'sizes': '%sx%s' % (size, size), 'type': 'image/png', 'purpose': 'any'})
    manifest = {
        'name': 'Snack Stack', 'short_name': 'Snack Stack', 'start_url': './', 'scope': './',
        'display': 'standalone', 'orientation': 'portrait',
        'background_color': '#f6e7c8', 'theme_color': '#f6e7c8', 'icons': icons,
    }
    data = json.dumps(manifest, indent=1).encode()
    mname = 'manifest.%s.webmanifest' % hashlib.sha256(data).hexdigest()[:12]
    open(os.path.join(tmp, mname), 'wb').write(data)
    names['@MANIFEST@'] = mname

    page = strip_comments(open(os.path.join(a.pages, 'index.html'), encoding='utf-8').read())
    for key, value in names.items():
        page = page.replace(key, value)
    # The style's own at-rules are not names to replace.
    if '@' in re.sub(r'@(media|font-face|keyframes)\b', '', page):
        left = [w for w in page.split() if w.count('@') >= 2]
        sys.exit('package_site: unreplaced names in index.html: %s' % left[:3])
    open(os.path.join(tmp, 'index.html'), 'w', encoding='utf-8').write(page)
    shutil.copy(os.path.join(a.pages, 'bare.html'), os.path.join(tmp, 'webgl-baseline.html'))
    # The service worker keeps the page and the game's files at once, the install icons only when they are asked for.
    later = sorted(v for k, v in names.items() if k.startswith('@ICON'))
    kept = ['index.html'] + sorted(v for k, v in names.items() if not k.startswith('@ICON'))
    sw = open(os.path.join(a.pages, 'sw.js'), encoding='utf-8').read()
    sw = sw.replace('@VERSION@', hashlib.sha256(' '.join(kept + later).encode()).hexdigest()[:12])
    sw = sw.replace('@FILES@', json.dumps(kept)).replace('@LATER@', json.dumps(later)).replace('@SCRIPT@', names['@JS@'])
    open(os.path.join(tmp, 'sw.js'), 'w', encoding='utf-8').write(sw)

    # zopfli writes gzip that any browser reads, some 4 % smaller than gzip -9: the first frame's budget is
    # counted in these bytes. Without it, Python's gzip (mtime 0, so the same input gives the same bytes).
    # Brotli, where the machine has it, for the browsers that ask for it: some 10 % under zopfli's gzip.
    zopfli, brotli = shutil.which('zopfli'), shutil.which('brotli')
    for name in os.listdir(tmp):
        path = os.path.join(tmp, name)
        if brotli:
            subprocess.run([brotli, '-q', '11', '-f', '-o', path + '.br', path], check=True)
        if zopfli:
            with open(path + '.gz', 'wb') as out:
                subprocess.run([zopfli, '--i15', '-c', path], stdout=out, check=True)
            continue
        with open(path, 'rb') as f, open(path + '.gz', 'wb') as raw:
            with gzip.GzipFile(filename='', mode='wb', fileobj=raw, compresslevel=9, mtime=0) as gz:
                gz.write(f.read())
    # The previous build's hashed files (and their compressed copies) stay beside this build's, so a page of it that
    # is open while this one goes up can finish its downloads; the build before that goes.
    for name in previous_build_files(a.out):
        for suffix in ('', '.gz', '.br'):
            old, new = os.path.join(a.out, name + suffix), os.path.join(tmp, name + suffix)
            if os.path.isfile(old) and not os.path.islink(old) and not os.path.exists(new):
                shutil.copy2(old, new)
    shutil.rmtree(a.out, ignore_errors=True)
    os.rename(tmp, a.out)


if __name__ == '__main__':
    main()
