// Text the page did not write (a file's name, an object's, the checker's or
// the tool's words) put into the page's own sentences: each in a <bdi>, so
// that its direction (a right-to-left override in a file name) stays inside
// it and never turns the page's words around it.
export function isolated(text) {
  const bdi = document.createElement('bdi');
  bdi.textContent = text;
  return bdi;
}

// `element`'s text made of `parts`: the page's own words as strings, the
// others as isolated(...).
export function putWords(element, parts) {
  element.replaceChildren(...(typeof parts === 'string' ? [parts] : parts));
}
