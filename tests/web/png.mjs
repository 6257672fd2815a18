// Reading PNG files (8-bit greyscale, RGB or RGBA, not interlaced: what Chromium's and
// SDL_image's screenshots are) and comparing two pictures of the stage.
import { inflateSync } from 'node:zlib';

export function decodePng(buf) {
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG file');
  let at = 8;
  let width = 0, height = 0, depth = 0, type = 0, interlace = 0;
  const data = [];
  while (at < buf.length) {
    const len = buf.readUInt32BE(at);
    const kind = buf.toString('latin1', at + 4, at + 8);
    const body = buf.subarray(at + 8, at + 8 + len);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
      interlace = body[12];
    } else if (kind === 'IDAT') {
      data.push(body);
    } else if (kind === 'IEND') {
      break;
    }
    at += 12 + len;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[type];
  if (depth !== 8 || !channels || interlace) throw new Error(`unsupported PNG (depth ${depth}, type ${type})`);
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rgba = new Uint8Array(width * height * 4);
  let prev = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + p) & 0xff;
    }
    for (let x = 0; x < width; x++) {
      const s = x * channels, d = (y * width + x) * 4;
      const g = channels <= 2;
      rgba[d] = line[s];
      rgba[d + 1] = g ? line[s] : line[s + 1];
      rgba[d + 2] = g ? line[s] : line[s + 2];
      rgba[d + 3] = channels === 4 ? line[s + 3] : channels === 2 ? line[s + 1] : 255;
    }
    prev = line;
  }
  return { width, height, rgba };
}

// The picture brought to w x h by averaging the source pixels each target pixel covers.
export function resample(img, w, h) {
  const out = new Uint8Array(w * h * 4);
  for (let y = 0; y < h; y++) {
    const y0 = Math.floor((y * img.height) / h), y1 = Math.max(y0 + 1, Math.floor(((y + 1) * img.height) / h));
    for (let x = 0; x < w; x++) {
      const x0 = Math.floor((x * img.width) / w), x1 = Math.max(x0 + 1, Math.floor(((x + 1) * img.width) / w));
      const sum = [0, 0, 0, 0];
      for (let sy = y0; sy < y1; sy++) {
        for (let sx = x0; sx < x1; sx++) {
          const s = (sy * img.width + sx) * 4;
          for (let k = 0; k < 4; k++) sum[k] += img.rgba[s + k];
        }
      }
      const n = (y1 - y0) * (x1 - x0), d = (y * w + x) * 4;
      for (let k = 0; k < 4; k++) out[d + k] = Math.round(sum[k] / n);
    }
  }
  return { width: w, height: h, rgba: out };
}

// How far two pictures of the same size stand apart: the mean absolute difference of
// their colour channels (0-255), and the share of pixels that differ by more than `far`
// in some channel. Both are blurred by a 3 x 3 box first, so that edges drawn half a
// pixel apart by two renderers do not count as differences.
export function compare(a, b, far = 64) {
  if (a.width !== b.width || a.height !== b.height) throw new Error('pictures of different sizes');
  const blur = (img) => {
    const out = new Float32Array(img.width * img.height * 3);
    for (let y = 0; y < img.height; y++) {
      for (let x = 0; x < img.width; x++) {
        for (let k = 0; k < 3; k++) {
          let s = 0, n = 0;
          for (let dy = -1; dy <= 1; dy++) {
            for (let dx = -1; dx <= 1; dx++) {
              const xx = x + dx, yy = y + dy;
              if (xx < 0 || yy < 0 || xx >= img.width || yy >= img.height) continue;
              s += img.rgba[(yy * img.width + xx) * 4 + k];
              n++;
            }
          }
          out[(y * img.width + x) * 3 + k] = s / n;
        }
      }
    }
    return out;
  };
  const pa = blur(a), pb = blur(b);
  let total = 0, farPixels = 0;
  for (let i = 0; i < a.width * a.height; i++) {
    let worst = 0;
    for (let k = 0; k < 3; k++) {
      const d = Math.abs(pa[i * 3 + k] - pb[i * 3 + k]);
      total += d;
      worst = Math.max(worst, d);
    }
    if (worst > far) farPixels++;
  }
  return { mean: total / (a.width * a.height * 3), farShare: farPixels / (a.width * a.height) };
}
