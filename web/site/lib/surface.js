// A polygon's surface value, as the format packs it into 16 bits:
//   H R SS CCCC BBBBBBBB
//   H     mapped: the value indexes a surface map instead of naming a colour
//   R     reserved
//   SS    0 fixed, 1 lit by its angle to the light (cosine), 2 metallic, 3 glass
//   CCCC  one of 16 hues
//   B...  brightness for a fixed surface, its shade for the others
// and the colour the page draws it in. A file's value is read as 16 bits
// whatever its notation: -32768, 32768 and 0x8000 are one value.
//
// The colours are chosen in OKLCH, whose lightness is the eye's, so that one
// brightness looks equally light in every hue: hue 0 is grey, hues 1 to 15
// go round the colour wheel from red in steps of 24 degrees, and brightness
// 0 to 255 runs lightness from 0.55 to 0.92: every colour stands out from
// the view's dark background by a contrast of at least 3 to 1.

export const kinds = ['fixed', 'cosine', 'metallic', 'glass'];

// Each kind's words, and how it is drawn: `lit` surfaces are shaded by the
// light's angle, the others drawn in their colour as it is.
export const looks = {
  fixed: { words: 'fixed', lit: false, metalness: 0, roughness: 1, opacity: 1 },
  cosine: { words: 'lit by angle (cosine)', lit: true, metalness: 0, roughness: 0.75, opacity: 1 },
  metallic: { words: 'metallic', lit: true, metalness: 0.7, roughness: 0.35, opacity: 1 },
  glass: { words: 'glass', lit: true, metalness: 0, roughness: 0.15, opacity: 0.45 },
  mapped: { words: 'mapped', lit: true, metalness: 0, roughness: 0.75, opacity: 1 },
};

export const hueNames = ['grey', 'red', 'orange', 'amber', 'yellow', 'lime', 'green', 'jade', 'teal', 'cyan',
  'azure', 'blue', 'indigo', 'violet', 'magenta', 'rose'];

// The view's background, and the colour of a value that names none (a
// mapped one, whose colour is in a surface map this page does not have),
// both as sRGB bytes.
export const background = [0x0f, 0x14, 0x1b];
export const neutral = [0xc7, 0xcf, 0xdb];

const firstHueAngle = 25; // OKLCH's red
const hueStep = 24;
const chroma = 0.13;
const darkest = 0.55;
const lightest = 0.92;

// { bits, mapped, reserved, kind, hue, level } of a value as a file gives
// it (any integer; its low 16 bits count). `kind` is 'mapped' when H is set,
// and then `hue` and `level` are null.
export function decodeSurface(value) {
  const bits = value & 0xffff;
  const mapped = (bits & 0x8000) !== 0;
  return {
    bits,
    mapped,
    reserved: (bits & 0x4000) !== 0,
    kind: mapped ? 'mapped' : kinds[(bits >> 12) & 3],
    hue: mapped ? null : (bits >> 8) & 15,
    level: mapped ? null : bits & 255,
  };
}

// The colour a decoded surface is drawn in, as sRGB components from 0 to 1.
export function surfaceColour(surface) {
  if (surface.mapped) {
    return neutral.map((c) => c / 255);
  }
  const lightness = darkest + ((lightest - darkest) * surface.level) / 255;
  if (surface.hue === 0) {
    return oklchToSrgb(lightness, 0, 0);
  }
  const angle = firstHueAngle + hueStep * (surface.hue - 1);
  // As much of the chroma as sRGB holds at this lightness and hue.
  let low = 0;
  let high = chroma;
  if (!inGamut(oklchToLinear(lightness, high, angle))) {
    for (let step = 0; step < 20; step++) {
      const middle = (low + high) / 2;
      if (inGamut(oklchToLinear(lightness, middle, angle))) {
        low = middle;
      } else {
        high = middle;
      }
    }
    high = low;
  }
  return oklchToSrgb(lightness, high, angle);
}

// The same colour in linear light, as WebGL blends and lights it.
export function linearColour(surface) {
  return surfaceColour(surface).map((c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
}

// '0x000A'
export function hex(bits) {
  return `0x${bits.toString(16).toUpperCase().padStart(4, '0')}`;
}

// The surface values `colors` (one per polygon) uses, each once with the
// number of polygons that use it, in the order of their 16 bits: the first
// `most` of them as `uses`, and how many values and polygons are left past
// those as `rest`.
export function surfaceUses(colors, most = Infinity) {
  const counts = new Map();
  for (const value of colors) {
    const bits = value & 0xffff;
    counts.set(bits, (counts.get(bits) ?? 0) + 1);
  }
  return countedUses(counts, most);
}

// The same from counts already made, a Map of 16 bits to polygons (as the
// checker's report gives them per object: the page adds them up).
export function countedUses(counts, most = Infinity) {
  const all = [...counts.entries()].sort((a, b) => a[0] - b[0]);
  const rest = { values: 0, polygons: 0 };
  for (const [, count] of all.slice(most)) {
    rest.values++;
    rest.polygons += count;
  }
  return { uses: all.slice(0, most).map(([bits, count]) => ({ surface: decodeSurface(bits), count })), rest };
}

// A legend's words for a decoded surface: its value in hex and decimal
// (with the signed reading where H is set, as a writer of signed 16-bit
// values writes it), its kind, hue and brightness or shade.
export function surfaceWords(surface) {
  const { bits, mapped, reserved, kind, hue, level } = surface;
  const decimal = bits >= 0x8000 ? `${bits} (${bits - 0x10000})` : String(bits);
  let kindWords = mapped ? 'mapped: an entry of a surface map, no colour of its own' : looks[kind].words;
  if (reserved) {
    kindWords += '; reserved bit set';
  }
  return {
    hex: hex(bits),
    decimal,
    kind: kindWords,
    hue: mapped ? '-' : `${hue} ${hueNames[hue]}`,
    level: mapped ? '-' : `${kind === 'fixed' ? 'brightness' : 'shade'} ${level}`,
  };
}

function oklchToLinear(lightness, c, angle) {
  const a = c * Math.cos((angle * Math.PI) / 180);
  const b = c * Math.sin((angle * Math.PI) / 180);
  const l = (lightness + 0.3963377774 * a + 0.2158037573 * b) ** 3;
  const m = (lightness - 0.1055613458 * a - 0.0638541728 * b) ** 3;
  const s = (lightness - 0.0894841775 * a - 1.291485548 * b) ** 3;
  return [
    4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
    -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
    -0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s,
  ];
}

function inGamut(linear) {
  return linear.every((v) => v >= -1e-6 && v <= 1 + 1e-6);
}

function oklchToSrgb(lightness, c, angle) {
  return oklchToLinear(lightness, c, angle).map((v) => {
    const x = Math.min(1, Math.max(0, v));
    return x <= 0.0031308 ? 12.92 * x : 1.055 * x ** (1 / 2.4) - 0.055;
  });
}
