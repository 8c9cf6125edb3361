// node make_icon.js OUT SIZE: the installed page's icon, a maze corner in the tile pictures'
// colours, as a PNG of SIZE x SIZE pixels (node's own zlib; nothing fetched).
'use strict';
const fs = require('node:fs');
const zlib = require('node:zlib');

const [out, sizeText] = process.argv.slice(2);
const size = Number(sizeText);
if (!out || !(size >= 16 && size <= 4096)) {
  process.stderr.write('usage: node make_icon.js OUT SIZE (16 to 4096)\n');
  process.exit(2);
}

// An 8 x 8 plan: walls (1) around a floor with a way in, and the exit (2).
const plan = ['11111111', '10000001', '10111101', '10100001', '10101111', '10100021', '10000001', '11111111'];
const colours = {0: [250, 250, 246], 1: [29, 29, 31], 2: [42, 111, 219]};
const rows = [];
for (let y = 0; y < size; ++y) {
  const row = Buffer.alloc(1 + size * 4);  // filter byte 0, then RGBA
  for (let x = 0; x < size; ++x) {
    const cell = plan[Math.floor((y * 8) / size)][Math.floor((x * 8) / size)];
    colours[cell].forEach((c, k) => { row[1 + x * 4 + k] = c; });
    row[1 + x * 4 + 3] = 255;
  }
  rows.push(row);
}

const crcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (bytes) => {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};
function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}
const header = Buffer.alloc(13);
header.writeUInt32BE(size, 0);
header.writeUInt32BE(size, 4);
header[8] = 8;  // bits per channel
header[9] = 6;  // RGBA
const png = Buffer.concat([
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
  chunk('IHDR', header),
  chunk('IDAT', zlib.deflateSync(Buffer.concat(rows), {level: 9})),
  chunk('IEND', Buffer.alloc(0)),
]);
fs.writeFileSync(`${out}.part`, png);
fs.renameSync(`${out}.part`, out);
