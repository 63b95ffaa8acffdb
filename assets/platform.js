// The page's side of the application: it implements the platform the editor
// (compiled to WebAssembly) runs on, and forwards the page's events to it.
// It stays thin on purpose: every decision is the editor's; this file only
// applies scene changes to the SVG, stores, times, shows and forwards.
//
// Bundled into one classic script that the page loads in its <head>, so the
// root's theme classes are in place before the first paint.

import { CornerView } from './corner_view.js';
import { installMenuBar } from './menu_bar.js';
import { PanelView } from './panel_view.js';
import { SceneView } from './scene_view.js';
import { followPixelRatio, forwardStage3d } from './stage3d.js';
import { CropBoxView, PreviewDialog, WebsitesSheet, followStageTools, loadAsset } from './web_views.js';

const VIEWCLASS_KEY = 'cs3.viewclass';
const DEFAULT_VIEWCLASS = 'blueprint';

const scriptUrl = document.currentScript ? document.currentScript.src : document.baseURI;
const root = document.documentElement;

// ---- local storage: every access guarded; a failure reads as nothing ------

function storageRead(key) {
  try {
    const value = window.localStorage.getItem(key);
    return typeof value === 'string' ? value : null;
  } catch {
    return null;
  }
}

function storageWrite(key, value) {
  try {
    window.localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

// ---- the root's classes ------------------------------------------------------
// The editor owns the theme and hide classes; other classes on the root (the
// host's "app" and "os-…") are left alone.

let ownedClasses = [];

function setRootClass(classes) {
  const next = String(classes).split(/\s+/).filter(Boolean);
  for (const c of ownedClasses) if (!next.includes(c)) root.classList.remove(c);
  for (const c of next) root.classList.add(c);
  ownedClasses = next;
}

// Before the first paint: the classes stored last time, so the stage never
// shows in the wrong theme. The markup's own class is the default.
ownedClasses = [...root.classList];
setRootClass(storageRead(VIEWCLASS_KEY) ?? DEFAULT_VIEWCLASS);

// ---- message boxes: a dimmed layer with a box, one at a time -------------

class MessageBoxes {
  constructor(layer) {
    this.layer = layer;
    this.queue = [];
    this.title = layer.querySelector('.modal-title');
    this.text = layer.querySelector('.modal-text');
    this.field = layer.querySelector('.modal-field');
    this.ok = layer.querySelector('.modal-ok');
    this.ok.addEventListener('click', () => this.close());
    layer.addEventListener('pointerdown', (e) => {
      if (e.target === layer) this.close();
    });
  }

  get open() {
    return !this.layer.hidden;
  }

  // `selectable`: a text shown below in a read-only field, selected for
  // copying by hand (a share link); `button`: the one button's label.
  show(title, text, selectable = '', button = 'OK') {
    this.queue.push({ title, text, selectable, button });
    if (!this.open) this.next();
  }

  next() {
    const box = this.queue.shift();
    if (!box) {
      this.layer.hidden = true;
      return;
    }
    this.title.textContent = box.title;
    this.text.textContent = box.text;
    this.ok.textContent = box.button || 'OK';
    this.layer.hidden = false;
    if (this.field) {
      this.field.value = box.selectable || '';
      this.field.hidden = !box.selectable;
    }
    if (box.selectable && this.field) {
      this.field.focus();
      this.field.select();
    } else {
      this.ok.focus();
    }
  }

  close() {
    if (this.open) this.next();
  }
}

// ---- scroll bars ---------------------------------------------------------------
// Where scroll bars take room (measured once on a hidden scrolling box), the
// root says so, and every element being scrolled carries "scrolling" until a
// second after its last scroll event, so the style sheet can show thin bars
// only while they are in use.

function markScrollbars() {
  const probe = document.createElement('div');
  probe.style.cssText = 'position:absolute;top:-9999px;width:100px;height:100px;overflow:scroll;visibility:hidden';
  document.body.append(probe);
  const classic = probe.offsetWidth - probe.clientWidth > 0;
  probe.remove();
  if (!classic) return;
  root.classList.add('classic-scrollbars');
  const timers = new WeakMap();
  document.addEventListener('scroll', (e) => {
    const el = e.target === document ? document.scrollingElement : e.target;
    if (!(el instanceof Element)) return;
    el.classList.add('scrolling');
    clearTimeout(timers.get(el));
    timers.set(el, setTimeout(() => el.classList.remove('scrolling'), 1000));
  }, { capture: true, passive: true });
}

// ---- the share-link import dialog ------------------------------------------
// The page only shows it and hands the pasted text over; whether it reads,
// and what the message line says, is the application's answer.

class ImportDialog {
  constructor(layer) {
    this.layer = layer;
    this.title = layer.querySelector('.modal-title');
    this.text = layer.querySelector('.modal-text');
    this.field = layer.querySelector('.import-field');
    this.message = layer.querySelector('.modal-message');
    this.note = layer.querySelector('.modal-note');
    this.submit = null;
    layer.querySelector('.import-open').addEventListener('click', () => this.open_());
    layer.querySelector('.import-cancel').addEventListener('click', () => this.close());
    layer.addEventListener('pointerdown', (e) => {
      if (e.target === layer) this.close();
    });
    this.field.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && !e.shiftKey) {
        e.preventDefault();
        this.open_();
      }
    });
  }

  get open() {
    return !this.layer.hidden;
  }

  show(title, text, placeholder, note, submit) {
    this.title.textContent = title;
    this.text.textContent = text;
    this.field.value = '';
    this.field.placeholder = placeholder;
    this.message.textContent = '';
    this.note.textContent = note;
    this.note.hidden = !note;
    this.submit = submit;
    this.layer.hidden = false;
    this.field.focus();
  }

  open_() {
    if (!this.submit) return;
    const answer = this.submit(this.field.value);
    if (answer.close) this.close();
    else this.message.textContent = answer.message || '';
  }

  close() {
    this.layer.hidden = true;
    this.submit = null;
  }
}

