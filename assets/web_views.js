// The page's side of the web views: the crop box over the stage (drawn from
// the layout the application sends; its handles and lock reported back), the
// Websites sheet (drawn from its description; its buttons reported as panel
// events), the preview dialog with the viewer (embed/csview.js) inside, and
// reading the application's own assets.

const HANDLES = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'];

function element(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

function button(label, onClick, title) {
  const b = element('button', '', label);
  b.type = 'button';
  if (title) b.title = title;
  b.addEventListener('click', onClick);
  return b;
}

// ---- the crop box ----------------------------------------------------------------

const SVG_NS = 'http://www.w3.org/2000/svg';

// A padlock, its shackle closed or swung open.
function padlock(closed) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 12 14');
  svg.setAttribute('width', '12');
  svg.setAttribute('height', '14');
  const body = document.createElementNS(SVG_NS, 'rect');
  for (const [k, v] of Object.entries({ x: 1, y: 6, width: 10, height: 7.5, rx: 1, fill: 'currentColor' })) {
    body.setAttribute(k, String(v));
  }
  const shackle = document.createElementNS(SVG_NS, 'path');
  shackle.setAttribute('d', closed ? 'M3.2 6V4a2.8 2.8 0 0 1 5.6 0v2' : 'M3.2 6V4a2.8 2.8 0 0 1 5.6 0v-0.5');
  shackle.setAttribute('transform', closed ? '' : 'translate(3.6 -1)');
  shackle.setAttribute('fill', 'none');
  shackle.setAttribute('stroke', 'currentColor');
  shackle.setAttribute('stroke-width', '1.4');
  svg.append(shackle, body);
  return svg;
}

export class CropBoxView {
  constructor(stageBox, appOf) {
    this.appOf = appOf;
    this.root = element('div', 'crop');
    this.root.hidden = true;
    this.frame = element('div', 'crop-frame');
    this.head = element('div', 'crop-head');
    this.label = element('span', 'crop-label');
    this.lock = button('', () => this.appOf()?.cropLock());
    this.lock.className = 'crop-lock';
    this.head.append(this.label, this.lock);
    this.frame.append(this.head);
    for (const name of HANDLES) this.frame.append(this.handle(name));
    this.root.append(this.frame);
    stageBox.append(this.root);
  }

  // A drag on a handle reports its offset from where it started.
  handle(name) {
    const h = element('div', `crop-handle crop-${name}`);
    h.dataset.handle = name;
    let start = null;
    h.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      e.stopPropagation();
      start = [e.clientX, e.clientY];
      h.setPointerCapture(e.pointerId);
      this.appOf()?.cropDrag(name, 'start', 0, 0, e.shiftKey);
    });
    h.addEventListener('pointermove', (e) => {
      if (!start) return;
      this.appOf()?.cropDrag(name, 'move', e.clientX - start[0], e.clientY - start[1], e.shiftKey);
    });
    const end = () => {
      if (!start) return;
      start = null;
      this.appOf()?.cropDrag(name, 'end', 0, 0, false);
    };
    h.addEventListener('pointerup', end);
    h.addEventListener('pointercancel', end);
    return h;
  }

  // {x, y, w, h, head, locked, lockTip}, or '' to hide.
  show(json) {
    const box = json ? JSON.parse(json) : null;
    document.body.classList.toggle('web-view-mode', Boolean(box));
    this.root.hidden = !box;
    if (!box) return;
    Object.assign(this.frame.style, { left: `${box.x}px`, top: `${box.y}px`, width: `${box.w}px`,
      height: `${box.h}px` });
    this.label.textContent = box.head;
    this.lock.replaceChildren(padlock(box.locked));
    this.lock.title = box.lockTip;
    this.lock.classList.toggle('locked', box.locked);
    this.frame.classList.toggle('locked', box.locked);
  }
}

// ---- the Websites sheet ----------------------------------------------------------

const THEMES = [
  ['auto', 'Auto (light or dark, as the visitor\'s system)'],
  ['light', 'Light'],
  ['blueprint', 'Blueprint'],
  ['dark', 'Dark'],
];

export class WebsitesSheet {
  constructor(layer, send) {
    this.layer = layer;
    this.send = send;
    this.box = layer.querySelector('.modal-box');
  }

  get open() {
    return !this.layer.hidden;
  }

  show(json) {
    const sheet = json ? JSON.parse(json) : null;
    this.layer.hidden = !sheet;
    if (!sheet) return;
    const title = element('h2', 'modal-title', sheet.title);
    this.box.replaceChildren(title, ...(sheet.sites ? this.list(sheet) : this.form(sheet)));
    (this.box.querySelector('input, .modal-ok') || this.box.querySelector('button'))?.focus();
  }

