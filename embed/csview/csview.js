// csview.js: shows Cogsmith illustrations on any web page. Every element with
// the class "csview" carries one design in its `content` (or `data-content`)
// attribute; this script finds the elements, and the viewer's core (the
// program's own train, 2D scene and 3D view in WebAssembly) builds and draws
// each picture. This file is only the glue to the page: elements, their
// private subtrees and styles, when to build, when to animate, and the one
// WebGL 2 canvas the 3D pictures share.
//
// Pictures are built lazily (within 300 px of the viewport, visible ones
// first, one per idle period) and only visible pictures animate, in one shared
// frame loop that stops when none does. Every warning starts "csview.js: ".
import createCSViewCore from 'csview-core';
import wasmBinary from 'csview-core-wasm';
import { SceneView } from '../../assets/scene_view.js';
import THEMES from '../../assets/themes.css';
import SCENE_STYLES from '../../assets/scene.css';

const PREFIX = 'csview.js: ';
// The website's settings, written over this text (quotes included) when the
// editor saves a site's copy of the script.
const BUILT_IN = "__CSVIEW_CONFIG__";
const THEME_NAMES = ['light', 'blueprint', 'dark', 'auto'];
const WATCHED = ['class', 'content', 'data-content', 'width', 'height', 'data-width', 'data-height'];
const SVG_NS = 'http://www.w3.org/2000/svg';
const NEAR = '300px';
const NO_WASM = "this page's Content-Security-Policy does not allow WebAssembly, so no illustration can be drawn: "
  + "add 'wasm-unsafe-eval' to its script-src (or default-src) directive";

function warn(text) {
  console.warn(PREFIX + text);
}

// The element box: full width up to the illustration's own, its aspect kept.
const BOX_STYLES = `
:host { display: block; width: 100%; max-width: var(--cv-w, none); aspect-ratio: var(--cv-ar, 16 / 9);
  overflow: hidden; position: relative; }
.cv { position: absolute; inset: 0; overflow: hidden; background: var(--screen, transparent); }
.cv-2d, .cv-3d { position: absolute; inset: 0; width: 100%; height: 100%; display: block; }
`;

// The properties of one theme block of themes.css.
function themeProperties(name) {
  const match = THEMES.match(new RegExp(`:root\\.${name}\\s*\\{([^}]*)\\}`));
  return match ? match[1] : '';
}

function attribute(el, name) {
  const plain = el.getAttribute(name);
  return plain !== null ? plain : el.getAttribute(`data-${name}`);
}

function positive(text) {
  const n = Number(text);
  return text !== null && text.trim() !== '' && Number.isFinite(n) && n > 0 ? n : 0;
}

