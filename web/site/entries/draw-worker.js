// The drawing worker: the view (ObjectView, view.js) on the page's canvas,
// handed over as an OffscreenCanvas, so that uploading and drawing a large
// file is done here and the page's thread stays free for input and text.
// view.js, with three.js, is the page's own script, read here with
// importScripts: the site holds one copy of three.js. The page
// (lib/drawing.js) sends
//   { start }                    the canvas and how to draw on it
//   { id, call, args }           one of the view's methods, answered
//                                { id, value } or { id, error } once the
//                                frame it drew is on the screen
//   { id, call: 'show', key, shown? }  the objects under `key`, with their
//                                arrays the first time (kept here for the
//                                next showing)
//   { forget: key }              the objects the page no longer holds
//   { id, input }                an event on the canvas, or its new size
self.importScripts('view.js');

// What the view's controls take for the canvas: the page's events are
// dispatched on it, and it says the canvas's size and place as the page last
// gave them. It is its own document, so that the listeners the controls put
// on the document while a drag lasts get the drag's moves.
class CanvasStandIn extends EventTarget {
  constructor({ width, height, left, top }) {
    super();
    this.style = {};
    this.ownerDocument = this;
    this.place({ width, height, left, top });
  }

  place({ width, height, left, top }) {
    this.clientWidth = width;
    this.clientHeight = height;
    this.rect = { left, top, x: left, y: top, width, height, right: left + width, bottom: top + height };
  }

  getBoundingClientRect() {
    return this.rect;
  }

  getRootNode() {
    return this;
  }

  setPointerCapture() {}

  releasePointerCapture() {}

  hasPointerCapture() {
    return false;
  }

  focus() {}
}

let view = null;
let standIn = null;
// The objects the page has shown, by key, with their arrays.
const kept = new Map();

// The next frame, where the worker has frames: the one drawn before it is
// then on the screen.
const nextFrame = () => new Promise((resolve) => (self.requestAnimationFrame ? self.requestAnimationFrame(() => resolve()) : setTimeout(resolve, 0)));

const calls = {
  compileShaders: () => view.compileShaders(),
  resize: (size) => {
    standIn.place(size);
    view.resize();
  },
  setOptions: (options) => view.setOptions(options),
  clear: () => view.clear(),
  reset: () => view.reset(),
  unmark: () => view.unmark(),
  mark: (place) => view.mark(place),
};

function input({ type, size, ...fields }) {
  if (size) {
    standIn.place(size);
    view.resize();
    return;
  }
  const event = new Event(type, { cancelable: true });
  Object.assign(event, fields);
  standIn.dispatchEvent(event);
}

self.onmessage = async ({ data }) => {
  if (data.forget !== undefined) {
    kept.delete(data.forget);
    return;
  }
  const { id } = data;
  try {
    let value;
    if (data.input) {
      input(data.input);
    } else if (data.start) {
      const { canvas, size, pixelRatio, keepDrawing } = data.start;
      standIn = new CanvasStandIn(size);
      view = new self.TolvaranObjectView(canvas, { element: standIn, pixelRatio, keepDrawing });
    } else if (data.call === 'show') {
      if (data.shown) {
        kept.set(data.key, data.shown);
      }
      view.show(kept.get(data.key));
    } else {
      value = calls[data.call](...(data.args ?? []));
    }
    if (data.call !== 'compileShaders') {
      await nextFrame();
    }
    self.postMessage({ id, value });
  } catch (error) {
    self.postMessage({ id, error: error instanceof Error ? error.message : String(error) });
  }
};
