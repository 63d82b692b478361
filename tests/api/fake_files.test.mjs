// services.fakeImage and services.fakePdf: images decoded by a PNG reader of the test's own, documents checked by
// qpdf and pdftotext when they are installed.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { inflateSync } from 'node:zlib';

import { packageMain, runScript } from './support.mjs';

const { fake, services } = createRequire(import.meta.url)(packageMain);

// Width, height, channels and pixels of an 8-bit, non-interlaced PNG, as the format defines it.
function decodePng(base64) {
  const file = Buffer.from(base64, 'base64');
  assert.deepEqual([...file.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < file.length; ) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8);
      channels = { 2: 3, 6: 4 }[body[9]];
    }
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  const paeth = (a, b, c) => {
    const p = a + b - c;
    const [pa, pb, pc] = [Math.abs(p - a), Math.abs(p - b), Math.abs(p - c)];
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
  };
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; i++) {
      const x = raw[y * (stride + 1) + 1 + i];
      const a = i >= channels ? pixels[y * stride + i - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? pixels[(y - 1) * stride + i - channels] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      pixels[y * stride + i] = (x + predictor) & 0xff;
    }
  }
  const at = (x, y) => [...pixels.subarray((y * width + x) * channels, (y * width + x) * channels + 3)];
  return { width, height, channels, at };
}

test('fakeImage draws every kind with its defaults', () => {
  const placeholder = services.fakeImage({});
  assert.equal(placeholder.mimeType, 'image/png');
  const decoded = decodePng(placeholder.base64);
  assert.deepEqual([decoded.width, decoded.height, decoded.channels], [200, 200, 4]);
  assert.deepEqual(decoded.at(0, 0), [204, 204, 204]);

  for (const imageType of ['text', 'avatar', 'solid', 'color', 'gradient', 'stripes', 'noise', 'checkerboard']) {
    const image = decodePng(services.fakeImage({ imageType, width: 64, height: 300 }).base64);
    assert.equal(image.width, 64, imageType);
    assert.equal(image.height, imageType === 'avatar' ? 64 : 300, imageType);
  }
  assert.deepEqual(decodePng(services.fakeImage({ imageType: 'solid', bgColor: '#00ff00' }).base64).at(5, 5), [0, 255, 0]);
  assert.deepEqual(decodePng(services.fakeImage({ imageType: 'stripes', width: 4, height: 40 }).base64).at(0, 20), [0, 0, 255]);
});

test('fakeImage delivers JPEG on request and refuses what it cannot make', () => {
  const jpeg = services.fakeImage({ imageFormat: 'jpeg', quality: 50 });
  assert.equal(jpeg.mimeType, 'image/jpeg');
  assert.deepEqual([...Buffer.from(jpeg.base64, 'base64').subarray(0, 3)], [0xff, 0xd8, 0xff]);
  // Above 100 acts as 100 instead of wrapping to the low 8 bits, and below 1 as 1, however far out.
  const noise = (quality) => services.fakeImage({ imageType: 'noise', imageFormat: 'jpg', quality, width: 32, height: 32 });
  fake.setSeed(5);
  const best = noise(300);
  assert.ok(best.base64.length > noise(40).base64.length);
  for (const [quality, same] of [[2 ** 64, 100], [-1, 1], [-(2 ** 64), 1]]) {
    fake.setSeed(5);
    const seen = noise(quality).base64;
    fake.setSeed(5);
    assert.equal(seen, noise(same).base64, `quality ${quality}`);
  }
  fake.setSeed();
  assert.equal(services.fakeImage({ imageFormat: 'JPG' }).mimeType, 'image/png');
  assert.deepEqual(services.fakeImage({ width: 0 }), { base64: '', mimeType: 'image/png' });

  assert.throws(() => services.fakeImage({ imageType: 'Placeholder' }), { message: 'Unknown image type: Placeholder' });
  assert.throws(() => services.fakeImage({ width: '10' }), { message: /^Expected a number.* on JsFakeImageInput\.width$/ });
  assert.throws(() => services.fakeImage({ width: null }), { message: /on JsFakeImageInput\.width$/ });
  assert.throws(() => services.fakeImage(), { message: 'Failed to get property' });
  assert.throws(() => services.fakeImage({ width: 2 ** 20, height: 2 ** 7 }), {
    message: 'pixel count 134217728 is too large (at most 33554432)',
  });
  for (const [key, number] of [['width', 2 ** 40], ['height', -1], ['width', 1.5], ['quality', NaN]]) {
    assert.throws(() => services.fakeImage({ [key]: number }), {
      message: `Expected an unsigned 32-bit integer, received a number (${number}) on JsFakeImageInput.${key}`,
    });
  }
});

