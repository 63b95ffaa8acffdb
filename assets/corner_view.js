// The stage's corner: the info box over the stage, or the manual panel
// beside it. The editor decides which is open and what the box says; this
// only draws it. The manual panel is made the first time it is shown, follows
// the application's colour theme, and fades its frame's top and bottom edges
// while the manual can still scroll that way.

const FADE_PX = 56; // the whole fade ...
const FADE_FULL_AT_PX = 32; // ... once this much is left to scroll

export class CornerView {
  // send(key, event, text, shift): the panel's way back to the editor.
  constructor(infoBox, manualHolder, send) {
    this.infoBox = infoBox;
    this.manualHolder = manualHolder;
    this.send = send;
    this.frame = null;
    this.theme = 'blueprint';
  }

  apply(infoJson, manual, theme) {
    this.showInfo(infoJson);
    this.theme = theme;
    if (manual && !this.frame) this.makeManual();
    this.manualHolder.hidden = !manual;
    this.manualHolder.inert = !manual; // a hidden panel takes no input
    this.followTheme();
  }

  // ---- the info box ----

  showInfo(text) {
    const box = this.infoBox;
    box.hidden = text === '';
    if (text === '') return;
    const info = JSON.parse(text);
    if (info.empty) {
      const p = document.createElement('p');
      p.className = 'info-empty';
      p.textContent = info.empty;
      box.replaceChildren(p);
      return;
    }
    const table = document.createElement('table');
    for (const line of info.lines) table.append(this.infoRow(line));
    box.replaceChildren(table);
    if (info.warnings.length) {
      const list = document.createElement('ul');
      list.className = 'info-warnings';
      for (const warning of info.warnings) {
        const item = document.createElement('li');
        item.textContent = warning;
        list.append(item);
      }
      box.append(list);
    }
  }

  infoRow(line) {
    const row = document.createElement('tr');
    if (line.kind === 'heading') {
      const th = document.createElement('th');
      th.colSpan = 2;
      th.textContent = line.label;
      row.append(th);
      return row;
    }
    const label = document.createElement('td');
    label.textContent = line.label;
    const value = document.createElement('td');
    value.textContent = line.value;
    row.append(label, value);
    row.classList.toggle('warning', line.warning);
    return row;
  }

  // ---- the manual panel ----

  makeManual() {
    const bar = document.createElement('div');
    bar.className = 'manual-bar';
    const title = document.createElement('span');
    title.className = 'manual-title';
    title.textContent = 'User manual';
    const away = document.createElement('a');
    away.href = 'help.html';
    away.textContent = 'open in new window';
    away.addEventListener('click', (e) => {
      e.preventDefault();
      this.send('manual.window', 'click', '', false);
    });
    bar.append(title, away);
    const frame = document.createElement('iframe');
    frame.title = 'User manual';
    frame.src = 'help.html';
    frame.addEventListener('load', () => {
      this.followTheme();
      const view = frame.contentWindow;
      if (!view) return;
      const fade = () => this.fadeEdges();
      view.addEventListener('scroll', fade, { passive: true });
      view.addEventListener('resize', fade);
      fade();
    });
    this.manualHolder.replaceChildren(bar, frame);
    this.frame = frame;
  }

  manualRoot() {
    try {
      return this.frame?.contentDocument?.documentElement || null;
    } catch {
      return null; // not the page's own manual
    }
  }

  followTheme() {
    const root = this.manualRoot();
    if (!root) return;
    root.className = `${this.theme} embedded`;
  }

  fadeEdges() {
    const root = this.manualRoot();
    if (!root) return;
    const above = root.scrollTop;
    const below = Math.max(0, root.scrollHeight - root.clientHeight - above);
    const fade = (left) => FADE_PX * Math.min(1, left / FADE_FULL_AT_PX);
    this.frame.dataset.fade = `${fade(above)} ${fade(below)}`;
    const mask = `linear-gradient(to bottom, transparent 0, #000 ${fade(above)}px, `
      + `#000 calc(100% - ${fade(below)}px), transparent 100%)`;
    this.frame.style.maskImage = mask;
    this.frame.style.webkitMaskImage = mask;
  }
}
