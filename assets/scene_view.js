// The 2D scene in the page: SVG nodes keyed by the editor's ids. The editor
// sends keyed changes after a refresh and packed transforms every frame; this
// only applies them.

const SVG_NS = 'http://www.w3.org/2000/svg';
const XLINK_NS = 'http://www.w3.org/1999/xlink';

export class SceneView {
  constructor(svg, rootGroup) {
    this.svg = svg;
    this.nodes = new Map([[0, rootGroup]]);
    this.viewBox = null;
    this.canvas = { width: 0, height: 0 };
  }

  setAttr(el, name, value) {
    // A transform written as text replaces the list the frames update in place.
    if (name === 'transform') el.csTransform = undefined;
    if (name.startsWith('xlink:')) {
      if (value === '') el.removeAttributeNS(XLINK_NS, name.slice(6));
      else el.setAttributeNS(XLINK_NS, name, value);
    } else if (value === '') {
      el.removeAttribute(name);
    } else {
      el.setAttribute(name, value);
    }
  }

  forget(el) {
    if (el.csId !== undefined) this.nodes.delete(el.csId);
    for (const child of el.querySelectorAll('*')) {
      if (child.csId !== undefined) this.nodes.delete(child.csId);
    }
  }

  // The changes as JSON text, or as its UTF-8 bytes (a view into the
  // editor's memory that is only valid during this call, so decoded at once).
  applyText(text) {
    if (typeof text !== 'string') {
      this.decoder = this.decoder || new TextDecoder();
      text = this.decoder.decode(text);
    }
    this.apply(JSON.parse(text));
  }

  // [["c", id, parent, before, tag, attrs], ["s", id, attrs], ["r", id], ["m", id, before]]
  apply(changes) {
    for (const change of changes) {
      const [op, id] = change;
      if (op === 'c') {
        const [, , parentId, beforeId, tag, attrs] = change;
        const parent = this.nodes.get(parentId);
        if (!parent) continue;
        const el = document.createElementNS(SVG_NS, tag);
        el.csId = id;
        for (const [name, value] of attrs) this.setAttr(el, name, value);
        const before = beforeId >= 0 ? this.nodes.get(beforeId) : null;
        parent.insertBefore(el, before && before.parentNode === parent ? before : null);
        this.nodes.set(id, el);
      } else if (op === 's') {
        const el = this.nodes.get(id);
        if (!el) continue;
        for (const [name, value] of change[2]) this.setAttr(el, name, value);
      } else if (op === 'r') {
        const el = this.nodes.get(id);
        if (!el) continue;
        this.forget(el);
        el.remove();
      } else if (op === 'm') {
        const el = this.nodes.get(id);
        if (!el || !el.parentNode) continue;
        const before = change[2] >= 0 ? this.nodes.get(change[2]) : null;
        el.parentNode.insertBefore(el, before && before.parentNode === el.parentNode ? before : null);
      }
    }
  }

  // [id, a, b, c, d, e, f] per node. Each node keeps one SVGTransform that is
  // set from a reused matrix: no text is formatted or parsed per frame, which
  // for the hundreds of parts and links that move every frame is most of the
  // cost of drawing one.
  transforms(packed) {
    const m = this.matrix || (this.matrix = this.svg.createSVGMatrix());
    for (let i = 0; i + 6 < packed.length; i += 7) {
      const el = this.nodes.get(packed[i]);
      if (!el) continue;
      m.a = packed[i + 1];
      m.b = packed[i + 2];
      m.c = packed[i + 3];
      m.d = packed[i + 4];
      m.e = packed[i + 5];
      m.f = packed[i + 6];
      const held = el.csTransform;
      if (held) {
        held.setMatrix(m);
      } else if (el.transform) {
        const list = el.transform.baseVal;
        list.initialize(this.svg.createSVGTransformFromMatrix(m));
        el.csTransform = list.getItem(0);
      } else {
        el.setAttribute('transform', `matrix(${m.a} ${m.b} ${m.c} ${m.d} ${m.e} ${m.f})`);
      }
    }
  }

  setViewBox(x, y, w, h) {
    this.viewBox = { x, y, w, h };
    this.svg.setAttribute('viewBox', `${x} ${y} ${w} ${h}`);
    this.updatePixel();
  }

  setCanvas(width, height) {
    this.canvas = { width, height };
    this.updatePixel();
  }

  // One screen pixel in scene units: the style sheet draws every line width
  // and dash as a multiple of it, so lines keep their thickness at every zoom.
  updatePixel() {
    const vb = this.viewBox;
    const { width, height } = this.canvas;
    if (!vb || width <= 0 || height <= 0) return;
    const px = Math.max(vb.w / width, vb.h / height);
    if (Number.isFinite(px) && px > 0) this.svg.style.setProperty('--px', String(px));
  }
}