// ---- the host bridge: absent in an ordinary browser -------------------------
// A host either injects `window.cogsmithBridge` ({invoke(name, args, extra) →
// Promise}, extra = {headers, body}) before the page runs, or registers a
// WebKit script message handler "cogsmith" that answers ({command, args,
// headers, bodyBase64} → Promise of the result). `headers` is an object of
// strings; the body (a Uint8Array to `invoke`) is present only for commands
// that carry bytes.

function base64(bytes) {
  let text = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + chunk));
  }
  return btoa(text);
}

function findBridge() {
  const given = window.cogsmithBridge;
  if (given && typeof given.invoke === 'function') return given;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.cogsmith;
  if (handler && typeof handler.postMessage === 'function') {
    return {
      invoke: (name, args, extra = {}) => {
        const message = { command: name, args, headers: extra.headers || {} };
        // The message channel would turn a typed array into an object with one
        // key per byte; the bytes cross as base64 text instead.
        if (extra.body !== undefined) message.bodyBase64 = base64(extra.body);
        return handler.postMessage(message);
      },
    };
  }
  return null;
}

function hostCall(bridge, name, args) {
  Promise.resolve()
    .then(() => bridge.invoke(name, args, { headers: {} }))
    .catch((e) => console.log(`${name}:`, e));
}

// ---- links: where an address goes ---------------------------------------------
// Decided in `linkRoute` and nowhere else, for every way the page asks for an
// address: a click on a link, window.open, and the application's openUrl.

const Route = Object.freeze({
  PAGE: 'page', // the browser follows it in the page as usual (a share link's fragment too)
  HELP: 'help', // the host's manual window
  BROWSER: 'browser', // the system's browser, through the host
  TAB: 'tab', // a new browser tab (no host)
  NONE: 'none', // nowhere
});

function sameOrigin(url) {
  return url.protocol === location.protocol && url.host === location.host;
}

// `newWindow`: the address is wanted in another window (window.open, a link
// whose target names one, openUrl); `webOnly`: only http and https may go
// anywhere (openUrl); `hosted`: a desktop host is there. With a host, the
// manual goes to the host's manual window, other web sites to the system's
// browser, an ordinary link within the site stays with the page; without
// one the browser handles everything but openUrl itself.
function linkRoute(url, { newWindow, webOnly = false, hosted }) {
  const web = url.protocol === 'http:' || url.protocol === 'https:';
  if (webOnly && !web) return Route.NONE;
  if (!hosted) return newWindow ? Route.TAB : Route.PAGE;
  if (sameOrigin(url)) {
    if (!newWindow) return Route.PAGE;
    return url.pathname.endsWith('help.html') ? Route.HELP : Route.NONE;
  }
  return web ? Route.BROWSER : Route.NONE;
}

