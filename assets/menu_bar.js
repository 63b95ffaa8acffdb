// The page's own menu bar, for a plain browser, where no desktop host puts
// its native menu around the page. It renders what the application hands it
// (menus, submenus, check marks, enabled states, key hints) and forwards
// clicks and key presses; which items there are, what they do, what is
// enabled or checked and which keys stand for which item are all the
// application's (app/page_menu.h). The same goes for the file commands'
// question box and file chooser: the page shows them and hands the answer
// back. Inside the desktop program the model says the bar is not shown, and
// nothing of it appears.

const CHECK_MARK = '\u2713';
const SUBMENU_ARROW = '\u25B8';

function guarded(fn) {
  return (...args) => {
    try {
      return fn(...args);
    } catch (e) {
      console.error('cogsmith menu bar:', e);
      return undefined;
    }
  };
}

function element(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

// ---- the question box: a message, a detail and the buttons it is given ----

class QuestionBox {
  constructor(layer, answer) {
    this.layer = layer;
    this.title = layer.querySelector('.modal-title');
    this.detail = layer.querySelector('.modal-text');
    this.buttons = layer.querySelector('.modal-buttons');
    this.send = answer;
    this.id = 0;
    layer.addEventListener('pointerdown', (e) => {
      if (e.target === layer) this.answer('cancel');
    });
  }

  get open() {
    return !this.layer.hidden;
  }

  show(question, id) {
    if (this.id) this.answer('cancel');
    this.id = id;
    this.title.textContent = question.message;
    this.detail.textContent = question.detail;
    const buttons = question.buttons.map((b) => {
      const button = element('button', b.main ? 'modal-ok' : '', b.label);
      button.type = 'button';
      button.dataset.answer = b.answer;
      button.addEventListener('click', () => this.answer(b.answer));
      return button;
    });
    this.buttons.replaceChildren(...buttons);
    this.layer.hidden = false;
    (this.buttons.querySelector('.modal-ok') || buttons[0])?.focus();
  }

  // Closed before the application hears of it: the answer may ask again.
  answer(which) {
    const id = this.id;
    this.id = 0;
    this.layer.hidden = true;
    if (id) this.send(id, which);
  }
}

// ---- the file chooser: the chosen file's name and text, or null ------------

class FileChooser {
  constructor(input, answer) {
    this.input = input;
    this.send = answer;
    this.id = 0;
    input.addEventListener('change', () => this.picked());
    input.addEventListener('cancel', () => this.answer(null));
  }

  open(accept, id, maxBytes) {
    if (this.id) this.answer(null);
    this.id = id;
    this.maxBytes = maxBytes;
    this.input.accept = accept;
    this.input.value = '';
    this.input.click();
  }

  picked() {
    const file = this.input.files && this.input.files[0];
    if (!file) {
      this.answer(null);
      return;
    }
    if (file.size > this.maxBytes) {
      this.answer({ name: file.name, tooLarge: file.size });
      return;
    }
    file.text().then((text) => this.answer({ name: file.name, text }), (e) => {
      console.log('open: the file could not be read:', e);
      this.answer(null);
    });
  }

  answer(value) {
    const id = this.id;
    this.id = 0;
    if (id) this.send(id, value);
  }
}

// ---- the bar ------------------------------------------------------------------

class MenuBar {
  constructor(nav, bar) {
    this.nav = nav;
    this.bar = bar;
    this.tops = [];
    this.openIndex = -1;
    document.addEventListener('pointerdown', (e) => {
      if (this.isOpen && !nav.contains(e.target)) this.close();
    }, true);
    window.addEventListener('blur', () => this.close());
  }

  get isOpen() {
    return this.openIndex >= 0;
  }

  model() {
    return JSON.parse(this.bar.modelJson());
  }

  render(model) {
    this.tops = model.menus.map((menu, index) => this.top(menu, index));
    this.nav.replaceChildren(...this.tops.map((t) => t.box));
    this.nav.hidden = false;
  }

  top(menu, index) {
    const box = element('div', 'menu-top');
    const title = element('button', 'menu-title', menu.label);
    title.type = 'button';
    title.setAttribute('aria-haspopup', 'menu');
    title.setAttribute('aria-expanded', 'false');
    const drop = element('div', 'menu-drop');
    drop.setAttribute('role', 'menu');
    drop.hidden = true;
    title.addEventListener('click', () => (this.openIndex === index ? this.close() : this.open(index)));
    title.addEventListener('pointerenter', () => {
      if (this.isOpen && this.openIndex !== index) this.open(index);
    });
    box.append(title, drop);
    return { box, title, drop };
  }

  // The marks are taken afresh each time a menu opens.
  open(index) {
    this.close();
    const menu = this.model().menus[index];
    const t = this.tops[index];
    if (!menu || !t) return;
    t.drop.replaceChildren(...this.items(menu.items));
    t.drop.hidden = false;
    t.box.classList.add('open');
    t.title.setAttribute('aria-expanded', 'true');
    this.openIndex = index;
  }

  close() {
    const t = this.tops[this.openIndex];
    this.openIndex = -1;
    if (!t) return;
    t.drop.hidden = true;
    t.box.classList.remove('open');
    t.title.setAttribute('aria-expanded', 'false');
  }

  items(list) {
    return list.map((item) => {
      if (item.kind === 'separator') return element('div', 'menu-separator');
      if (item.kind === 'submenu') return this.submenu(item);
      return this.item(item);
    });
  }

  submenu(item) {
    const box = element('div', 'menu-sub');
    const title = element('button', 'menu-item menu-sub-title');
    title.type = 'button';
    title.setAttribute('aria-haspopup', 'menu');
    title.append(element('span', 'menu-check'), element('span', 'menu-label', item.label),
      element('span', 'menu-keys'), element('span', 'menu-arrow', SUBMENU_ARROW));
    const drop = element('div', 'menu-drop');
    drop.setAttribute('role', 'menu');
    drop.append(...this.items(item.items));
    box.append(title, drop);
    return box;
  }

  item(item) {
    const button = element('button', 'menu-item');
    button.type = 'button';
    button.dataset.id = item.id;
    button.disabled = !item.enabled;
    const check = item.kind === 'check';
    button.setAttribute('role', check ? 'menuitemcheckbox' : 'menuitem');
    if (check) button.setAttribute('aria-checked', String(item.checked));
    button.append(element('span', 'menu-check', check && item.checked ? CHECK_MARK : ''),
      element('span', 'menu-label', item.label), element('span', 'menu-keys', item.keys || ''),
      element('span', 'menu-arrow'));
    button.addEventListener('click', () => this.activate(item.id));
    return button;
  }

  activate(id) {
    this.close();
    // The stage has the keyboard again, as after a native menu.
    if (this.nav.contains(document.activeElement)) document.activeElement.blur();
    this.bar.activate(id);
  }
}

// Key presses go to the bar before the page's other handlers. While the
// question box is up nothing reaches the editor; Escape answers Cancel.
function forwardMenuKeys(bar, menus, questions, modalOpen, focusKind) {
  window.addEventListener('keydown', (e) => {
    const stop = () => {
      e.preventDefault();
      e.stopImmediatePropagation();
    };
    if (questions.open) {
      if (e.key === 'Escape') {
        e.preventDefault();
        questions.answer('cancel');
      }
      e.stopImmediatePropagation();
      return;
    }
    if (menus && menus.isOpen && e.key === 'Escape') {
      menus.close();
      stop();
      return;
    }
    if (!menus) return;
    if (bar.keyDown(e.key, e.ctrlKey, e.metaKey, e.altKey, e.shiftKey, focusKind(), modalOpen())) {
      menus.close();
      stop();
    }
  }, true);
}

// Called once the application is loaded and before it starts: gives the
// platform its question box, file chooser and title, and shows the bar when
// the application's model says so.
export function installMenuBar({ app, platform, parts, focusKind }) {
  const bar = app.menuBar();
  const answer = (id, value) => bar.answer(id, JSON.stringify(value ?? null));
  const questions = new QuestionBox(document.getElementById('question'), answer);
  const chooser = new FileChooser(document.getElementById('open-file'), answer);
  Object.assign(platform, {
    ask: guarded((json, id) => questions.show(JSON.parse(json), id)),
    chooseFile: guarded((accept, id, maxBytes) => chooser.open(accept, id, maxBytes)),
    setTitle: guarded((title) => {
      document.title = title;
    }),
  });
  const model = JSON.parse(bar.modelJson());
  const menus = model.shown ? new MenuBar(document.getElementById('menu-bar'), bar) : null;
  if (menus) menus.render(model);
  const modalOpen = () => parts.boxes.open || parts.importDialog.open;
  forwardMenuKeys(bar, menus, questions, modalOpen, focusKind);
}
