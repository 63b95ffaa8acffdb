// The 3D canvas's input: presses, drags, the wheel and double clicks go to the
// application, which orbits, pans, zooms, picks and turns; the pointer state
// it answers ("handle" over a grabbable marker) shows as the cursor.

export function forwardStage3d(app, canvas) {
  const local = (e) => {
    const rect = canvas.getBoundingClientRect();
    return [e.clientX - rect.left, e.clientY - rect.top];
  };
  const show = (state) => canvas.classList.toggle('handle', state === 'handle');
  let activePointer = null;
  canvas.addEventListener('pointerdown', (e) => {
    if (activePointer !== null) return;
    const [x, y] = local(e);
    show(app.press3d(e.button, e.shiftKey, x, y));
    activePointer = e.pointerId;
    try {
      canvas.setPointerCapture(e.pointerId);
    } catch {
      // a pointer that is already gone: the release still arrives
    }
    canvas.classList.add('pressed');
    if (e.button === 1) e.preventDefault(); // no autoscroll
  });
  canvas.addEventListener('pointermove', (e) => {
    if (activePointer !== null && e.pointerId !== activePointer) return;
    const [x, y] = local(e);
    show(app.move3d(x, y));
  });
  const release = (cancelled) => (e) => {
    if (e.pointerId !== activePointer) return;
    activePointer = null;
    canvas.classList.remove('pressed');
    if (cancelled) app.cancel3d();
    else app.release3d();
  };
  canvas.addEventListener('pointerup', release(false));
  canvas.addEventListener('pointercancel', release(true));
  canvas.addEventListener('dblclick', (e) => {
    e.preventDefault();
    app.doubleClick3d();
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  // Not passive: the page itself must not scroll or zoom under the stage.
  canvas.addEventListener('wheel', (e) => {
    e.preventDefault();
    const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? canvas.getBoundingClientRect().height : 1;
    app.wheel3d(e.deltaY * unit, e.ctrlKey);
  }, { passive: false });
}

// The device pixel ratio the drawing buffer uses (the application caps it).
export function followPixelRatio(app) {
  let query = null;
  const update = () => {
    app.setPixelRatio(window.devicePixelRatio || 1);
    if (query) query.removeEventListener('change', update);
    query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener('change', update);
  };
  update();
}
