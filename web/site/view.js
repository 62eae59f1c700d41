// The objects of a file in 3D with three.js, as the format's viewers show
// them: unmirrored (frame.js) and each polygon from the side where its
// vertices run counter-clockwise, which is three.js's front side there;
// each polygon in the colour of its surface value (surface.js), or all in
// one shaded colour. Turned by OrbitControls (drag, touch, Shift and the
// arrow keys; wheel and pinch to zoom; + and - zoom and 0 resets on the
// focused view), with the polygons' edges and the two sides of each polygon
// on request. It draws from the typed arrays the worker made (mesh.js).
import {
  BackSide,
  Box3,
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
  MeshBasicMaterial,
  MeshStandardMaterial,
  PerspectiveCamera,
  Points,
  PointsMaterial,
  Scene,
  Sphere,
  Vector3,
  WebGLRenderer,
} from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { lookOrder } from './mesh.js';
import { background, looks, neutral } from './surface.js';

const bytesToHex = ([r, g, b]) => (r << 16) | (g << 8) | b;
const colours = {
  surface: bytesToHex(neutral),
  front: 0xe07b24,
  back: 0x3a78c9,
  edges: 0x1b2230,
  lines: 0xe6e9ee, // the edges of an object drawn as its edges alone
  background: bytesToHex(background),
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
    this.options = { edges: false, sides: false, cull: false, plain: false };
    // One material of each kind for the life of the view: a run changes the
    // geometry, not the shaders.
    const offset = { polygonOffset: true, polygonOffsetFactor: 1, polygonOffsetUnits: 1 };
    const shaded = (color) => ({ color, flatShading: true, roughness: 0.75, metalness: 0, ...offset });
    this.materials = {
      surface: new MeshStandardMaterial({ ...shaded(colours.surface), side: DoubleSide }),
      culled: new MeshStandardMaterial({ ...shaded(colours.surface), side: FrontSide }),
      front: new MeshStandardMaterial({ ...shaded(colours.front), side: FrontSide }),
      back: new MeshStandardMaterial({ ...shaded(colours.back), side: BackSide }),
      // By surface value, both sides or the front alone: the colour in each
      // vertex of the polygon's own triangles.
      looks: {
        both: lookOrder.map((name) => lookMaterial(looks[name], DoubleSide, offset)),
        front: lookOrder.map((name) => lookMaterial(looks[name], FrontSide, offset)),
      },
      edges: new LineBasicMaterial({ color: colours.edges }),
      lines: new LineBasicMaterial({ color: colours.lines }),
      point: new PointsMaterial({ color: colours.lines, size: 6, sizeAttenuation: false }),
    };
    this.parts = [];
    this.shapes = []; // per object: its kind, surface and edges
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
    triangle.setAttribute('color', new BufferAttribute(new Float32Array(9), 3));
    // The tool's default colour is a fixed surface: its unlit shader alone.
    // A lit one's is compiled when first drawn (which costs as much as it
    // would here), so that the default view comes no later for it.
    const parts = [
      new Mesh(triangle, this.materials.looks.both[lookOrder.indexOf('fixed')]),
      new LineSegments(triangle, this.materials.edges),
    ];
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

  // What is drawn now, for whoever checks the view: the kind of object (of
  // every object shown, or 'mixed') and how many triangles, edges and points.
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
    for (const shape of this.shapes) {
      shape.surface.dispose();
      shape.edges.dispose();
    }
    this.shapes = [];
    this.kind = null;
    this.render();
  }

  // Shows `objects`, each { object, mesh } (from readPlg and meshOf). The
  // camera stays where the user put it while the objects have the last
  // ones' size and place; any others are seen from their home.
  show(objects) {
    const last = this.home;
    this.clear();
    const bounds = new Box3();
    for (const { mesh } of objects) {
      const edges = new BufferGeometry();
      edges.setAttribute('position', new BufferAttribute(mesh.vertices, 3));
      edges.setIndex(new BufferAttribute(mesh.edges, 1));
      edges.computeBoundingBox();
      bounds.union(edges.boundingBox);
      const surface = new BufferGeometry();
      surface.setAttribute('position', new BufferAttribute(mesh.corners, 3));
      surface.setAttribute('color', new BufferAttribute(mesh.tints, 3));
      for (const { look, start, count } of mesh.groups) {
        surface.addGroup(start, count, look);
      }
      this.shapes.push({ kind: mesh.kind, surface, edges });
    }
    const kinds = new Set(this.shapes.map((shape) => shape.kind));
    this.kind = kinds.size === 1 ? [...kinds][0] : 'mixed';
    const sphere = boundingSphere(this.shapes, bounds);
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
    if (this.shapes.length > 0) {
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
    const { edges, sides, cull, plain } = this.options;
    const m = this.materials;
    for (const shape of this.shapes) {
      if (shape.kind === 'point') {
        const point = new BufferGeometry();
        point.setAttribute('position', new BufferAttribute(shape.edges.attributes.position.array.slice(0, 3), 3));
        this.parts.push(new Points(point, m.point));
      } else if (shape.kind !== 'solid') {
        // No surface to shade: the polygons drawn as their edges.
        this.parts.push(new LineSegments(shape.edges, m.lines));
      } else {
        if (sides) {
          this.parts.push(new Mesh(shape.surface, m.front));
          if (!cull) {
            this.parts.push(new Mesh(shape.surface, m.back));
          }
        } else if (plain) {
          this.parts.push(new Mesh(shape.surface, cull ? m.culled : m.surface));
        } else {
          this.parts.push(new Mesh(shape.surface, cull ? m.looks.front : m.looks.both));
        }
        if (edges) {
          this.parts.push(new LineSegments(shape.edges, m.edges));
        }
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

// The material of one kind of surface: unlit, or lit as its look says; the
// colour is each vertex's.
function lookMaterial(look, side, offset) {
  if (!look.lit) {
    return new MeshBasicMaterial({ vertexColors: true, side, ...offset });
  }
  const glass = look.opacity < 1 ? { transparent: true, opacity: look.opacity, depthWrite: false } : {};
  return new MeshStandardMaterial({
    vertexColors: true,
    flatShading: true,
    metalness: look.metalness,
    roughness: look.roughness,
    side,
    ...glass,
    ...offset,
  });
}

// The sphere that holds every shape's vertices: centred on their box, as
// three.js centres a geometry's own.
function boundingSphere(shapes, bounds) {
  const sphere = new Sphere(bounds.getCenter(new Vector3()), 0);
  const point = new Vector3();
  let farthestSquared = 0;
  for (const shape of shapes) {
    const position = shape.edges.attributes.position;
    for (let i = 0; i < position.count; i++) {
      farthestSquared = Math.max(farthestSquared, sphere.center.distanceToSquared(point.fromBufferAttribute(position, i)));
    }
  }
  sphere.radius = Math.sqrt(farthestSquared);
  return sphere;
}
