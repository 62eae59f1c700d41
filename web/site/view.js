// The object in 3D with three.js: shaded, turned by OrbitControls (drag,
// touch, Shift and the arrow keys; wheel and pinch to zoom), with the
// polygons' edges and the two sides of each polygon on request.
import {
  BackSide,
  BufferGeometry,
  Color,
  DirectionalLight,
  DoubleSide,
  Float32BufferAttribute,
  FrontSide,
  HemisphereLight,
  LineBasicMaterial,
  LineSegments,
  Mesh,
  MeshStandardMaterial,
  PerspectiveCamera,
  Scene,
  Vector3,
  WebGLRenderer,
} from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';

const colours = {
  surface: 0xc7cfdb,
  front: 0xe07b24,
  back: 0x3a78c9,
  edges: 0x1b2230,
  background: 0x0f141b,
};

// Every polygon as a fan of triangles from its first vertex, in the file's
// order of vertices, so each triangle keeps the polygon's winding: three.js
// takes counter-clockwise as the front, and its normals by the right-hand
// rule, as a PLG reader that does the same would.
function surfaceGeometry(object) {
  let triangles = 0;
  for (const p of object.polygons) {
    triangles += p.indices.length - 2;
  }
  const positions = new Float32Array(triangles * 9);
  const v = object.vertices;
  let at = 0;
  const put = (index) => {
    positions[at++] = v[index * 3];
    positions[at++] = v[index * 3 + 1];
    positions[at++] = v[index * 3 + 2];
  };
  for (const { indices } of object.polygons) {
    for (let k = 1; k + 1 < indices.length; k++) {
      put(indices[0]);
      put(indices[k]);
      put(indices[k + 1]);
    }
  }
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new Float32BufferAttribute(positions, 3));
  geometry.computeVertexNormals();
  geometry.computeBoundingSphere();
  return geometry;
}

// The polygons' own edges, each once (not the triangles' diagonals).
function edgeGeometry(object) {
  const seen = new Set();
  const positions = [];
  const v = object.vertices;
  const count = object.vertexCount;
  for (const { indices } of object.polygons) {
    for (let k = 0; k < indices.length; k++) {
      const a = indices[k];
      const b = indices[(k + 1) % indices.length];
      const key = a < b ? a * count + b : b * count + a;
      if (a === b || seen.has(key)) {
        continue;
      }
      seen.add(key);
      positions.push(v[a * 3], v[a * 3 + 1], v[a * 3 + 2], v[b * 3], v[b * 3 + 1], v[b * 3 + 2]);
    }
  }
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new Float32BufferAttribute(positions, 3));
  return geometry;
}

export class ObjectView {
  constructor(canvas) {
    this.canvas = canvas;
    // The drawing stays readable after it is shown, for a screenshot.
    this.renderer = new WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
    this.renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
    this.scene = new Scene();
    this.scene.background = new Color(colours.background);
    this.camera = new PerspectiveCamera(40, 4 / 3, 0.1, 1000);
    this.scene.add(this.camera);
    this.scene.add(new HemisphereLight(0xffffff, 0x445066, 1.2));
    const light = new DirectionalLight(0xffffff, 2.2);
    light.position.set(0.6, 0.8, 1);
    this.camera.add(light); // the light comes from the viewer's side, wherever that is
    this.controls = new OrbitControls(this.camera, canvas);
    this.controls.listenToKeyEvents(canvas);
    this.controls.keyRotateSpeed = 12;
    this.controls.addEventListener('change', () => this.render());
    this.options = { edges: false, sides: false, cull: false };
    this.parts = [];
    new ResizeObserver(() => this.resize()).observe(canvas);
    this.resize();
  }

  resize() {
    const width = Math.max(1, this.canvas.clientWidth);
    const height = Math.max(1, this.canvas.clientHeight);
    this.renderer.setSize(width, height, false);
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
    this.render();
  }

  removeParts() {
    for (const part of this.parts) {
      this.scene.remove(part);
      part.material.dispose();
    }
    this.parts = [];
  }

  clear() {
    this.removeParts();
    this.surface?.dispose();
    this.edges?.dispose();
    this.surface = null;
    this.edges = null;
    this.render();
  }

  show(object) {
    this.clear();
    this.surface = surfaceGeometry(object);
    this.edges = edgeGeometry(object);
    const sphere = this.surface.boundingSphere;
    const radius = Math.max(sphere.radius, 1);
    this.controls.target.copy(sphere.center);
    const direction = new Vector3(0.9, 0.55, 1.6).normalize();
    this.camera.position.copy(sphere.center).addScaledVector(direction, radius * 3.2);
    this.camera.near = radius / 100;
    this.camera.far = radius * 100;
    this.camera.updateProjectionMatrix();
    this.controls.update();
    this.rebuild();
  }

  setOptions(options) {
    Object.assign(this.options, options);
    if (this.surface) {
      this.rebuild();
    }
  }

  rebuild() {
    this.removeParts();
    const { edges, sides, cull } = this.options;
    // Lines drawn over a surface need the surface pushed back a little.
    const offset = { polygonOffset: true, polygonOffsetFactor: 1, polygonOffsetUnits: 1 };
    const surface = (colour, side) =>
      new Mesh(
        this.surface,
        new MeshStandardMaterial({ color: colour, side, flatShading: true, roughness: 0.75, metalness: 0, ...offset }),
      );
    if (sides) {
      this.parts.push(surface(colours.front, FrontSide));
      if (!cull) {
        this.parts.push(surface(colours.back, BackSide));
      }
    } else {
      this.parts.push(surface(colours.surface, cull ? FrontSide : DoubleSide));
    }
    if (edges) {
      this.parts.push(new LineSegments(this.edges, new LineBasicMaterial({ color: colours.edges })));
    }
    for (const part of this.parts) {
      this.scene.add(part);
    }
    this.render();
  }

  render() {
    this.renderer.render(this.scene, this.camera);
  }
}