function start() {
  if (window.CSView) return; // a second copy of the script does nothing

  const config = { theme: 'blueprint', transparent: false };
  const take = (c) => {
    if (!c || typeof c !== 'object') return;
    if (THEME_NAMES.includes(c.theme)) config.theme = c.theme;
    if (c.transparent !== undefined) config.transparent = Boolean(c.transparent);
  };
  if (BUILT_IN.charAt(0) === '{') {
    try {
      take(JSON.parse(BUILT_IN));
    } catch (e) {
      warn(`the built-in settings do not read (${e.message})`);
    }
  }
  take(window.CSViewConfig);
  const script = document.currentScript;
  if (script && script.dataset) {
    if (script.dataset.theme !== undefined) take({ theme: script.dataset.theme });
    if (script.dataset.transparent !== undefined) config.transparent = script.dataset.transparent !== 'false';
  }

  const entries = new Map(); // element → its state
  const shadows = new WeakMap(); // element → its private subtree, kept for a later mount
  const queue = [];
  const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');
  const darkScheme = window.matchMedia('(prefers-color-scheme: dark)');
  let started = false;
  let core = null; // the WebAssembly core once loaded
  let coreFailure = null;
  let coreLoading = null;
  let building = false;
  let scheduled = false;
  let loop = null;
  let lastFrame = null;
  let nearObserver = null;
  let visibleObserver = null;
  let sizeObserver = null;
  let cspBlocked = false;

  // ---- styles ----

  function styleText() {
    let theme = '';
    if (config.theme === 'auto') {
      theme = `:host {${themeProperties('light')}}\n`
        + `@media (prefers-color-scheme: dark) { :host {${themeProperties('dark')}} }\n`;
    } else {
      theme = `:host {${themeProperties(config.theme)}}\n`;
    }
    if (config.transparent) theme += ':host { --screen: transparent; }\n';
    return BOX_STYLES + theme + SCENE_STYLES;
  }
  let sharedSheet = null;
  try {
    sharedSheet = new CSSStyleSheet();
    sharedSheet.replaceSync(styleText());
  } catch {
    sharedSheet = null; // each subtree gets its own copy
  }
  function applyStyles(entry) {
    if (sharedSheet) {
      entry.shadow.adoptedStyleSheets = [sharedSheet];
    } else {
      entry.style = entry.style || document.createElement('style');
      entry.style.textContent = styleText();
      if (!entry.style.parentNode) entry.shadow.prepend(entry.style);
    }
  }
  function restyleAll() {
    if (sharedSheet) sharedSheet.replaceSync(styleText());
    for (const entry of entries.values()) applyStyles(entry);
    recolourAll();
  }

  // ---- sizes ----

  function setSize(el, width, height) {
    el.style.setProperty('--cv-w', `${width}px`);
    el.style.setProperty('--cv-ar', String(width / height));
  }
  function boxSize(entry) {
    const rect = entry.box.getBoundingClientRect();
    if (rect.width >= 1 && rect.height >= 1) return [rect.width, rect.height];
    return [entry.width || 640, entry.height || 360];
  }
  const pixelRatio = () => Math.min(2, window.devicePixelRatio || 1);

  // ---- mounting ----

  function mount(el) {
    if (entries.has(el) || !el.isConnected) return;
    let shadow = shadows.get(el);
    if (!shadow) {
      try {
        shadow = el.attachShadow({ mode: 'closed' });
      } catch {
        warn('this element cannot hold an illustration');
        return;
      }
      shadows.set(el, shadow);
    }
    const box = document.createElement('div');
    box.className = 'cv';
    shadow.append(box);
    const width = positive(attribute(el, 'width'));
    const height = positive(attribute(el, 'height'));
    const entry = {
      el, shadow, box, state: 'waiting', content: attribute(el, 'content') || '',
      attrs: [width, height], sized: width > 0 && height > 0, width, height,
      near: false, visible: false, frames: 0, mode: null, animated: false,
      picture: null, scene: null, canvas: null, context2d: null,
    };
    entries.set(el, entry);
    if (entry.sized) setSize(el, width, height);
    const title = el.getAttribute('title');
    if (title !== null && !el.hasAttribute('role')) {
      el.setAttribute('role', 'img');
      el.setAttribute('aria-label', title);
    }
    applyStyles(entry);
    nearObserver.observe(el);
    visibleObserver.observe(el);
    sizeObserver.observe(el);
  }

  function unmount(el) {
    const entry = entries.get(el);
    if (!entry) return;
    entry.state = 'gone';
    entries.delete(el);
    const at = queue.indexOf(entry);
    if (at >= 0) queue.splice(at, 1);
    nearObserver.unobserve(el);
    visibleObserver.unobserve(el);
    sizeObserver.unobserve(el);
    if (entry.picture) entry.picture.delete();
    entry.picture = null;
    entry.shadow.replaceChildren();
    entry.style = null;
    el.style.removeProperty('--cv-w');
    el.style.removeProperty('--cv-ar');
    updateAnimation();
  }

  function mountAll(root = document) {
    if (root.nodeType === 1 && root.classList.contains('csview')) mount(root);
    for (const el of root.querySelectorAll('.csview')) mount(el);
  }

  // ---- building, one at a time in idle time ----

  function enqueue(entry) {
    if (entry.state !== 'waiting' || !(entry.near || entry.visible)) return;
    entry.state = 'queued';
    queue.push(entry);
    schedule();
  }

  function schedule() {
    if (building || scheduled || queue.length === 0) return;
    scheduled = true;
    const run = () => {
      scheduled = false;
      buildNext();
    };
    if (window.requestIdleCallback) window.requestIdleCallback(run, { timeout: 150 });
    else setTimeout(run, 16);
  }

  async function buildNext() {
    if (building || queue.length === 0) return;
    const at = Math.max(0, queue.findIndex((e) => e.visible));
    const [entry] = queue.splice(at, 1);
    entry.state = 'building';
    building = true;
    try {
      await loadCore();
      if (entry.state === 'building') build(entry);
    } finally {
      building = false;
      schedule();
    }
  }

  function fail(entry, text) {
    entry.state = 'failed';
    if (entry.picture) entry.picture.delete();
    entry.picture = null;
    entry.box.replaceChildren();
    warn(text);
  }

  // What the core calls back for one element.
  function sinkOf(entry) {
    return {
      sceneApply: (bytes) => scene2d(entry).applyText(bytes),
      sceneTransforms: (packed) => scene2d(entry).transforms(packed),
      styleProperty: (name) => getComputedStyle(entry.el).getPropertyValue(name).trim(),
      present: (width, height) => present(entry, width, height),
    };
  }

  function scene2d(entry) {
    if (!entry.scene) {
      const svg = document.createElementNS(SVG_NS, 'svg');
      svg.setAttribute('class', 'cv-2d');
      svg.setAttribute('preserveAspectRatio', 'xMidYMid meet');
      const root = document.createElementNS(SVG_NS, 'g');
      svg.append(root);
      entry.box.append(svg);
      entry.scene = new SceneView(svg, root);
    }
    return entry.scene;
  }

  // A 3D frame was just rendered into the shared canvas's lower-left corner.
  function present(entry, width, height) {
    const shared = core.sharedCanvas;
    if (!entry.canvas) {
      entry.canvas = document.createElement('canvas');
      entry.canvas.className = 'cv-3d';
      entry.box.append(entry.canvas);
      entry.context2d = entry.canvas.getContext('2d');
    }
    if (entry.canvas.width !== width || entry.canvas.height !== height) {
      entry.canvas.width = width;
      entry.canvas.height = height;
    }
    const g = entry.context2d;
    g.clearRect(0, 0, width, height);
    g.drawImage(shared, 0, shared.height - height, width, height, 0, 0, width, height);
  }

  function build(entry) {
    if (coreFailure) {
      fail(entry, coreFailure);
      return;
    }
    const picture = new core.Picture(entry.content, sinkOf(entry));
    entry.picture = picture;
    const decoded = JSON.parse(picture.decoded());
    if (decoded.warning) {
      fail(entry, decoded.warning);
      return;
    }
    entry.mode = decoded.mode;
    entry.animated = decoded.speed > 0;
    entry.width = entry.sized ? entry.width : decoded.width;
    entry.height = entry.sized ? entry.height : decoded.height;
    if (!entry.sized) setSize(entry.el, decoded.width, decoded.height);
    const [width, height] = boxSize(entry);
    entry.drawnSize = [width, height];
    const refused = picture.build(width, height, pixelRatio());
    if (refused) {
      fail(entry, refused);
      return;
    }
    entry.mode = picture.threeD() ? '3d' : '2d';
    const hidden = picture.hideClasses();
    entry.box.className = hidden ? `cv ${hidden}` : 'cv';
    if (!picture.threeD()) {
      const scene = scene2d(entry);
      const [x, y, w, h] = picture.viewBox();
      scene.setViewBox(x, y, w, h);
      scene.setCanvas(width, height);
    }
    entry.state = 'ready';
    picture.draw();
    entry.frames += 1;
    updateAnimation();
  }

  // ---- the core ----

  function loadCore() {
    if (!coreLoading) {
      coreLoading = createCSViewCore({ wasmBinary, print() {}, printErr() {} }).then((loaded) => {
        core = loaded;
        core.onRestored = redrawAll;
      }, (e) => {
        const text = String((e && e.message) || e);
        coreFailure = cspBlocked || /Content.Security.Policy|unsafe-eval/i.test(text)
          ? NO_WASM : `could not start the viewer (${text})`;
      });
    }
    return coreLoading;
  }

  // ---- animation ----

  function animates(entry) {
    return entry.state === 'ready' && entry.animated && entry.visible && !reducedMotion.matches;
  }

  function updateAnimation() {
    let any = false;
    for (const entry of entries.values()) any = any || animates(entry);
    if (any && loop === null) {
      lastFrame = null;
      loop = requestAnimationFrame(tick);
    } else if (!any && loop !== null) {
      cancelAnimationFrame(loop);
      loop = null;
    }
  }

  function tick(now) {
    loop = null;
    const seconds = lastFrame === null ? 0 : Math.min(0.1, Math.max(0, (now - lastFrame) / 1000));
    lastFrame = now;
    let any = false;
    for (const entry of entries.values()) {
      if (!animates(entry)) continue;
      entry.picture.advance(seconds);
      entry.frames += 1;
      any = true;
    }
    if (any) loop = requestAnimationFrame(tick);
  }

  function redraw(entry) {
    if (entry.state !== 'ready' || animates(entry)) return;
    entry.picture.redraw();
    entry.frames += 1;
  }

  function redrawAll() {
    for (const entry of entries.values()) redraw(entry);
  }

  function recolourAll() {
    for (const entry of entries.values()) {
      if (entry.state !== 'ready' || entry.mode !== '3d') continue;
      entry.picture.recolour();
      entry.frames += 1;
    }
  }

  function resized(entry) {
    if (entry.state !== 'ready') return;
    const [width, height] = boxSize(entry);
    if (width === entry.drawnSize[0] && height === entry.drawnSize[1]) return;
    entry.drawnSize = [width, height];
    entry.picture.resize(width, height, pixelRatio());
    if (entry.scene && entry.mode === '2d') entry.scene.setCanvas(width, height);
    redraw(entry);
  }

  // ---- watching the page ----

  function changed(records) {
    for (const el of [...entries.keys()]) if (!el.isConnected) unmount(el);
    const again = new Set();
    for (const record of records) {
      if (record.type === 'childList') {
        for (const node of record.addedNodes) if (node.nodeType === 1) mountAll(node);
      } else if (record.type === 'attributes') {
        const el = record.target;
        const matches = el.classList.contains('csview') && el.isConnected;
        if (entries.has(el)) {
          if (!matches) unmount(el);
          else if (record.attributeName !== 'class') again.add(el);
        } else if (matches) {
          mount(el);
        }
      }
    }
    for (const el of again) {
      const entry = entries.get(el);
      const width = positive(attribute(el, 'width'));
      const height = positive(attribute(el, 'height'));
      if (entry && entry.content === (attribute(el, 'content') || '') && entry.attrs[0] === width
        && entry.attrs[1] === height) continue;
      unmount(el);
      mount(el);
    }
  }

  function startViewer() {
    if (started) return;
    started = true;
    document.addEventListener('securitypolicyviolation', (e) => {
      if (/eval/.test(e.blockedURI || '')) cspBlocked = true;
    });
    const seen = (key) => (items) => {
      for (const item of items) {
        const entry = entries.get(item.target);
        if (!entry) continue;
        entry[key] = item.isIntersecting;
        if (key === 'visible') updateAnimation();
        enqueue(entry);
      }
    };
    nearObserver = new IntersectionObserver(seen('near'), { rootMargin: NEAR });
    visibleObserver = new IntersectionObserver(seen('visible'));
    sizeObserver = new ResizeObserver((items) => {
      for (const item of items) {
        const entry = entries.get(item.target);
        if (entry) resized(entry);
      }
    });
    new MutationObserver(changed).observe(document.documentElement, {
      childList: true, subtree: true, attributes: true, attributeFilter: WATCHED,
    });
    reducedMotion.addEventListener('change', updateAnimation);
    darkScheme.addEventListener('change', () => {
      if (config.theme === 'auto') recolourAll();
    });
    loadCore();
    mountAll();
  }

  function safeStart() {
    try {
      startViewer();
    } catch (e) {
      console.error('csview.js:', e);
    }
  }

  window.CSView = {
    version: '1',
    init(c) {
      take(c);
      if (!started) safeStart();
      else restyleAll();
    },
    mount(el) {
      safeStart();
      mount(el);
    },
    unmount(el) {
      unmount(el);
    },
    refresh() {
      if (!started) {
        safeStart();
        return;
      }
      mountAll();
      redrawAll();
    },
    status() {
      return {
        animating: loop !== null,
        illustrations: [...entries.values()].map((e) => ({
          element: e.el, state: e.state, mode: e.mode, animated: e.animated, visible: e.visible, frames: e.frames,
        })),
      };
    },
  };

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', safeStart);
  else safeStart();
}

start();
