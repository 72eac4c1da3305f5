// Small helpers for building SVG and HTML elements.
const SVG_NS = 'http://www.w3.org/2000/svg';

export function svgElement(name, attributes = {}, children = []) {
  const element = document.createElementNS(SVG_NS, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  element.append(...children);
  return element;
}

export function show(element, visible) {
  element.classList.toggle('hidden', !visible);
}
