// The view drawn in a worker (entries/draw-worker.js), where the browser can
// draw on an OffscreenCanvas there: the page's thread then only passes the
// canvas's input on and does the page's text, and a large file's upload and
// drawing never hold it up. The page uses it as it uses ObjectView (view.js)
// on its own thread, where it cannot: the same methods, each answered once
// the worker has done it (mark with whether the place is there), and what is
// drawn known here at once (parts.js). While the worker has calls to
// answer, the canvas's data-drawing says how many, for whoever waits for
// the picture (the page's tests).
import { drawnOf, highlightOf, sizesOf } from './parts.js';

// The canvas's events the view's controls take, and what of each they read.
const pointerFields = ['pointerId', 'pointerType', 'button', 'buttons', 'clientX', 'clientY', 'pageX', 'pageY'];
const keyFields = ['key', 'code', 'ctrlKey', 'metaKey', 'shiftKey', 'altKey'];
const wheelFields = ['deltaX', 'deltaY', 'deltaMode', 'clientX', 'clientY'];
// The keys the view answers (OrbitControls' arrows; view.js's zoom and
// reset keys without a modifier): the page does not scroll for them.
const arrowKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight']);
const viewKeys = new Set(['+', '=', '-', '_', '0']);

const picked = (event, names) => Object.fromEntries([...names, ...keyFields].map((name) => [name, event[name]]));

// Whether this browser can draw on an OffscreenCanvas in a worker: the
// canvas can be handed over, and both the page's canvases and an
// OffscreenCanvas have WebGL 2 (three.js's), asked here, where the canvas
// is still the page's if not. (A browser that turns WebGL off for the page
// may leave it on for an OffscreenCanvas: the page then draws as it would
// without, and says so.) The contexts asked for are let go at once.
export function canDrawInWorker() {
  if (typeof OffscreenCanvas === 'undefined' || !('transferControlToOffscreen' in HTMLCanvasElement.prototype) || typeof Worker === 'undefined') {
    return false;
  }
  try {
    const contexts = [document.createElement('canvas').getContext('webgl2'), new OffscreenCanvas(1, 1).getContext('webgl2')];
    for (const context of contexts) {
      context?.getExtension('WEBGL_lose_context')?.loseContext();
    }
    return contexts.every((context) => context !== null);
  } catch {
    return false;
  }
}

export class DrawingView {
  // The view made in a worker on `canvas`: a DrawingView, or a rejection
  // with why it could not be made. A canvas handed over is the worker's for
  // good: where the worker fails, an empty copy of it takes its place, for
  // the page to draw on.
  static async start(canvas) {
    const worker = new Worker('draw-worker.js');
    const view = new DrawingView(canvas, worker);
    const offscreen = canvas.transferControlToOffscreen();
    try {
      await view.ask({ start: { canvas: offscreen, size: view.size(), pixelRatio: self.devicePixelRatio || 1, keepDrawing: self.tolvaranKeepDrawing === true } }, [offscreen]);
    } catch (error) {
      worker.terminate();
      const fresh = canvas.cloneNode(false);
      delete fresh.dataset.drawing;
      canvas.replaceWith(fresh);
      throw error;
    }
    view.listen();
    return view;
  }

