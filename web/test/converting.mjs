// What the page's tests of opened models share in both browsers: the
// fixtures of tests/fixtures/convert, the native converter's run on them,
// the files the page must convert (each with the facing its exports' words
// give) and the files the converter refuses (each with its format's name).
import { spawnSync } from 'node:child_process';
import { copyFileSync, readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { freshFolder, required } from './common.mjs';

export const nativeConvert = required('TOLVARAN_NATIVE_CONVERT');
export const fixtures = new URL('../../tests/fixtures/convert/', import.meta.url);
export const fixture = (path) => readFileSync(new URL(path, fixtures));
export const stemOf = (name) => name.replace(/\.[^.]*$/, '');

// The native converter's run on `paths` (the first the model, the others
// beside it) in a fresh folder, with `options`: its status, its report and
// the PLG it writes.
export function nativeRun(paths, options = []) {
  const folder = freshFolder('converting', 'native');
  for (const path of paths) {
    copyFileSync(new URL(path, fixtures), join(folder, basename(path)));
  }
  const name = basename(paths[0]);
  const plg = `${stemOf(name)}.plg`;
  const run = spawnSync(nativeConvert, [...options, name, plg], { cwd: folder, encoding: 'buffer' });
  let bytes = null;
  try {
    bytes = readFileSync(join(folder, plg));
  } catch {
    bytes = null;
  }
  return { status: run.status, stderr: run.stderr.toString('utf8'), bytes };
}

// Each file opened: the fixtures (the model first, the files beside it
// after), and the facing the exports' words give (null where the test does
// not hold them to one).
export const convertedCases = [
  [['cube_outward.obj'], 'facing outward, as the file does'],
  [['cube_inward.obj'], 'facing inward, as the file does'],
  [['cube_binary.stl'], 'facing outward, as the file does'],
  [['cube_ascii.stl'], 'facing outward, as the file does'],
  [['cube_le.ply'], 'facing outward, as the file does'],
  [['cube_be.ply'], 'facing outward, as the file does'],
  [['cube_ascii.ply'], 'facing outward, as the file does'],
  [['two_objects.obj', 'two.mtl'], 'facing outward, as the file does'],
  [['gltf/nested.gltf'], null],
  [['gltf/cube.glb'], 'facing outward, as the file does'],
  [['gltf/side.gltf', 'gltf/side-buffer.bin'], null],
];

// Files the converter refuses, each with the name of its format in the
// page's words.
export const refusedCases = [
  [['bad/stl_count_past_end.stl'], 'STL'],
  [['bad/ply_fewer_rows.ply'], 'PLY'],
  [['bad/obj_index_out_of_range.obj'], 'OBJ'],
  [['gltf/side.gltf'], 'glTF'],
  [['gltf/bad/chunk-past-end.glb'], 'GLB'],
];

// The page's "Download as PLG" link's file: its name and the bytes it holds,
// read in the page (chromium holds back downloads that come many to a page).
// `page.$eval` is the same in both browsers' drivers.
export async function offeredPlg(page) {
  const { name, base64 } = await page.$eval('#converted-download', async (link) => {
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    let text = '';
    for (let k = 0; k < bytes.length; k += 0x8000) {
      text += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
    }
    return { name: link.download, base64: btoa(text) };
  });
  return { name, bytes: Buffer.from(base64, 'base64') };
}
