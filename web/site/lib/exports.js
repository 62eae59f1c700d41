// The objects of a file as glTF binary, OBJ and STL, written by three.js's
// own exporters. Each object is one mesh named after it, with no transform
// of its own: its vertices are already in the right-handed frame those
// formats use (meshOf turns them, frame.js), so no node mirrors them (a viewer would flip the
// winding of a node whose matrix has a negative determinant), and a polygon
// the format's viewers show from outside runs counter-clockwise from
// outside, as the formats want it. Each surface value is a material of its
// own in glTF, in the colour the page draws it; OBJ and STL carry the shape
// alone.
//
// They come in view.js, with the view: one copy of three.js serves both.
import { BufferAttribute, BufferGeometry, Mesh, MeshBasicMaterial, MeshStandardMaterial, Scene, SRGBColorSpace } from 'three';
import { GLTFExporter } from 'three/addons/exporters/GLTFExporter.js';
import { OBJExporter } from 'three/addons/exporters/OBJExporter.js';
import { STLExporter } from 'three/addons/exporters/STLExporter.js';
import { exportFormats } from './formats.js';
import { meshOf, objectAt, polygonSizes } from './mesh.js';
import { decodeSurface, hex, looks, surfaceColour } from './surface.js';

// Each format's writer, by the format's name in formats.js.
export const writers = {
  glb: async (scene) => new Uint8Array(await new GLTFExporter().parseAsync(scene, { binary: true })),
  obj: (scene) => new TextEncoder().encode(new OBJExporter().parse(scene)),
  stl: (scene) => {
    const data = new STLExporter().parse(scene, { binary: true });
    return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  },
};

// The objects of `shown` (mesh.js's shownOf) in `format`, one of
// formats.js's: { bytes, type }.
export async function exportObjects(shown, format) {
  const listed = exportFormats.find((entry) => entry.format === format);
  const write = writers[format];
  if (!listed || !write) {
    throw new Error(`no writer for the format '${format}'`);
  }
  const { type } = listed;
  const scene = sceneOf(shown);
  const bytes = await write(scene);
  for (const child of scene.children) {
    child.geometry.dispose();
  }
  return { bytes, type };
}

// One mesh per object, its polygons' triangles grouped by surface value, one
// material per value. Each object's mesh is made again here, from the
// file's arrays: an export is asked for far less often than a file is
// shown.
export function sceneOf(shown) {
  const scene = new Scene();
  for (let o = 0; o < shown.geometry.count; o++) {
    const object = objectAt(shown.geometry, o);
    const mesh = meshOf(object);
    const sizes = polygonSizes(object);
    const colors = object.surfaces;
    const { triangles } = mesh;
    // Each value's triangles, in the order of the polygons.
    const byValue = new Map();
    let t = 0;
    for (let p = 0; p < sizes.length; p++) {
      const bits = colors[p] & 0xffff;
      let list = byValue.get(bits);
      if (!list) {
        list = [];
        byValue.set(bits, list);
      }
      for (let k = 0; k + 2 < sizes[p]; k++, t++) {
        list.push(t);
      }
    }
    const values = [...byValue.keys()].sort((a, b) => a - b);
    const index = new Uint32Array(triangles.length);
    const geometry = new BufferGeometry();
    const materials = [];
    let at = 0;
    for (const [group, bits] of values.entries()) {
      const start = at;
      for (const triangle of byValue.get(bits)) {
        index.set(triangles.subarray(triangle * 3, triangle * 3 + 3), at);
        at += 3;
      }
      geometry.addGroup(start, at - start, group);
      materials.push(materialOf(bits));
    }
    geometry.setAttribute('position', new BufferAttribute(mesh.vertices, 3));
    geometry.setIndex(new BufferAttribute(index, 1));
    const part = new Mesh(geometry, materials);
    part.name = object.name;
    scene.add(part);
  }
  scene.updateMatrixWorld(true);
  return scene;
}

function materialOf(bits) {
  const surface = decodeSurface(bits);
  const look = looks[surface.kind];
  const name = `surface ${hex(bits)}`;
  if (!look.lit) {
    const material = new MeshBasicMaterial({ name });
    material.color.setRGB(...surfaceColour(surface), SRGBColorSpace);
    return material;
  }
  const material = new MeshStandardMaterial({
    name,
    metalness: look.metalness,
    roughness: look.roughness,
    transparent: look.opacity < 1,
    opacity: look.opacity,
  });
  material.color.setRGB(...surfaceColour(surface), SRGBColorSpace);
  return material;
}