  constructor(canvas, worker) {
    this.canvas = canvas;
    this.worker = worker;
    this.waiting = new Map();
    this.nextId = 1;
    this.options = { edges: false, sides: false, cull: false, plain: false, shapeLight: false };
    this.shown = null;
    this.shapes = []; // { kind, sizes } of each shape shown
    this.kind = null;
    this.highlight = null;
    // The objects handed to the worker, by the page's object: their key there.
    this.keys = new WeakMap();
    this.nextKey = 1;
    // The worker forgets objects once the page holds them no longer.
    this.forgotten = new FinalizationRegistry((key) => worker.postMessage({ forget: key }));
    worker.onmessage = ({ data: { id, value, error } }) => {
      const task = this.waiting.get(id);
      this.waiting.delete(id);
      this.noteWaiting();
      if (error !== undefined) {
        task?.reject(new Error(error));
      } else {
        task?.resolve(value);
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      for (const task of this.waiting.values()) {
        task.reject(new Error('the drawing worker stopped'));
      }
      this.waiting.clear();
      this.noteWaiting();
    };
  }

  noteWaiting() {
    this.canvas.dataset.drawing = String(this.waiting.size);
  }

  ask(message, transfer = []) {
    return new Promise((resolve, reject) => {
      const id = this.nextId++;
      this.waiting.set(id, { resolve, reject });
      this.noteWaiting();
      this.worker.postMessage({ id, ...message }, transfer);
    });
  }

  call(name, ...args) {
    return this.ask({ call: name, args });
  }

  size() {
    const { left, top } = this.canvas.getBoundingClientRect();
    return { width: this.canvas.clientWidth, height: this.canvas.clientHeight, left, top };
  }

  // The canvas's input and size passed on to the worker: a drag's moves
  // while a pointer is down on the canvas (captured, so that they come
  // here wherever the pointer goes).
  listen() {
    const canvas = this.canvas;
    // Answered as the view's calls are, so that data-drawing counts them.
    const send = (input) => this.ask({ input });
    const down = new Set();
    canvas.addEventListener('pointerdown', (event) => {
      down.add(event.pointerId);
      canvas.setPointerCapture(event.pointerId);
      send({ type: 'pointerdown', ...picked(event, pointerFields) });
    });
    for (const type of ['pointermove', 'pointerup', 'pointercancel']) {
      canvas.addEventListener(type, (event) => {
        if (!down.has(event.pointerId)) {
          return;
        }
        if (type !== 'pointermove') {
          down.delete(event.pointerId);
        }
        send({ type, ...picked(event, pointerFields) });
      });
    }
    canvas.addEventListener(
      'wheel',
      (event) => {
        event.preventDefault();
        send({ type: 'wheel', ...picked(event, wheelFields) });
      },
      { passive: false },
    );
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    canvas.addEventListener('keydown', (event) => {
      const modified = event.ctrlKey || event.metaKey || event.altKey;
      if (arrowKeys.has(event.code) || (!modified && viewKeys.has(event.key))) {
        event.preventDefault();
      }
      send({ type: 'keydown', ...picked(event, []) });
    });
    canvas.addEventListener('keyup', (event) => send({ type: 'keyup', ...picked(event, []) }));
    new ResizeObserver(() => send({ size: this.size() })).observe(canvas);
  }

  get drawn() {
    return drawnOf(this.kind, this.shapes, this.options, this.highlight);
  }

  compileShaders() {
    return this.call('compileShaders');
  }

  resize() {
    return this.call('resize', this.size());
  }

  setOptions(options) {
    Object.assign(this.options, options);
    return this.call('setOptions', options);
  }

  clear() {
    this.shown = null;
    this.shapes = [];
    this.kind = null;
    this.highlight = null;
    return this.call('clear');
  }

  // Shows `shown` (mesh.js's shownOf). Its shapes' arrays go to the worker
  // the first time (the page keeps the file's arrays, for the exports, and
  // the worker gets its own copy of those that find a place); after that
  // the worker's are shown again.
  show(shown) {
    this.highlight = null;
    this.shown = shown;
    let sent = this.keys.get(shown);
    let message;
    let transfer = [];
    if (sent) {
      message = { call: 'show', key: sent.key };
    } else {
      sent = { key: this.nextKey++, shapes: shown.shapes.map((shape) => ({ kind: shape.kind, sizes: sizesOf(shape) })) };
      this.keys.set(shown, sent);
      this.forgotten.register(shown, sent.key);
      const { count, vertexEnds, polygonEnds, polygonStarts, indices } = shown.geometry;
      const { shapes, place } = shown;
      transfer = [...new Set([...shapes.flatMap((shape) => Object.values(shape)), place.shape, place.vertex].filter((array) => ArrayBuffer.isView(array)).map((array) => array.buffer))];
      message = { call: 'show', key: sent.key, shown: { shapes, place, geometry: { count, vertexEnds, polygonEnds, polygonStarts, indices } } };
    }
    this.shapes = sent.shapes;
    const kinds = new Set(sent.shapes.map(({ kind }) => kind));
    this.kind = kinds.size === 1 ? [...kinds][0] : 'mixed';
    return this.ask(message, transfer);
  }

  reset() {
    return this.call('reset');
  }

  unmark() {
    this.highlight = null;
    return this.call('unmark');
  }

  async mark(place) {
    this.highlight = null;
    const marked = await this.call('mark', place);
    if (marked) {
      this.highlight = highlightOf(place);
    }
    return marked;
  }
}
