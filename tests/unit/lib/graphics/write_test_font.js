// Prints a font that uses all that the binary layout offers, written by lv_font_conv with the
// options given as JSON. text_test.cpp knows its glyphs.
'use strict';

const writeBinary = require('lv_font_conv/lib/writers/bin');

const range = (from, count, step = 1) => Array.from({ length: count }, (_, i) => from + i * step);
// A full range, one with gaps and a sparse one, each stored in its own way.
const codes = [...range(0x41, 26), ...range(0x410, 60).filter(code => code % 7), ...range(0x2000, 9, 99)];
// Noise, then runs of every length up to more than a counter holds.
const shade = (code, i) => (i < 40 ? (i * i + code) % 16 : i < 40 + (code % 26) * 5 ? 15 : 3) * 17;

const glyphs = codes.map(code => ({
    code,
    advanceWidth: 18,
    bbox: { x: 1, y: -2, width: 16, height: 12 },
    kerning: code === 0x41 ? { 0x56: -3, 0x57: 2 } : {},
    pixels: range(0, 12).map(y => range(0, 16).map(x => shade(code, y * 16 + x))),
}));
const font = {
    size: 12, ascent: 10, descent: -2, typoAscent: 10, typoDescent: -2, typoLineGap: 0,
    underlinePosition: 0, underlineThickness: 1, glyphs,
};
console.log = () => {};
process.stdout.write(writeBinary({ output: 'font', ...JSON.parse(process.argv[2]) }, font).font);
