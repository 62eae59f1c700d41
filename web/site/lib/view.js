// The objects of a file in 3D with three.js, as the format's viewers show
// them: unmirrored (frame.js) and each polygon from the side where its
// vertices run counter-clockwise, which is three.js's front side there;
// each polygon in the colour of its surface value (surface.js), or all in
// one shaded colour; where every polygon is a fixed (unlit) surface, a light
// that keeps each colour's hue shows the shape (shapeLight). Turned by OrbitControls (drag, touch, Shift and the
// arrow keys; wheel and pinch to zoom; + and - zoom and 0 resets on the
// focused view), with the polygons' edges and the two sides of each polygon
// on request; one polygon or vertex highlighted and framed, where a finding
// of the checker points. It draws from the typed arrays the worker made
// (mesh.js). It runs on the page's thread on a canvas, or in a drawing
// worker (entries/draw-worker.js) on an OffscreenCanvas, its input coming
// from `element`, a stand-in for the canvas that the page's events are
// handed to.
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
import { drawnOf, highlightOf, partsOf, sizesOf } from './parts.js';
import { background, looks, neutral } from './surface.js';

const bytesToHex = ([r, g, b]) => (r << 16) | (g << 8) | b;
const colours = {
  surface: bytesToHex(neutral),
  front: 0xe07b24,
  back: 0x3a78c9,
  edges: 0x1b2230,
  lines: 0xe6e9ee, // the edges of an object drawn as its edges alone
  highlight: 0xffd21f, // a polygon or vertex a finding points at, over everything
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
  // `element` takes the input and gives the size (clientWidth and
  // clientHeight, getBoundingClientRect): the canvas itself, or in a worker
  // its stand-in. The drawing stays readable after it is shown only where a
  // test asks for it (keepDrawing, self.tolvaranKeepDrawing on the page), to
  // read the canvas's pixels.
  constructor(canvas, { element = canvas, pixelRatio = self.devicePixelRatio || 1, keepDrawing = self.tolvaranKeepDrawing === true } = {}) {
    this.canvas = canvas;
    this.element = element;
    this.renderer = new WebGLRenderer({
      canvas,
      antialias: true,
      preserveDrawingBuffer: keepDrawing,
    });
    this.renderer.setPixelRatio(Math.min(pixelRatio, 2));
    this.scene = new Scene();
    this.scene.background = new Color(colours.background);
    this.camera = new PerspectiveCamera(40, 4 / 3, 0.1, 1000);
    this.scene.add(this.camera);
    this.scene.add(new HemisphereLight(0xffffff, 0x445066, 1.2));
    const light = new DirectionalLight(0xffffff, 2.2);
    light.position.set(0.6, 0.8, 1);
    this.camera.add(light); // the light comes from the viewer's side, wherever that is
    this.controls = new OrbitControls(this.camera, element);
    this.controls.listenToKeyEvents(element);
    this.controls.keyRotateSpeed = 12;
    this.controls.addEventListener('change', () => this.render());
    element.addEventListener('keydown', (event) => this.key(event));
    this.options = { edges: false, sides: false, cull: false, plain: false, shapeLight: false };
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
      // The same with the fixed surfaces shaded by shapeLitMaterial.
      shaped: {
        both: lookOrder.map((name) => (name === 'fixed' ? shapeLitMaterial(DoubleSide, offset) : lookMaterial(looks[name], DoubleSide, offset))),
        front: lookOrder.map((name) => (name === 'fixed' ? shapeLitMaterial(FrontSide, offset) : lookMaterial(looks[name], FrontSide, offset))),
      },
      edges: new LineBasicMaterial({ color: colours.edges }),
      lines: new LineBasicMaterial({ color: colours.lines }),
      point: new PointsMaterial({ color: colours.lines, size: 6, sizeAttenuation: false }),
      // Drawn last and through whatever is in front: a finding's place may
      // be inside the object or on its far side.
      highlight: new MeshBasicMaterial({ color: colours.highlight, side: DoubleSide, depthTest: false }),
      highlightEdges: new LineBasicMaterial({ color: colours.highlight, depthTest: false }),
      highlightPoint: new PointsMaterial({ color: colours.highlight, size: 12, sizeAttenuation: false, depthTest: false }),
    };
    this.parts = [];
    // What is drawn: the small objects shown of each kind as one shape, and
    // each large one as its own: its surface, its edges and (for 'point')
    // each object's point; a few geometries, whatever the number of objects.
    this.shapes = [];
    this.shown = null; // what is shown (mesh.js's shownOf)
    this.marked = null; // the highlighted place: { object, polygon } or { object, vertex }, and its parts
    this.kind = null;
    this.home = null; // the camera's place for the object shown: centre, radius and distance
    // compileShaders and resize are the caller's to call, each when it
    // suits: they are the costly steps of a new view. In a worker, the page
    // says when the canvas's size changes.
    if (typeof Element !== 'undefined' && element instanceof Element) {
      new ResizeObserver(() => this.resize()).observe(element);
    }
  }

  // The default view's shaders compiled ahead, while the tool's first run
  // is in the worker, rather than when its object arrives.
  compileShaders() {
    const triangle = new BufferGeometry();
    triangle.setAttribute('position', new BufferAttribute(new Float32Array(9), 3));
    triangle.setAttribute('color', new BufferAttribute(new Float32Array(9), 3));
    // The tool's default colour is a fixed surface, shown by the shape
    // light: that shader alone. A lit one's is compiled when first drawn
    // (which costs as much as it would here), so that the default view comes
    // no later for it.
    const parts = [
      new Mesh(triangle, this.materials.shaped.both[lookOrder.indexOf('fixed')]),
      new LineSegments(triangle, this.materials.edges),
    ];
    this.scene.add(...parts);
    this.renderer.compile(this.scene, this.camera);
    this.scene.remove(...parts);
    triangle.dispose();
  }

  resize() {
    const width = Math.max(1, this.element.clientWidth);
    const height = Math.max(1, this.element.clientHeight);
    this.renderer.setSize(width, height, false);
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
    this.render();
  }

  // What is drawn now, for whoever checks the view: the kind of object (of
  // every object shown, or 'mixed') and how many triangles, edges and points.
  get drawn() {
    return drawnOf(this.kind, this.shapes, this.options, this.marked ? highlightOf(this.marked.place) : null);
  }

  clear() {
    this.unmark();
    this.removeParts();
    for (const shape of this.shapes) {
      shape.surface.dispose();
      shape.edges.dispose();
    }
    this.shapes = [];
    this.shown = null;
    this.kind = null;
    this.render();
  }

  // Shows the objects of `shown` (mesh.js's shownOf: its shapes drawn as
  // they are). The camera stays where the user put it while the objects
  // have the last ones' size and place; any others are seen from their home.
  show(shown) {
    const last = this.home;
    this.clear();
    const bounds = new Box3();
    this.shown = shown;
    for (const made of shown.shapes) {
      const { kind, vertices, edges: edgeIndices, corners, tints, triangles, tint, groups, points } = made;
      const edges = new BufferGeometry();
      const position = new BufferAttribute(vertices, 3);
      edges.setAttribute('position', position);
      edges.setIndex(new BufferAttribute(edgeIndices, 1));
      edges.computeBoundingBox();
      bounds.union(edges.boundingBox);
      const surface = new BufferGeometry();
      if (corners) {
        surface.setAttribute('position', new BufferAttribute(corners, 3));
        surface.setAttribute('color', new BufferAttribute(tints, 3));
      } else {
        // One tint for all: the same triangles drawn from the shape's own
        // vertices (uploaded once for the surface and the edges).
        surface.setAttribute('position', position);
        surface.setAttribute('color', new BufferAttribute(tinted(vertices.length / 3, tint), 3));
        surface.setIndex(new BufferAttribute(triangles, 1));
      }
      // The corners are the object's vertices again, a polygon's each: the
      // vertices' bounds serve the surface too, without the renderer's own
      // pass over six times as many points on the page's thread.
      edges.computeBoundingSphere();
      surface.boundingBox = edges.boundingBox.clone();
      surface.boundingSphere = edges.boundingSphere.clone();
      for (const { look, start, count } of groups) {
        surface.addGroup(start, count, look);
      }
      this.shapes.push({ kind, surface, edges, points, sizes: sizesOf(made) });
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

  // Highlights polygon `polygon` (or vertex `vertex`) of the shown object
  // at `object` among those show was given, and frames it: the camera turns
  // to look at its centre from where it is, near enough that it fills about
  // a third of the view, but no nearer than a sixth of the object's home
  // distance. False where there is no such place.
  mark({ object, polygon, vertex }) {
    this.unmark();
    const { geometry, place, shapes } = this.shown ?? { geometry: { count: 0 } };
    if (!(object >= 0 && object < geometry.count)) {
      return false;
    }
    // Its polygons' starts and vertices in the file's arrays, and its
    // vertices, turned, in its shape's.
    const firstVertex = object === 0 ? 0 : geometry.vertexEnds[object - 1];
    const firstPolygon = object === 0 ? 0 : geometry.polygonEnds[object - 1];
    const polygonStarts = geometry.polygonStarts.subarray(firstPolygon, geometry.polygonEnds[object] + 1);
    const indices = geometry.indices;
    const vertexStart = place.vertex[object] * 3;
    const at = shapes[place.shape[object]].vertices.subarray(vertexStart, vertexStart + 3 * (geometry.vertexEnds[object] - firstVertex));
    const parts = [];
    const points = [];
    if (polygon !== undefined) {
      if (!(polygon >= 0 && polygon < polygonStarts.length - 1)) {
        return false;
      }
      const corners = Array.from(indices.subarray(polygonStarts[polygon], polygonStarts[polygon + 1]));
      for (const v of corners) {
        points.push(at[v * 3], at[v * 3 + 1], at[v * 3 + 2]);
      }
      const outline = new BufferGeometry();
      outline.setAttribute('position', new BufferAttribute(new Float32Array(points), 3));
      const fan = [];
      const edges = [];
      for (let k = 0; k < corners.length; k++) {
        edges.push(k, (k + 1) % corners.length);
        if (k >= 2) {
          fan.push(0, k - 1, k);
        }
      }
      const face = outline.clone();
      face.setIndex(fan);
      outline.setIndex(edges);
      parts.push(new Mesh(face, this.materials.highlight), new LineSegments(outline, this.materials.highlightEdges));
    } else {
      if (!(vertex >= 0 && vertex < at.length / 3)) {
        return false;
      }
      points.push(at[vertex * 3], at[vertex * 3 + 1], at[vertex * 3 + 2]);
    }
    // The vertices drawn as points too, so that a polygon without area shows.
    const dots = new BufferGeometry();
    dots.setAttribute('position', new BufferAttribute(new Float32Array(points), 3));
    parts.push(new Points(dots, this.materials.highlightPoint));
    for (const part of parts) {
      part.renderOrder = 1;
      this.scene.add(part);
    }
    this.marked = { place: { object, polygon, vertex }, parts };
    this.frame(points);
    return true;
  }

  unmark() {
    if (!this.marked) {
      return;
    }
    for (const part of this.marked.parts) {
      this.scene.remove(part);
      part.geometry.dispose();
    }
    this.marked = null;
  }

  // The camera on the centre of `points` (x y z each), from its direction.
  frame(points) {
    const box = new Box3();
    const point = new Vector3();
    for (let i = 0; i < points.length; i += 3) {
      box.expandByPoint(point.set(points[i], points[i + 1], points[i + 2]));
    }
    const center = box.getCenter(new Vector3());
    const size = box.getSize(new Vector3()).length();
    const distance = Math.max(size * 1.5 / Math.tan((this.camera.fov * Math.PI) / 360), this.home.distance / 6);
    const direction = this.camera.position.clone().sub(this.controls.target).normalize();
    this.controls.target.copy(center);
    this.camera.position.copy(center).addScaledVector(direction, Math.min(distance, this.controls.maxDistance));
    this.controls.update();
    this.render();
  }

  // The view drawn again only where an option changes what it draws: the
  // page sets them all before each showing, and drawing a large file once
  // more for nothing costs as much as its first drawing.
  setOptions(options) {
    const changed = Object.entries(options).some(([name, value]) => this.options[name] !== value);
    Object.assign(this.options, options);
    if (changed && this.shapes.length > 0) {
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
    const material = (path) => path.split('.').reduce((at, name) => at[name], this.materials);
    for (const shape of this.shapes) {
      for (const { draw, of, material: name } of partsOf(shape.kind, this.options)) {
        if (draw === 'points') {
          const point = new BufferGeometry();
          point.setAttribute('position', new BufferAttribute(shape.points, 3));
          this.parts.push(new Points(point, material(name)));
        } else if (draw === 'lines') {
          this.parts.push(new LineSegments(shape[of], material(name)));
        } else {
          this.parts.push(new Mesh(shape[of], material(name)));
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

// How dark the shape light makes a polygon seen edge-on to it, as a share
// of its colour in linear light (1 where it faces the light).
const shapeShadow = 0.4;
// A fixed surface's colour, unlit as the format draws it, multiplied by how
// squarely its polygon faces a light from the viewer's upper right: the same
// share of red, green and blue in linear light, so the hue stays, and a
// polygon facing the light keeps its colour exactly. Either side of a
// polygon is shaded alike; its normal comes from the screen-space slopes of
// its position, so it is the polygon's own (flat) one.
function shapeLitMaterial(side, offset) {
  const material = new MeshBasicMaterial({ vertexColors: true, side, ...offset });
  const place = 'varying vec3 vShapePlace;';
  material.onBeforeCompile = (shader) => {
    shader.vertexShader = shader.vertexShader
      .replace('#include <common>', `#include <common>\n${place}`)
      .replace('#include <project_vertex>', '#include <project_vertex>\nvShapePlace = mvPosition.xyz;');
    shader.fragmentShader = shader.fragmentShader
      .replace('#include <common>', `#include <common>\n${place}`)
      .replace(
        '#include <color_fragment>',
        `#include <color_fragment>
        vec3 shapeNormal = normalize(cross(dFdx(vShapePlace), dFdy(vShapePlace)));
        float facingLight = abs(dot(shapeNormal, normalize(vec3(0.6, 0.8, 1.0))));
        diffuseColor.rgb *= ${shapeShadow.toFixed(2)} + ${(1 - shapeShadow).toFixed(2)} * facingLight;`,
      );
  };
  material.customProgramCacheKey = () => 'shape-light';
  return material;
}

// `count` vertices' colours, each `tint` (r g b).
function tinted(count, [r, g, b]) {
  const colours = new Float32Array(3 * count);
  for (let i = 0; i < colours.length; i += 3) {
    colours[i] = r;
    colours[i + 1] = g;
    colours[i + 2] = b;
  }
  return colours;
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
