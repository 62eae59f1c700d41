// The format's viewers use a left-handed frame: x to the right, y up, z into
// the screen. three.js, glTF, OBJ and STL use a right-handed one, whose z
// comes out of the screen. Turning z to -z takes a point from the first to
// the second without mirroring what is seen: the picture on the screen is
// the same, so a polygon whose vertices run counter-clockwise on a PLG
// viewer's screen (the side it shows) runs counter-clockwise in three.js
// too, which calls that side the front, and an outward polygon stays
// counter-clockwise seen from outside, as glTF, OBJ and STL want it.

// The object's vertices (x y z each, as the file gives them) in the
// right-handed frame, a new array.
export function rightHanded(vertices) {
  const turned = new Float32Array(vertices.length);
  turnInto(turned, 0, vertices, 0, vertices.length);
  return turned;
}

// xyz[from] up to xyz[end] (x y z each) in the right-handed frame, written
// into `turned` from `at` on.
export function turnInto(turned, at, xyz, from, end) {
  for (let i = from, t = at; i < end; i += 3, t += 3) {
    turned[t] = xyz[i];
    turned[t + 1] = xyz[i + 1];
    turned[t + 2] = 0 - xyz[i + 2]; // 0, not -0, where z is 0
  }
}