function checkPdf(base64) {
  const file = Buffer.from(base64, 'base64');
  assert.equal(file.subarray(0, 9).toString('latin1'), '%PDF-1.5\n');
  const dir = mkdtempSync(join(tmpdir(), 'tarnwhisk-pdf-'));
  try {
    const path = join(dir, 'doc.pdf');
    writeFileSync(path, file);
    let text = null;
    let info = null;
    try {
      execFileSync('qpdf', ['--check', path], { stdio: 'pipe' });
      text = execFileSync('pdftotext', ['-layout', path, '-'], { encoding: 'utf8' });
      info = execFileSync('pdfinfo', [path], { encoding: 'utf8' });
    } catch (error) {
      if (error.code !== 'ENOENT') throw error;
    }
    return { file, text, info };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('fakePdf writes the plain preset or the given text with a least page count', () => {
  const plain = checkPdf(services.fakePdf({}).base64);
  if (plain.info) assert.match(plain.info, /Pages:\s+1\n/);
  const three = checkPdf(services.fakePdf({ pages: 3 }).base64);
  if (three.info) assert.match(three.info, /Pages:\s+3\n/);
  const text = checkPdf(services.fakePdf({ pages: 0, text: 'Café – 5 €\nsecond line' }).base64);
  if (text.text) {
    assert.match(text.text, /Café – 5 €/);
    assert.match(text.text, /second line/);
    assert.match(text.text, /Page 1 of 1/);
    assert.match(text.info, /Creator:\s+tarnwhisk/);
  }

  assert.throws(() => services.fakePdf({ pages: '2' }), { message: /on JsFakePdfInput\.pages$/ });
  assert.throws(() => services.fakePdf({ pages: 20000 }), { message: 'pages 20000 is too large (at most 10000)' });
  for (const pages of [-1, 1.5, 2 ** 32]) {
    assert.throws(() => services.fakePdf({ pages }), {
      message: `Expected an unsigned 32-bit integer, received a number (${pages}) on JsFakePdfInput.pages`,
    });
  }
});

test('one seed gives the same pixels and the same document content in every process', async () => {
  // The document's objects, compressed ones inflated, without the creation date that the clock gives, and without the
  // cross-reference stream, whose offsets move with the compressed size of that date.
  const script = `
    const { inflateSync } = require('node:zlib');
    const { services } = require('./index.js');
    const image = services.fakeImage({ imageType: 'noise', width: 16, height: 16, colored: true }).base64;
    const file = Buffer.from(services.fakePdf({ text: 'x' }).base64, 'base64');
    const parts = [];
    const head = /<<([^\\n]*?)\\/Length (\\d+)>>\\nstream\\n/g;
    for (let match; (match = head.exec(file.toString('latin1'))); ) {
      if (match[1].includes('/XRef')) continue;
      const data = file.subarray(head.lastIndex, head.lastIndex + Number(match[2]));
      parts.push((match[1].includes('FlateDecode') ? inflateSync(data) : data).toString('latin1'));
    }
    console.log(JSON.stringify({ image, parts: parts.join('').replace(/D:\\d{14}Z/, '') }));`;
  const runs = await Promise.all([1, 2].map(() => runScript(script, { env: { TARNWHISK_SEED: '42' } })));
  for (const run of runs) assert.equal(run.code, 0, run.stderr);
  assert.match(runs[0].stdout, /Tarnwhisk|tarnwhisk/);
  assert.equal(runs[0].stdout, runs[1].stdout);
});

const { TarnwhiskServer } = createRequire(import.meta.url)(packageMain);

// The body a template renders, answered in process.
async function rendered(template) {
  const server = new TarnwhiskServer();
  await server.addMock({ id: 'file', match: { url: '/file' }, response: { template } });
  return Buffer.from((await server.matchRequest('GET', '/file')).body);
}

test('the image functions of templates draw pictures that decode', async () => {
  const kinds = ['plasma', 'mesh', 'photo', 'scan', 'chart', 'qr', 'barcode', 'identicon', 'screenshot', 'heatmap',
    'waveform', 'map', 'blueprint', 'checkerboard', 'noise', 'stripes', 'gradient', 'with_text'];
  for (const kind of kinds) {
    const body = await rendered(`{{ fake_image_${kind}(width=50, height=30) }}`);
    const image = decodePng(body.toString('base64'));
    assert.ok(image.width >= 8 && image.height >= 8, kind);
  }
  const uri = (await rendered('{{ fake_jpeg_data_uri(width=3, height=2, color="#abc") }}')).toString();
  assert.match(uri, /^data:image\/jpeg;base64,\/9j\//);
  await assert.rejects(rendered('{{ fake_document(font="times new roman") }}'), {
    message: /font: unknown font "times new roman"; try helvetica, times or courier/,
  });
});

test('every document preset passes qpdf and shows its content', async () => {
  const presets = ['plain', 'invoice', 'contract', 'report', 'letter', 'resume', 'payslip', 'statement', 'receipt',
    'purchase-order', 'form', 'memo', 'newsletter', 'manual', 'certificate', 'timesheet', 'packing-slip',
    'lab-report', 'nda', 'slides'];
  for (const preset of presets) {
    const { text } = checkPdf((await rendered(`{{ fake_document(preset="${preset}") }}`)).toString('base64'));
    if (text !== null) assert.ok(text.split(/\s+/).length > 30, preset);
  }
});

test('a block of columns taller than a page goes on over the pages after it', async () => {
  const words = (text) => text.split(/\s+/).filter(Boolean).length;
  const plain = checkPdf((await rendered('{{ fake_document() }}')).toString('base64'));
  const columns = checkPdf((await rendered('{{ fake_document(columns=2, column_paragraphs=20) }}')).toString('base64'));
  if (columns.text === null) return;
  assert.ok(words(columns.text) > words(plain.text) + 20 * 20, `${words(columns.text)} words`);
  assert.ok(Number(/Pages:\s+(\d+)/.exec(columns.info)[1]) >= 2, columns.info);
});

test('documents keep a content width whatever their margin', async () => {
  const text = 'A margin leaves room for the words of every line on the page. '.repeat(4);
  for (const margin of [-5, 0, 148, 300, 5000, 1e19, 1e300]) {
    const body = await rendered(`{{ fake_document(text="${text}", margin=${margin}, page_numbers=false) }}`);
    const { info } = checkPdf(body.toString('base64'));
    if (info) assert.match(info, /Pages:\s+1\n/, `margin ${margin}`);
  }
});