  list(sheet) {
    const rows = sheet.sites.map((site) => {
      const row = element('div', 'sheet-site');
      const open = button('', () => this.send('sheet.edit', site.id));
      open.className = 'sheet-site-open';
      open.append(element('span', 'sheet-site-name', site.name), element('span', 'sheet-site-theme', site.theme));
      const remove = button('\u00d7', () => this.send('sheet.remove', site.id), 'Remove this website');
      remove.className = 'sheet-site-remove';
      row.append(open, remove);
      return row;
    });
    const body = rows.length ? rows : [element('p', 'modal-text', sheet.empty)];
    const buttons = element('div', 'modal-buttons');
    const add = button('Add a website', () => this.send('sheet.add', ''));
    add.classList.add('modal-ok');
    buttons.append(add, button('Close', () => this.send('sheet.close', '')));
    return [...body, buttons];
  }

  form(sheet) {
    const name = element('input', 'sheet-name');
    name.type = 'text';
    name.placeholder = 'My website';
    name.value = sheet.name;
    const theme = element('select', 'sheet-theme');
    for (const [value, label] of THEMES) {
      const option = element('option', '', label);
      option.value = value;
      option.selected = value === sheet.theme;
      theme.append(option);
    }
    const transparent = element('input', 'sheet-transparent');
    transparent.type = 'checkbox';
    transparent.checked = Boolean(sheet.transparent);
    const labelled = (text, input) => {
      const l = element('label', 'sheet-field');
      l.append(element('span', '', text), input);
      return l;
    };
    const save = () => this.send('sheet.save', JSON.stringify({ name: name.value, theme: theme.value,
      transparent: transparent.checked }));
    name.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') save();
    });
    const buttons = element('div', 'modal-buttons');
    const ok = button('Save', save);
    ok.classList.add('modal-ok');
    buttons.append(button('Cancel', () => this.send('sheet.cancel', '')), ok);
    const check = element('label', 'sheet-check');
    check.append(transparent, element('span', '', 'Transparent background (the page shows through)'));
    return [labelled('Name', name), labelled('Theme of its illustrations', theme), check, buttons];
  }

  // Escape: back to the list, or closed.
  escape() {
    this.send(this.box.querySelector('.sheet-name') ? 'sheet.cancel' : 'sheet.close', '');
  }
}

// ---- the preview -------------------------------------------------------------------

let viewerLoading = null;

// The viewer script, loaded into the page once.
function loadViewer() {
  if (!viewerLoading) {
    viewerLoading = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'embed/csview.js';
      script.onload = () => resolve(window.CSView);
      script.onerror = () => reject(new Error('embed/csview.js could not be loaded'));
      document.head.append(script);
    });
  }
  return viewerLoading;
}

export class PreviewDialog {
  constructor(layer) {
    this.layer = layer;
    this.title = layer.querySelector('.modal-title');
    this.stage = layer.querySelector('.preview-stage');
    layer.querySelector('.preview-close').addEventListener('click', () => this.close());
  }

  get open() {
    return !this.layer.hidden;
  }

  show(title, width, height, content, configJson) {
    this.title.textContent = title;
    this.layer.hidden = false;
    const holder = element('div', 'csview');
    holder.setAttribute('width', String(width));
    holder.setAttribute('height', String(height));
    holder.setAttribute('content', content);
    holder.setAttribute('title', title);
    this.stage.replaceChildren(holder);
    loadViewer().then((viewer) => {
      viewer.init(JSON.parse(configJson));
      viewer.refresh();
    }, (e) => console.log('cogsmith: the preview could not start:', e));
    this.layer.querySelector('.preview-close').focus();
  }

  close() {
    this.stage.replaceChildren();
    this.layer.hidden = true;
  }
}

// ---- assets ----------------------------------------------------------------------

export function loadAsset(appOf, path, id) {
  fetch(path).then((r) => {
    if (!r.ok) throw new Error(`${path}: ${r.status}`);
    return r.text();
  }).then((text) => appOf()?.assetAnswer(id, text, true), (e) => {
    console.log('cogsmith: an asset could not be read:', e);
    appOf()?.assetAnswer(id, '', false);
  });
}

// Where the stage's tool row ends, in stage pixels.
export function followStageTools(app, { stageBox }) {
  const tools = document.getElementById('stage-tools');
  if (!tools) return;
  const report = () => {
    const bottom = tools.getBoundingClientRect().bottom - stageBox.getBoundingClientRect().top;
    app.setStageTools(Math.max(0, bottom));
  };
  report();
  new ResizeObserver(report).observe(tools);
}
