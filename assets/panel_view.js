// The side panel in the page: DOM widgets keyed by the editor's keys. The
// editor sends a rebuild when the panel's structure changes and sets of the
// widgets whose shown state changed otherwise; this applies them and sends
// (key, event, text, shift) back. It decides nothing itself: a value field
// only keeps what the user is typing, restores the shown value on Escape or
// a refusal, and shows the refusal's message.

const STEPPER_TIP = 'Click: step (Shift: other step) · drag sideways: change continuously';
const DRAG_THRESHOLD_PX = 4; // as the editor's kDragThresholdPx

export class PanelView {
  // send(key, event, text, shift) -> {ok, message}
  constructor(container, send) {
    this.container = container;
    this.send = send;
    this.applying = false;
    this.widgets = new Map(); // key -> {spec, el, input?}
  }

  // What the widgets report goes to the editor, except while the panel is
  // being rebuilt: a field taken away with the focus and a changed text
  // reports "change" then, in the middle of the editor's own answer.
  report(key, event, text, shift) {
    return this.applying ? null : this.send(key, event, text, shift);
  }

  applyText(text) {
    this.applying = true;
    try {
      for (const [op, widgets] of JSON.parse(text)) {
        if (op === 'rebuild') this.rebuild(widgets);
        else for (const w of widgets) this.update(w);
      }
    } finally {
      this.applying = false;
    }
  }

  rebuild(widgets) {
    const focused = this.focusedKey();
    const input = focused && this.widgets.get(focused)?.input;
    // Only a text that differs from the shown value is the user's own.
    const kept = input && input.value !== input.dataset.shown
      ? { value: input.value, start: input.selectionStart, end: input.selectionEnd } : null;
    this.widgets.clear();
    const fragment = document.createDocumentFragment();
    for (const spec of widgets) fragment.append(this.build(spec));
    this.container.replaceChildren(fragment);
    // The field being typed in survives a rebuild when it is still there.
    const again = focused && this.widgets.get(focused);
    if (again?.input) {
      again.input.focus({ preventScroll: true });
      if (kept) {
        again.input.value = kept.value;
        again.input.setSelectionRange(kept.start, kept.end);
      }
    }
  }

  focusedKey() {
    const el = document.activeElement;
    const holder = el && el.closest ? el.closest('[data-key]') : null;
    return holder && this.container.contains(holder) ? holder.dataset.key : null;
  }

  build(spec) {
    const make = {
      heading: () => this.heading(spec),
      value: () => this.valueField(spec),
      radio: () => this.radio(spec),
      checkbox: () => this.checkbox(spec),
      select: () => this.select(spec),
      text: () => this.textField(spec),
      remark: () => this.remark(spec),
      button: () => this.button(spec),
      row: () => this.row(spec),
    }[spec.kind];
    const el = make ? make() : document.createElement('div');
    el.dataset.key = spec.key;
    el.classList.add('panel-widget', `panel-${spec.kind}`);
    if (!this.widgets.has(spec.key)) this.widgets.set(spec.key, { spec, el });
    this.update(spec);
    return el;
  }

  // Sets what a widget shows; a text being typed is left alone.
  update(spec) {
    const w = this.widgets.get(spec.key);
    if (!w) return;
    w.spec = spec;
    const { el } = w;
    el.title = spec.tooltip || '';
    el.classList.toggle('marked', spec.marked);
    el.classList.toggle('disabled', spec.disabled);
    if (w.input) {
      w.input.disabled = spec.disabled;
      if (document.activeElement !== w.input || w.input.dataset.shown === w.input.value) {
        if (w.input.type === 'checkbox') w.input.checked = spec.value === '1';
        else if (w.input.value !== spec.value) w.input.value = spec.value;
      }
      w.input.dataset.shown = spec.value;
      w.input.title = spec.tooltip || '';
    }
    if (w.text) w.text.textContent = spec.value;
    if (spec.kind === 'remark') el.hidden = spec.value === '';
    if (spec.kind === 'button') {
      el.disabled = spec.disabled;
      if (spec.icon) {
        const icon = document.createElement('span');
        icon.className = `icon icon-${spec.icon}`;
        el.replaceChildren(icon);
        el.setAttribute('aria-label', spec.tooltip);
      } else {
        el.textContent = spec.label;
      }
    }
    if (w.choices) {
      for (const [value, b] of w.choices) b.classList.toggle('on', value === spec.value);
    }
  }

  // ---- the widgets ----

  heading(spec) {
    const h = document.createElement('h3');
    h.textContent = spec.label;
    return h;
  }

  labelled(spec) {
    const row = document.createElement('div');
    if (spec.label) {
      const label = document.createElement('span');
      label.className = 'panel-label';
      label.textContent = spec.label;
      row.append(label);
    }
    return row;
  }

