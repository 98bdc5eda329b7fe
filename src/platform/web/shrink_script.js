// Shrinks the game's script in place after the link: its names mangled and its code compressed (the first frame's bytes).
// usage: node shrink_script.js FILE.js   (terser from Debian's node-terser, found through NODE_PATH)
'use strict';
const fs = require('fs');
const { minify } = require('terser');

const file = process.argv[2];
const src = fs.readFileSync(file, 'utf8');
// The page sets up `Module` before the script runs and the script finds it by that name; every other name the page,
// the accessible layer or a check uses is a string key of Module (the exports) or a property of window, which
// mangling leaves alone. Names the script only declares for itself are renamed, top level included.
minify(src, { toplevel: true, mangle: { reserved: ['Module'] }, compress: { passes: 2 }, format: { comments: false } })
  .then((r) => {
    fs.writeFileSync(file + '.part', r.code);
    fs.renameSync(file + '.part', file);
  })
  .catch((e) => {
    console.error('shrink_script: ' + file + ': ' + e);
    process.exit(1);
  });