function followRoute(bridge, url, route) {
  if (route === Route.HELP) hostCall(bridge, 'open_help_window', {});
  else if (route === Route.BROWSER) hostCall(bridge, 'open_url', { url: url.href });
  else if (route === Route.TAB) window.open(url.href, '_blank', 'noopener');
}

function parseAddress(href) {
  try {
    return new URL(String(href), location.href);
  } catch {
    return null;
  }
}

// With a host, window.open and clicked links go through the route.
function installLinkRouting(bridge) {
  window.open = (href) => {
    const url = parseAddress(href);
    if (url) followRoute(bridge, url, linkRoute(url, { newWindow: true, hosted: true }));
    return null;
  };
  document.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0) return;
    const link = e.target instanceof Element ? e.target.closest('a[href]') : null;
    const url = link ? parseAddress(link.href) : null;
    if (!url) return;
    const target = (link.getAttribute('target') || '').toLowerCase();
    const newWindow = target !== '' && target !== '_self' && target !== '_top' && target !== '_parent';
    const route = linkRoute(url, { newWindow, hosted: true });
    if (route === Route.PAGE) return;
    e.preventDefault();
    followRoute(bridge, url, route);
  }, true);
}

// The application's openUrl: web addresses only, in another window.
function openUrl(bridge, address) {
  const url = new URL(address, location.href); // "help.html": the page's own manual
  followRoute(bridge, url, linkRoute(url, { newWindow: true, webOnly: true, hosted: bridge !== null }));
}