  // A button for one option: its label, tooltip and disabled state.
  optionButton(o, className, onClick) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = className;
    b.textContent = o.label;
    b.title = o.tooltip;
    b.disabled = o.disabled;
    b.addEventListener('click', onClick);
    return b;
  }

  optionButtons(spec, holder) {
    for (const o of spec.options) {
      holder.append(this.optionButton(o, 'panel-option', (e) => {
        e.stopPropagation();
        this.report(`${spec.key}.${o.value}`, 'click', '', e.shiftKey);
      }));
    }
  }

  valueField(spec) {
    const row = this.labelled(spec);
    const input = document.createElement('input');
    input.type = 'text';
    input.spellcheck = false;
    input.autocomplete = 'off';
    row.append(input);
    const w = { spec, el: row, input };
    this.widgets.set(spec.key, w);
    const restore = () => {
      input.value = input.dataset.shown || '';
    };
    const enter = (shift) => {
      const answer = this.report(spec.key, 'enter', input.value, shift);
      // The editor has answered with the panel as it is now: the field shows
      // its value again, whether the text changed it or not.
      restore();
      if (answer && answer.ok === false) {
        input.title = answer.message;
        row.classList.remove('bad');
        void row.offsetWidth; // restart the flash
        row.classList.add('bad');
      }
    };
    input.addEventListener('focus', () => input.select());
    input.addEventListener('keydown', (e) => {
      // The keys the field answers go no further: Escape, say, would
      // otherwise reach the stage once the field has let go of the focus.
      if (['Enter', 'Escape', 'ArrowUp', 'ArrowDown'].includes(e.key)) e.stopPropagation();
      if (e.key === 'Enter') {
        e.preventDefault();
        enter(e.shiftKey);
        input.select();
      } else if (e.key === 'Escape') {
        e.preventDefault();
        restore();
        input.blur();
      } else if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
        e.preventDefault();
        this.report(spec.key, 'step', e.key === 'ArrowUp' ? 'up' : 'down', e.shiftKey);
        input.value = input.dataset.shown || '';
        input.select();
      }
    });
    input.addEventListener('change', () => {
      if (input.value !== input.dataset.shown) enter(false);
    });
    if (spec.steppers) {
      for (const [text, dir] of [['–', 'down'], ['+', 'up']]) {
        const b = document.createElement('button');
        b.type = 'button';
        b.className = 'panel-stepper';
        b.textContent = text;
        b.title = STEPPER_TIP;
        this.stepper(b, spec.key, dir);
        row.append(b);
      }
    }
    this.optionButtons(spec, row);
    return row;
  }

  // A click steps once; pressing and moving sideways past the threshold
  // drags, the editor working out each value from the press.
  stepper(b, key, dir) {
    let press = null;
    b.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      press = { x: e.clientX, dragging: false, id: e.pointerId };
      b.setPointerCapture(e.pointerId);
      this.report(key, 'press', '', e.shiftKey);
    });
    b.addEventListener('pointermove', (e) => {
      if (!press || e.pointerId !== press.id) return;
      const dx = e.clientX - press.x;
      if (!press.dragging && Math.abs(dx) < DRAG_THRESHOLD_PX) return;
      press.dragging = true;
      this.report(key, 'drag', String(dx), e.shiftKey);
    });
    const end = (e, cancelled) => {
      if (!press || e.pointerId !== press.id) return;
      if (!press.dragging && !cancelled) this.report(key, 'step', dir, e.shiftKey);
      press = null;
      this.report(key, 'release', '', false);
    };
    b.addEventListener('pointerup', (e) => end(e, false));
    b.addEventListener('pointercancel', (e) => end(e, true));
  }

  radio(spec) {
    const row = this.labelled(spec);
    const choices = new Map();
    for (const o of spec.options) {
      const b = this.optionButton(o, 'panel-choice', () => this.report(spec.key, 'choose', o.value, false));
      choices.set(o.value, b);
      row.append(b);
    }
    this.widgets.set(spec.key, { spec, el: row, choices });
    return row;
  }

  // A labelled row around one input, known to update() by its key.
  inputRow(spec, input) {
    const row = this.labelled(spec);
    row.append(input);
    this.widgets.set(spec.key, { spec, el: row, input });
    return row;
  }

  checkbox(spec) {
    const input = document.createElement('input');
    input.type = 'checkbox';
    input.addEventListener('change', () => this.report(spec.key, 'choose', input.checked ? '1' : '0', false));
    return this.inputRow(spec, input);
  }

  select(spec) {
    const input = document.createElement('select');
    for (const o of spec.options) {
      const option = document.createElement('option');
      option.value = o.value;
      option.textContent = o.label;
      option.disabled = o.disabled;
      input.append(option);
    }
    input.addEventListener('change', () => this.report(spec.key, 'choose', input.value, false));
    return this.inputRow(spec, input);
  }

  textField(spec) {
    const input = document.createElement('input');
    input.type = 'text';
    input.spellcheck = false;
    const apply = () => {
      if (input.value !== input.dataset.shown) this.report(spec.key, 'enter', input.value, false);
    };
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') apply();
    });
    input.addEventListener('change', apply);
    return this.inputRow(spec, input);
  }

  remark(spec) {
    const p = document.createElement('p');
    this.widgets.set(spec.key, { spec, el: p, text: p });
    return p;
  }

  button(spec) {
    const b = document.createElement('button');
    b.type = 'button';
    b.addEventListener('click', (e) => this.report(spec.key, 'click', '', e.shiftKey));
    return b;
  }

  row(spec) {
    const row = this.labelled(spec);
    const text = document.createElement('span');
    text.className = 'panel-row-text';
    row.append(text);
    this.optionButtons(spec, row);
    if (!spec.options.length || spec.label === '') {
      row.addEventListener('click', () => this.report(spec.key, 'click', '', false));
    }
    this.widgets.set(spec.key, { spec, el: row, text });
    return row;
  }
}
