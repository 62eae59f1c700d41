// Reads each glTF or GLB named by two independent readers: the Khronos
// glTF Validator, which must give no message at all (error, warning, info
// or hint), and, with --assimp=PROGRAM, assimp's `info`, whose counts of
// meshes, vertices and faces must be those the file's own JSON says. The
// status is 1 when any file fails either, and every failure is printed.
import { execFileSync } from "node:child_process";
import { readFile } from "node:fs/promises";
import path from "node:path";
import validator from "gltf-validator";

const GLB_MAGIC = 0x46546c67;

// The JSON of a glTF, or of a GLB's first chunk.
function documentOf(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const glb = bytes.length >= 20 && view.getUint32(0, true) === GLB_MAGIC;
  const text = glb ? bytes.subarray(20, 20 + view.getUint32(12, true)) : bytes;
  return JSON.parse(new TextDecoder().decode(text));
}

// What assimp reads, without its steps after reading (--raw): a mesh for
// each primitive of each mesh a node uses, with all the vertices of its
// POSITION accessor, and a face for each triangle or point.
function expectedCounts(document) {
  const counts = { meshes: 0, vertices: 0, faces: 0 };
  const used = new Set((document.nodes ?? []).filter((n) => n.mesh !== undefined).map((n) => n.mesh));
  for (const m of used) {
    for (const primitive of document.meshes[m].primitives) {
      const all = document.accessors[primitive.attributes.POSITION].count;
      const indexed = primitive.indices !== undefined;
      const corners = indexed ? document.accessors[primitive.indices].count : all;
      counts.meshes += 1;
      counts.vertices += all;
      counts.faces += (primitive.mode ?? 4) === 4 ? corners / 3 : corners;
    }
  }
  return counts;
}

function assimpCounts(program, file) {
  const text = execFileSync(program, ["info", file, "--raw"], { encoding: "utf8", maxBuffer: 1 << 28 });
  const field = (name) => {
    const match = new RegExp(`^${name}:\\s+(\\d+)$`, "m").exec(text);
    return match ? Number(match[1]) : undefined;
  };
  return { meshes: field("Meshes"), vertices: field("Vertices"), faces: field("Faces") };
}

const assimpOption = process.argv.find((a) => a.startsWith("--assimp="));
const files = process.argv.slice(2).filter((a) => !a.startsWith("--"));
let clean = true;
for (const file of files) {
  const bytes = new Uint8Array(await readFile(file));
  const report = await validator.validateBytes(bytes, {
    uri: path.basename(file),
    maxIssues: 0,
    externalResourceFunction: () => Promise.reject(new Error("no file beside it is read")),
  });
  for (const m of report.issues.messages) {
    console.log(`${file}: validator: ${m.pointer ?? ""}: ${m.code}: ${m.message} (severity ${m.severity})`);
    clean = false;
  }
  if (assimpOption) {
    const expected = expectedCounts(documentOf(bytes));
    let found;
    try {
      found = assimpCounts(assimpOption.slice("--assimp=".length), file);
    } catch (error) {
      found = { error: String(error.message).split("\n")[0] };
    }
    if (JSON.stringify(found) !== JSON.stringify(expected)) {
      console.log(`${file}: assimp: ${JSON.stringify(found)}, expected ${JSON.stringify(expected)}`);
      clean = false;
    }
  }
}
console.log(`${files.length} files read, ${clean ? "no message" : "messages above"}`);
process.exit(clean ? 0 : 1);
