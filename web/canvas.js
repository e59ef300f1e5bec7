// The screen: the program's picture, 640x400, kept off the page; the canvas on the page
// shows it fitted to the stage as the window does: the largest rectangle of its shape
// (16:10, or 4:3 with ?aspect), enlarged in whole steps without smoothing and the rest
// of the way smoothly, so rows stay even without blurring the glyphs; with
// ?scaling=integer in whole steps only.

export function screen({ canvas, stage, aspect, wholeSteps }) {
  const context = canvas.getContext('2d', { alpha: false });
  const picture = document.createElement('canvas');
  picture.width = 640;
  picture.height = 400;
  const pictureContext = picture.getContext('2d', { alpha: false });
  stage.classList.toggle('four-three', aspect);  // a phone upright sizes the stage to it
  const shown = {
    picture,
    drawn: false,  // the program has shown a screen
    // The rows from firstRow of the program's RGBA bytes (a view of its memory) changed.
    draw(rgba, width, height, firstRow, rows) {
      shown.drawn = true;
      if (picture.width !== width || picture.height !== height) {
        picture.width = width;
        picture.height = height;
        fit();
      }
      const image = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height);
      pictureContext.putImageData(image, 0, 0, 0, firstRow, width, rows);
      show();
    },
  };

  // The picture's place in an area of w x h device pixels (as the window's layout).
  function place(w, h) {
    const pw = picture.width, ph = aspect ? picture.width * 3 / 4 : picture.height;
    const step = Math.min(Math.floor(w / pw), Math.floor(h / ph));
    if (wholeSteps && step >= 1) return [pw * step, ph * step];
    if (w * ph <= h * pw) return [w, Math.floor(w * ph / pw)];
    return [Math.floor(h * pw / ph), h];
  }

  // Sizes the canvas for the stage: its pixels are the whole-step enlargement, the
  // browser smooths that to the size shown (no resampling when it is a whole step).
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const [w, h] = place(Math.floor(stage.clientWidth * ratio), Math.floor(stage.clientHeight * ratio));
    if (w <= 0 || h <= 0) return;
    const whole = w % picture.width === 0 && h % picture.height === 0;
    const step = Math.max(1, Math.ceil(Math.max(w / picture.width, h / picture.height)));
    if (canvas.width !== picture.width * step || canvas.height !== picture.height * step) {
      canvas.width = picture.width * step;
      canvas.height = picture.height * step;
    }
    canvas.style.width = (w / ratio) + 'px';
    canvas.style.height = (h / ratio) + 'px';
    canvas.classList.toggle('smooth', !whole);
    show();
  }

  // Onto the canvas once a frame at most, however often the program draws.
  let framePending = false;
  function show() {
    if (framePending) return;
    framePending = true;
    requestAnimationFrame(() => {
      framePending = false;
      context.imageSmoothingEnabled = false;
      context.drawImage(picture, 0, 0, canvas.width, canvas.height);
    });
  }
  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);  // the device pixel ratio changes with zoom
  document.addEventListener('fullscreenchange', fit);
  fit();
  return shown;
}
