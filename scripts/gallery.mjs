// Makes docs/gallery.md and the pictures in docs/gallery/: every sample image kind, and the first page of every
// document preset as pdftoppm (poppler-utils) renders it. Run after a release build: node scripts/gallery.mjs
//
// The seed is fixed, so a run changes only the dates the documents show.

import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

process.env.TARNWHISK_SEED = '2024';
const root = fileURLToPath(new URL('..', import.meta.url));
const { TarnwhiskServer, services } = createRequire(import.meta.url)(join(root, 'index.js'));
const out = join(root, 'docs', 'gallery');
rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });

const serviceImages = [
  ['placeholder', {}],
  ['text', { text: 'Hello, world' }],
  ['avatar', { initials: 'TW' }],
  ['solid', { bgColor: '#4ECDC4' }],
  ['gradient', { direction: 'diagonal' }],
  ['stripes', { direction: 'vertical' }],
  ['noise', { colored: true }],
  ['checkerboard', {}],
];
const templateImages = [
  'plasma', 'mesh', 'photo', 'scan', 'chart', 'qr', 'barcode', 'identicon', 'screenshot', 'heatmap', 'waveform', 'map',
  'blueprint',
];
const presets = [
  'plain', 'invoice', 'contract', 'report', 'letter', 'resume', 'payslip', 'statement', 'receipt', 'purchase-order',
  'form', 'memo', 'newsletter', 'manual', 'certificate', 'timesheet', 'packing-slip', 'lab-report', 'nda', 'slides',
];

const rows = [];
for (const [imageType, options] of serviceImages) {
  const input = { imageType, width: 240, height: 160, ...options };
  const { base64 } = services.fakeImage(input);
  writeFileSync(join(out, `${imageType}.png`), Buffer.from(base64, 'base64'));
  const keys = Object.entries(input).map(([key, value]) => `${key}: ${JSON.stringify(value)}`);
  rows.push([`services.fakeImage({ ${keys.join(', ')} })`, `${imageType}.png`]);
}

// The template functions, answered in process by one mock each.
const server = new TarnwhiskServer();
const sizes = { qr: 'size=160', identicon: 'size=160, seed="gallery"' };
for (const name of templateImages) {
  const args = sizes[name] ?? 'width=240, height=160';
  await server.addMock({ id: name, match: { url: `/${name}` }, response: { template: `{{ fake_image_${name}(${args}) }}` } });
  const answer = await server.matchRequest('GET', `/${name}`);
  writeFileSync(join(out, `${name}.png`), Buffer.from(answer.body));
  rows.push([`fake_image_${name}(${args})`, `${name}.png`]);
}

const work = mkdtempSync(join(tmpdir(), 'tarnwhisk-gallery-'));
const pages = [];
try {
  for (const preset of presets) {
    await server.addMock({ id: preset, match: { url: `/${preset}` }, response: { template: `{{ fake_document(preset="${preset}") }}` } });
    const answer = await server.matchRequest('GET', `/${preset}`);
    const pdf = join(work, `${preset}.pdf`);
    writeFileSync(pdf, Buffer.from(answer.body));
    execFileSync('qpdf', ['--check', pdf], { stdio: 'pipe' });
    execFileSync('pdftoppm', ['-png', '-singlefile', '-f', '1', '-scale-to', '320', pdf, join(out, `preset-${preset}`)]);
    pages.push([`fake_document(preset="${preset}")`, `preset-${preset}.png`]);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}

const table = (entries) =>
  ['| call | picture |', '|---|---|', ...entries.map(([call, file]) => `| \`${call}\` | ![${file}](gallery/${file}) |`)].join('\n');
writeFileSync(
  join(root, 'docs', 'gallery.md'),
  `# Gallery of generated images and documents

Made by \`node scripts/gallery.mjs\` with the seed 2024. Images are shown at the size they were asked for; documents
by the first page of each preset, rendered by pdftoppm.

## Images

${table(rows)}

## Document presets

${table(pages)}
`,
);
console.log(`${readdirSync(out).length} pictures in docs/gallery`);
