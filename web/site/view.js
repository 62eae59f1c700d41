// The object in 3D with three.js: shaded, turned by OrbitControls (drag,
// touch, Shift and the arrow keys; wheel and pinch to zoom; + and - zoom and
// 0 resets on the focused view), with the polygons' edges and the two sides
// of each polygon on request. It draws from the typed arrays the worker
// made (mesh.js): the object's vertices, shared by the surface's triangles
// and the edges' line set.
import {
  BackSide,
  BufferAttribute,
  BufferGeometry,
  Color,
  DirectionalLight,
  DoubleSide,
  FrontSide,
  HemisphereLight,
  LineBasicMaterial,
  LineSegments,
  Mesh,
  MeshStandardMaterial,
  PerspectiveCamera,
  Points,
  PointsMaterial,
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
  lines: 0xe6e9ee, // the edges of an object drawn as its edges alone
  background: 0x0f141b,
};

// Where the camera looks from, seen from the object's centre.
const homeDirection = new Vector3(0.9, 0.55, 1.6).normalize();
const zoomStep = 1.25;
// The farthest the camera goes, in distances of its home: there the object
// still spans about a fifth of the view's height.
const farthest = 4;
// How far an object's bounding sphere (its centre and its radius) may differ
// from the last one's, as a share of the larger radius, and still be the
// same size and place, seen from where the user left the camera.
const sameSize = 0.01;

export class ObjectView {
  constructor(canvas) {
    this.canvas = canvas;
    // The drawing stays readable after it is shown only where a test asks
    // for it (self.tolvaranKeepDrawing), to read the canvas's pixels.
    this.renderer = new WebGLRenderer({
      canvas,
      antialias: true,
      preserveDrawingBuffer: self.tolvaranKeepDrawing === true,
    });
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
    canvas.addEventListener('keydown', (event) => this.key(event));
    this.options = { edges: false, sides: false, cull: false };
    // One material of each kind for the life of the view: a run changes the
    // geometry, not the shaders.
    const offset = { polygonOffset: true, polygonOffsetFactor: 1, polygonOffsetUnits: 1 };
    const shaded = (color) => ({ color, flatShading: true, roughness: 0.75, metalness: 0, ...offset });
    this.materials = {
      surface: new MeshStandardMaterial({ ...shaded(colours.surface), side: DoubleSide }),
      culled: new MeshStandardMaterial({ ...shaded(colours.surface), side: FrontSide }),
      front: new MeshStandardMaterial({ ...shaded(colours.front), side: FrontSide }),
      back: new MeshStandardMaterial({ ...shaded(colours.back), side: BackSide }),
      edges: new LineBasicMaterial({ color: colours.edges }),
      lines: new LineBasicMaterial({ color: colours.lines }),
      point: new PointsMaterial({ color: colours.lines, size: 6, sizeAttenuation: false }),
    };
    this.parts = [];
    this.kind = null;
    this.home = null; // the camera's place for the object shown: centre, radius and distance
    // compileShaders and resize are the caller's to call, each when it
    // suits: they are the costly steps of a new view.
    new ResizeObserver(() => this.resize()).observe(canvas);
  }

  // The default view's shaders compiled ahead, while the tool's first run
  // is in the worker, rather than when its object arrives.
  compileShaders() {
    const triangle = new BufferGeometry();
    triangle.setAttribute('position', new BufferAttribute(new Float32Array(9), 3));
    const parts = [new Mesh(triangle, this.materials.surface), new LineSegments(triangle, this.materials.edges)];
    this.scene.add(...parts);
    this.renderer.compile(this.scene, this.camera);
    this.scene.remove(...parts);
    triangle.dispose();
  }

  resize() {
    const width = Math.max(1, this.canvas.clientWidth);
    const height = Math.max(1, this.canvas.clientHeight);
    this.renderer.setSize(width, height, false);
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
    this.render();
  }

  // What is drawn now, for whoever checks the view: the kind of object and
  // how many triangles, edges and points.
  get drawn() {
    const count = (part) => (part.geometry.index ? part.geometry.index.count : part.geometry.attributes.position.count);
    const stats = { kind: this.kind, triangles: 0, edges: 0, points: 0 };
    const seen = new Set();
    for (const part of this.parts) {
      if (part.isMesh && !seen.has(part.geometry)) {
        seen.add(part.geometry);
        stats.triangles += count(part) / 3;
      } else if (part.isLineSegments) {
        stats.edges += count(part) / 2;
      } else if (part.isPoints) {
        stats.points += count(part);
      }
    }
    return stats;
  }

