// Reads finished glyph bitmaps as JSON and prints them as a binary font.
//
// This calls lv_font_conv's writer and not its command line, which takes outlines only and
// derives the line height from the tallest glyph. Ours is part of each font's design.
'use strict';

const fs = require('fs');
const writeBinary = require('lv_font_conv/lib/writers/bin');

const font = JSON.parse(fs.readFileSync(0, 'utf8'));
const options = { output: 'font', bpp: 1, no_compress: true, no_kerning: true };
process.stdout.write(writeBinary(options, font).font);