// The share link's fragment ("#c3:…"): the application reads it at its start
// and again whenever it changes.
function locationFragment() {
  return location.hash.replace(/^#/, '');
}

function watchLocationFragment(app) {
  window.addEventListener('hashchange', () => app.openLinkFromLocation());
}

function platformWord() {
  const p = navigator.platform || '';
  if (p.includes('Mac')) return 'mac';
  if (p.includes('Win')) return 'win';
  return 'linux';
}

// What counts as typing: text fields (not sliders or check boxes), text
// areas and editable content; selection lists are their own kind.
const TEXT_INPUTS = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number']);

function focusKind() {
  const el = document.activeElement;
  if (!el || el === document.body) return 'stage';
  if (el.isContentEditable || el.tagName === 'TEXTAREA') return 'text';
  if (el.tagName === 'INPUT') return TEXT_INPUTS.has((el.type || 'text').toLowerCase()) ? 'text' : 'control';
  if (el.tagName === 'SELECT') return 'list';
  return 'control';
}

function reportFailure(boxes, error) {
  console.error('cogsmith:', error);
  const text = error && error.message ? error.message : String(error);
  boxes.show('Cogsmith could not start', text);
}

// ---- the platform object the application calls -------------------------------
// None of its functions may throw: a throw would cross into the WebAssembly
// module. `appOf()` is the application once it is loaded, null before.

function guarded(fn, fallback) {
  return (...args) => {
    try {
      return fn(...args);
    } catch (e) {
      console.error('cogsmith platform:', e);
      return fallback;
    }
  };
}

function timerFunctions(appOf) {
  const timers = new Map();
  return {
    now: guarded(() => performance.now(), 0),
    timerStart: guarded((delay, id) => {
      timers.set(id, setTimeout(() => {
        timers.delete(id);
        appOf()?.timerFired(id);
      }, Math.max(0, delay)));
    }),
    timerCancel: guarded((id) => {
      clearTimeout(timers.get(id));
      timers.delete(id);
    }),
  };
}

// A command to the host; its answer (or failure) goes back to the application.
function sendHostCommand(bridge, appOf, name, argsJson, id, headersJson, body) {
  // The body's view points into the module's memory: copy it now.
  const extra = { headers: headersJson ? JSON.parse(headersJson) : {} };
  if (body !== undefined && body !== null) extra.body = new Uint8Array(body);
  Promise.resolve()
    .then(() => {
      if (!bridge) throw new Error('no host');
      return bridge.invoke(name, JSON.parse(argsJson), extra);
    })
    .then((result) => appOf()?.hostAnswer(id, JSON.stringify(result ?? null), ''),
      (error) => appOf()?.hostAnswer(id, '', String((error && error.message) || error || 'failed')));
}

// id 0: nobody waits for the outcome; otherwise it is reported back.
function copyText(appOf, text, id) {
  const answer = (ok) => {
    if (id) appOf()?.clipboardAnswer(id, ok);
  };
  if (!navigator.clipboard) {
    answer(false);
    return;
  }
  navigator.clipboard.writeText(text).then(() => answer(true), (e) => {
    console.log('copy failed:', e);
    answer(false);
  });
}

function downloadFile(name, mime, bytes) {
  const blob = new Blob([bytes.slice()], { type: mime || 'application/octet-stream' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// 2D shows the scene; 3D the canvas, or the note where it cannot be drawn.
function showStage(parts, mode, note) {
  const is3d = mode === '3d';
  // Over the 3D canvas the 2D stage keeps only its bottom line (the class
  // hides the rest); beside the note it goes. The style sheet's display would
  // beat `hidden`.
  const over3d = is3d && !note;
  parts.svg.style.display = is3d && !over3d ? 'none' : '';
  parts.svg.classList.toggle('in3d', over3d);
  if (parts.canvas3d) parts.canvas3d.hidden = !is3d || Boolean(note);
  if (!parts.stageNote) return;
  parts.stageNote.replaceChildren(...String(note || '').split('\n').filter(Boolean).map((line) => {
    const p = document.createElement('p');
    p.textContent = line;
    return p;
  }));
  parts.stageNote.hidden = !is3d || !note;
}

function makePlatform(parts, bridge, appOf) {
  const { scene, boxes, importDialog, panel, tools, corner } = parts;
  panel.send = (key, event, text, shift) => {
    const app = appOf();
    return app ? JSON.parse(app.panelEvent(String(key), String(event), String(text), Boolean(shift))) : null;
  };
  tools.send = panel.send;
  corner.send = panel.send;
  parts.sheet.send = (key, text) => panel.send(key, 'click', text, false);
  parts.crop.appOf = appOf;
  return {
    storageRead: guarded(storageRead, null),
    storageWrite: guarded(storageWrite, false),
    ...timerFunctions(appOf),
    hostPresent: guarded(() => bridge !== null, false),
    hostCommand: guarded((...args) => sendHostCommand(bridge, appOf, ...args)),
    copyText: guarded((text, id) => copyText(appOf, text, id)),
    openUrl: guarded((url) => openUrl(bridge, url)),
    log: guarded((line) => console.log(line)),
    setRootClass: guarded(setRootClass),
    styleProperty: guarded((name) => getComputedStyle(parts.appRoot).getPropertyValue(name).trim(), ''),
    setViewBox: guarded((x, y, w, h) => scene.setViewBox(x, y, w, h)),
    showMessage: guarded((title, text) => boxes.show(title, text)),
    showDialog: guarded((title, text, selectable, button) => boxes.show(title, text, selectable, button)),
    showImportDialog: guarded((title, text, placeholder, note) => importDialog.show(title, text, placeholder, note,
      (pasted) => JSON.parse(appOf().importLink(String(pasted))))),
    locationFragment: guarded(locationFragment, ''),
    showStage: guarded((mode, note) => showStage(parts, mode, note)),
    saveFile: guarded(downloadFile),
    sceneApply: guarded((text) => scene.applyText(text)),
    sceneTransforms: guarded((packed) => scene.transforms(packed)),
    panelApply: guarded((text) => panel.applyText(text)),
    toolsApply: guarded((text) => tools.applyText(text)),
    cornerApply: guarded((info, manual, theme) => corner.apply(info, manual, theme)),
    cropBox: guarded((json) => parts.crop.show(json)),
    loadAsset: guarded((path, id) => loadAsset(appOf, path, id)),
    showPreview: guarded((title, w, h, content, config) => parts.preview.show(title, w, h, content, config)),
    showSheet: guarded((json) => parts.sheet.show(json)),
  };
}

// ---- start: the steps, in order ----------------------------------------------

// The page's parts the platform works on.
function findParts() {
  const svg = document.getElementById('stage');
  return {
    appRoot: document.getElementById('app'),
    svg,
    stageBox: document.getElementById('stage-box'),
    canvas3d: document.getElementById('stage3d'),
    stageNote: document.getElementById('stage-note'),
    boxes: new MessageBoxes(document.getElementById('modal')),
    importDialog: new ImportDialog(document.getElementById('import')),
    scene: new SceneView(svg, document.getElementById('scene')),
    panel: new PanelView(document.getElementById('panel'), () => null),
    tools: new PanelView(document.getElementById('stage-tools'), () => null),
    corner: new CornerView(document.getElementById('info-box'), document.getElementById('manual'), () => null),
    crop: new CropBoxView(document.getElementById('stage-box'), () => null),
    sheet: new WebsitesSheet(document.getElementById('sheet'), () => null),
    preview: new PreviewDialog(document.getElementById('preview')),
  };
}

// Inside a desktop host: its classes on the root, and links routed to it.
function joinHost(bridge) {
  root.classList.add('app', `os-${platformWord()}`);
  installLinkRouting(bridge);
}

// Until the application is ready, the host's events have nowhere to go.
function dropHostEventsUntilReady() {
  window.cogsmith = {
    ready: () => false,
    hostEvent: (name) => {
      console.log('cogsmith: host event before the application is ready, dropped:', name);
      return false;
    },
  };
}

// The WebAssembly application, or null (reported) when it cannot load.
async function loadApplication(platform, boxes) {
  try {
    const { default: factory } = await import(new URL('cogsmith_app.js', scriptUrl).href);
    const module = await factory();
    return new module.App(platform);
  } catch (e) {
    reportFailure(boxes, e);
    return null;
  }
}

// The stage box's size, which the 2D scene and the 3D canvas both fill (the
// one that is hidden has no size of its own).
function followCanvasSize(app, { stageBox, scene }) {
  const canvasSize = () => {
    const rect = stageBox.getBoundingClientRect();
    scene.setCanvas(rect.width, rect.height);
    app.setCanvasSize(rect.width, rect.height);
  };
  canvasSize();
  new ResizeObserver(canvasSize).observe(stageBox);
}

// The window's width decides whether the manual panel fits beside the stage.
function followWindowWidth(app) {
  const width = () => app.setWindowWidth(window.innerWidth);
  width();
  window.addEventListener('resize', width);
}

function forwardKeys(app, { boxes, importDialog, sheet, preview }) {
  window.addEventListener('keydown', (e) => {
    const modalOpen = boxes.open || importDialog.open || sheet.open || preview.open;
    if (modalOpen && e.key === 'Escape') {
      // Escape closes the top dialog and goes no further.
      if (importDialog.open) importDialog.close();
      else if (boxes.open) boxes.close();
      else if (preview.open) preview.close();
      else sheet.escape();
      e.preventDefault();
      return;
    }
    if (app.keyDown(e.key, e.ctrlKey, e.metaKey, e.altKey, e.shiftKey, focusKind(), modalOpen)) e.preventDefault();
  });
}

// The scene writes data-id on object groups and markers, data-member on markers.
function pickedId(target) {
  const el = target instanceof Element ? target.closest('[data-id]') : null;
  const id = el ? Number(el.getAttribute('data-id')) : 0;
  return Number.isInteger(id) && id > 0 ? id : 0;
}

function pickedMember(target) {
  const el = target instanceof Element ? target.closest('[data-member]') : null;
  return el ? el.getAttribute('data-member') || '' : '';
}

// The stage's pointer and wheel, forwarded in canvas pixels.
function forwardPointer(app, svg) {
  const local = (e) => {
    const rect = svg.getBoundingClientRect();
    return [e.clientX - rect.left, e.clientY - rect.top];
  };
  let activePointer = null;
  svg.addEventListener('pointerdown', (e) => {
    if (activePointer !== null) return;
    const [x, y] = local(e);
    app.pointerDown(e.button, x, y, pickedId(e.target), pickedMember(e.target));
    if (e.button === 0 || e.button === 1) {
      activePointer = e.pointerId;
      try {
        svg.setPointerCapture(e.pointerId);
      } catch {
        // a pointer that is already gone: the release still arrives
      }
      svg.classList.add('pressed');
      if (e.button === 1) e.preventDefault(); // no autoscroll
    }
  });
  svg.addEventListener('pointermove', (e) => {
    if (e.pointerId !== activePointer) return;
    const [x, y] = local(e);
    app.pointerMove(x, y);
  });
  const release = (cancelled) => (e) => {
    if (e.pointerId !== activePointer) return;
    activePointer = null;
    svg.classList.remove('pressed');
    if (cancelled) app.pointerCancel();
    else app.pointerUp();
  };
  svg.addEventListener('pointerup', release(false));
  svg.addEventListener('pointercancel', release(true));
  svg.addEventListener('dblclick', (e) => {
    e.preventDefault();
    app.doubleClick();
  });
  // Not passive: the page itself must not scroll or zoom under the stage.
  svg.addEventListener('wheel', (e) => {
    e.preventDefault();
    const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? svg.getBoundingClientRect().height : 1;
    const [x, y] = local(e);
    app.wheel(e.deltaY * unit, e.ctrlKey, x, y);
  }, { passive: false });
}

function forwardPageHidden(app) {
  const hidden = () => app.pageHidden();
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') hidden();
  });
  window.addEventListener('pagehide', hidden);
}

// What one display-refresh callback runs; the stage shows itself on the
// first frame after the start, never half built.
function frameRunner(app, appRoot) {
  return (now) => {
    app.frame(now);
    if (appRoot.classList.contains('loading') && app.ready()) appRoot.classList.remove('loading');
  };
}

// A host's menu event: Undo and Redo in a text field are the field's own.
function textFieldEdit(name, text) {
  if (name !== 'menu' || focusKind() !== 'text') return false;
  let id = null;
  try {
    id = JSON.parse(text);
  } catch {
    return false;
  }
  if (id !== 'undo' && id !== 'redo') return false;
  document.execCommand(id);
  return true;
}

// The handle a host (menu events) and the page's tests use.
function exposeHandle(app, runFrame) {
  window.cogsmith = {
    step: (now) => runFrame(now),
    edit: (objectId, field, value) => app.editField(objectId, String(field), JSON.stringify(value ?? null)),
    view: () => JSON.parse(app.viewJson()),
    state: () => JSON.parse(app.stateJson()),
    run: (id) => app.runCommand(id),
    ready: () => app.ready(),
    rootClass: () => app.rootClass(),
    document: () => JSON.parse(app.documentJson()),
    ui: () => JSON.parse(app.uiJson()),
    view3d: () => JSON.parse(app.view3dJson()),
    webViews: () => JSON.parse(app.webViewsJson()),
    project3d: (x, y, z) => JSON.parse(app.project3d(x, y, z)),
    // [[x, y], ...] in CSS pixels of the 3D canvas → [[r, g, b, a], ...]
    sample3d: (points) => JSON.parse(app.sample3d(JSON.stringify(points))),
    // The host's events: payloadJson is the payload as JSON text ("null" when
    // there is none).
    hostEvent: (name, payloadJson) => {
      const text = typeof payloadJson === 'string' ? payloadJson : JSON.stringify(payloadJson ?? null);
      if (textFieldEdit(name, text)) return true;
      app.hostEvent(String(name), text);
      return true;
    },
  };
}

// The display refresh drives the clock.
function driveFrames(runFrame) {
  const frame = (now) => {
    runFrame(now);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

async function startApplication() {
  markScrollbars();
  const parts = findParts();
  const bridge = findBridge();
  if (bridge) joinHost(bridge);
  dropHostEventsUntilReady();
  let app = null;
  const platform = makePlatform(parts, bridge, () => app);
  app = await loadApplication(platform, parts.boxes);
  if (!app) return;
  installMenuBar({ app, platform, parts, focusKind }); // a plain browser's own menu bar
  followCanvasSize(app, parts);
  followStageTools(app, parts);
  followWindowWidth(app);
  forwardKeys(app, parts);
  forwardPointer(app, parts.svg);
  if (parts.canvas3d) forwardStage3d(app, parts.canvas3d);
  followPixelRatio(app);
  watchLocationFragment(app);
  forwardPageHidden(app);
  const runFrame = frameRunner(app, parts.appRoot);
  exposeHandle(app, runFrame);
  app.start();
  driveFrames(runFrame);
}

function boot() {
  startApplication().catch((e) => console.error('cogsmith:', e));
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', boot, { once: true });
else boot();
