// The page's colours for every 16-bit surface value, as colours_dump.cpp
// prints the converter's: each component rounded to a byte.
import { decodeSurface, hex, surfaceColour } from '../../web/site/lib/surface.js';

const lines = [];
for (let v = 0; v < 65536; v++) {
  const bytes = surfaceColour(decodeSurface(v)).map((c) =>
    Math.round(Math.min(1, Math.max(0, c)) * 255)
      .toString(16)
      .padStart(2, '0'),
  );
  lines.push(`${hex(v)} ${bytes.join(' ')}`);
}
process.stdout.write(`${lines.join('\n')}\n`);