  clear() {
    this.removeParts();
    this.surface?.dispose();
    this.edges?.dispose();
    this.surface = null;
    this.edges = null;
    this.kind = null;
    this.render();
  }

  // Shows `object` (from readPlg) with its `mesh` (from meshOf). The camera
  // stays where the user put it while the object has the last one's size
  // and place; any other object is seen from its home.
  show(object, mesh) {
    const last = this.home;
    this.clear();
    const position = new BufferAttribute(object.vertices, 3);
    this.surface = new BufferGeometry();
    this.surface.setAttribute('position', position);
    this.surface.setIndex(new BufferAttribute(mesh.triangles, 1));
    this.surface.computeBoundingSphere();
    this.edges = new BufferGeometry();
    this.edges.setAttribute('position', position);
    this.edges.setIndex(new BufferAttribute(mesh.edges, 1));
    this.kind = mesh.kind;
    const sphere = this.surface.boundingSphere;
    const radius = Math.max(sphere.radius, 1);
    const home = { center: sphere.center.clone(), radius, distance: radius * 3.2 };
    const tolerance = last ? sameSize * Math.max(radius, last.radius) : 0;
    const kept = last !== null && Math.abs(radius - last.radius) <= tolerance && home.center.distanceTo(last.center) <= tolerance;
    this.home = home;
    this.controls.maxDistance = home.distance * farthest;
    if (kept) {
      this.controls.update(); // within the new farthest distance
    } else {
      this.reset();
    }
    this.rebuild();
  }

  // The camera back at its place for the object shown.
  reset() {
    if (!this.home) {
      return;
    }
    const { center, distance } = this.home;
    this.controls.target.copy(center);
    this.camera.position.copy(center).addScaledVector(homeDirection, distance);
    this.camera.near = distance / 320;
    this.camera.far = distance * 32;
    this.camera.updateProjectionMatrix();
    this.controls.update();
    this.render();
  }

  // Nearer by `factor` (more than 1) or farther (less than 1), never past
  // the controls' farthest distance (their update holds it).
  zoom(factor) {
    const target = this.controls.target;
    const offset = this.camera.position.clone().sub(target).divideScalar(factor);
    this.camera.position.copy(target).add(offset);
    this.controls.update();
    this.render();
  }

  key(event) {
    if (event.ctrlKey || event.metaKey || event.altKey) {
      return;
    }
    const actions = {
      '+': () => this.zoom(zoomStep),
      '=': () => this.zoom(zoomStep),
      '-': () => this.zoom(1 / zoomStep),
      _: () => this.zoom(1 / zoomStep),
      0: () => this.reset(),
    };
    const action = actions[event.key];
    if (action) {
      event.preventDefault();
      action();
    }
  }

  setOptions(options) {
    Object.assign(this.options, options);
    if (this.surface) {
      this.rebuild();
    }
  }

  removeParts() {
    for (const part of this.parts) {
      this.scene.remove(part);
      if (part.isPoints) {
        part.geometry.dispose();
      }
    }
    this.parts = [];
  }

  rebuild() {
    this.removeParts();
    const { edges, sides, cull } = this.options;
    const m = this.materials;
    if (this.kind === 'point') {
      const point = new BufferGeometry();
      point.setAttribute('position', new BufferAttribute(this.surface.attributes.position.array.slice(0, 3), 3));
      this.parts.push(new Points(point, m.point));
    } else if (this.kind !== 'solid') {
      // No surface to shade: the polygons drawn as their edges.
      this.parts.push(new LineSegments(this.edges, m.lines));
    } else {
      if (sides) {
        this.parts.push(new Mesh(this.surface, m.front));
        if (!cull) {
          this.parts.push(new Mesh(this.surface, m.back));
        }
      } else {
        this.parts.push(new Mesh(this.surface, cull ? m.culled : m.surface));
      }
      if (edges) {
        this.parts.push(new LineSegments(this.edges, m.edges));
      }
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
