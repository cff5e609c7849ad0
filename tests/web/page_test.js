// The web page in headless Chromium, served by a static server of the test's own on
// the loopback address, in both builds of its decoder (with 128-bit vectors and the
// basic one): window.tovix's decode of every picture (the fixtures and the corpus,
// read in place) against the converter's Q0 file, widened against `tovix .q0 -x`,
// its header fields against `tovix -i` and the PNG's texts; its png against the
// converter's PNG file (`tovix .png -d-`, and -x), read back here: the same chunks
// but IDAT and the same rows; pictures the converter refuses rejected with an
// Error, a header that claims 16383 x 16383 pixels refused by the limits, each
// followed by a picture decoded whole; pictures chosen in the file input drawn, as
// the decoder gives them, and one chosen with the keyboard alone; all of them saved
// in one ZIP of the converter's PNG files; the rows into a buffer of the caller's;
// the page's files at most 600 KB; and not one request to another origin, nor an
// error in the page.
//
// Usage: node page_test.js --page DIR --tovix BIN --pictures DIR [--corpus DIR] --chromium BIN
'use strict';

const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const key of ['page', 'tovix', 'pictures', 'corpus']) if (args[key]) args[key] = path.resolve(args[key]);

let passed = 0;
let failed = 0;
const check = (ok, what) => {
  if (ok) ++passed;
  else {
    ++failed;
    console.log(`FAILED: ${what}`);
  }
};

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// --- The converter's files -----------------------------------------------------

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tovix-page-test-'));

// The converter's output of the picture with the options: its bytes, or null when
// it refused the picture (exit status 1); each made once.
const runs = new Map();
function converted(picture, options, extension) {
  const key = JSON.stringify([picture, options]);
  if (!runs.has(key)) runs.set(key, convert(picture, options, extension));
  return runs.get(key);
}

function convert(picture, options, extension) {
  const dir = fs.mkdtempSync(path.join(scratch, 'run-'));
  const run = childProcess.spawnSync(args.tovix, [...options, `-o${path.join(dir, 'OUT')}`, picture],
    {cwd: dir, env: {...process.env, LC_ALL: 'C'}});
  const out = path.join(dir, `OUT.${extension}`);
  const bytes = run.status === 0 && fs.existsSync(out) ? fs.readFileSync(out) : null;
  if (run.status !== 0 && run.status !== 1) throw new Error(`tovix ${options.join(' ')} ${picture}: status ${run.status}`);
  fs.rmSync(dir, {recursive: true});
  return bytes;
}

// The header fields `tovix -i` reports (its C locale's text), or null when it
// refuses the picture.
function reported(picture) {
  const run = childProcess.spawnSync(args.tovix, ['-i', picture], {env: {...process.env, LC_ALL: 'C'}});
  if (run.status !== 0) return null;
  const text = run.stdout.toString('latin1');
  const number = (pattern) => text.match(pattern).slice(1).map(Number);
  return {
    depth: number(/(\d+)\xCB\xDE\xAF\xC4/)[0],  // "24ﾋﾞｯﾄ" in Shift-JIS
    machine: parseInt(text.match(/Type=([0-9a-f]+)/)[1], 16) & 0xF,
    aspect: number(/Aspect=(\d+):(\d+)/),
    position: number(/\((-?\d+),(-?\d+)\)-/),
  };
}

// --- PNG files read back ---------------------------------------------------------

// The chunks of a PNG file but IDAT, each as its type and data in hex, and its rows
// inflated and unfiltered (every filter type), as one buffer.
function readPng(file) {
  const chunks = [];
  const texts = {};
  const deflated = [];
  let header = null;
  if (file.subarray(0, 8).toString('hex') !== '89504e470d0a1a0a') throw new Error('no PNG signature');
  for (let at = 8; at + 12 <= file.length;) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const data = file.subarray(at + 8, at + 8 + length);
    if (zlib.crc32 && zlib.crc32(file.subarray(at + 4, at + 8 + length)) !== file.readUInt32BE(at + 8 + length))
      throw new Error(`a bad CRC in ${type}`);
    if (type === 'IHDR') header = data;
    if (type === 'iTXt') {
      const key = data.subarray(0, data.indexOf(0)).toString('latin1');
      let at = data.indexOf(0) + 3;          // the keyword's end, the compression flag and method
      at = data.indexOf(0, at) + 1;          // the language
      at = data.indexOf(0, at) + 1;          // the translated keyword
      texts[key] = data.subarray(at).toString('utf8');
    }
    if (type === 'IDAT') deflated.push(data);
    else chunks.push(`${type} ${data.toString('hex')}`);
    at += 12 + length;
  }
  const width = header.readUInt32BE(0);
  const height = header.readUInt32BE(4);
  const bits = header[8] * {0: 1, 2: 3, 3: 1}[header[9]];
  const stride = Math.ceil((width * bits) / 8);
  const step = Math.max(1, bits / 8);
  const raw = zlib.inflateSync(Buffer.concat(deflated));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const a = x >= step ? rows[y * stride + x - step] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= step && y > 0 ? rows[(y - 1) * stride + x - step] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
        : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
      rows[y * stride + x] = (raw[y * (stride + 1) + 1 + x] + predicted) & 0xFF;
    }
  }
  return {chunks, rows, texts, width, height};
}

// --- The server ------------------------------------------------------------------

const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm'};

// The page's files, and the test's pictures under /pictures/N (N their number in the
// list), read where they are.
function serve(pictures) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let file = null;
    const picture = url.pathname.match(/^\/pictures\/(\d+)$/);
    if (picture) file = pictures[Number(picture[1])];
    else if (/^\/[\w.-]*$/.test(url.pathname)) file = path.join(args.page, url.pathname === '/' ? 'index.html' : url.pathname);
    if (file === undefined || file === null || !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- In the page -------------------------------------------------------------------

// The page's decode (or png) of picture N: its fields with the SHA-256 of its rows
// (or the PNG file in base64), or the Error it rejected with.
async function inPage(page, index, options, png) {
  return page.evaluate(async (index, options, png) => {
    const bytes = new Uint8Array(await (await fetch(`/pictures/${index}`)).arrayBuffer());
    const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
    try {
      if (png) {
        const file = await window.tovix.png(bytes, options);
        let text = '';
        for (let i = 0; i < file.length; i += 32768) text += String.fromCharCode(...file.subarray(i, i + 32768));
        return {png: btoa(text)};
      }
      const picture = await window.tovix.decode(bytes, options);
      const rgb = picture.rgb;
      picture.rgb = {length: rgb.length, sha256: hex(await crypto.subtle.digest('SHA-256', rgb)),
        isUint8Array: rgb instanceof Uint8Array};
      return picture;
    } catch (error) {
      return {error: {isError: error instanceof Error, message: error.message}};
    }
  }, index, options, png);
}

async function main() {
  const pictures = fs.readdirSync(args.pictures).filter((name) => /\.pic$/i.test(name)).sort()
    .map((name) => path.join(args.pictures, name));
  const hostile = pictures.find((file) => path.basename(file) === 'claims_16383x16383.pic');
  const ordinary = pictures.filter((file) => file !== hostile);
  let corpus = [];
  if (args.corpus && fs.existsSync(args.corpus)) {
    corpus = fs.readdirSync(args.corpus).filter((name) => /\.pic$/i.test(name)).sort()
      .map((name) => path.join(args.corpus, name));
    console.log(`the corpus: ${corpus.length} pictures of ${args.corpus}`);
  } else {
    console.log(`SKIPPED: the corpus (${args.corpus || 'none given'} is not there): the fixtures alone`);
  }
  const all = [...ordinary, ...corpus, hostile];

  const server = await serve(all);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
  const browser = await puppeteer.launch({
    executablePath: args.chromium,
    headless: true,
    userDataDir: profile,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--disable-quic', ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
  const requests = [];
  const problems = [];
  try {
    const page = await browser.newPage();
    page.on('request', (request) => requests.push(request.url()));
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console: ${message.text()}`);
    });
    // Every picture, as the converter reads it: plain and widened, rows and PNG, in
    // both builds of the decoder (the one with 128-bit vectors that this Chromium
    // takes, and the basic one that browsers without them take).
    const kMadeUp = 'the picture data ends too early: its last rows are made up';
    let warned = 0;
    for (const build of ['basic', 'simd']) {
      await page.goto(`${origin}/${build === 'basic' ? '?wasm=basic' : ''}`, {waitUntil: 'load'});
      await page.evaluate(() => window.tovix.ready);
      check(await page.evaluate(() => window.tovix.build) === build, `the page runs the ${build} build`);
      for (const file of [...ordinary, ...corpus]) {
        const index = all.indexOf(file);
        const name = path.basename(file);
        for (const widen of [false, true]) {
          const options = widen ? ['-x'] : [];
          const label = `${build}: ${name}${widen ? ' widened' : ''}`;
          const q0 = converted(file, ['.q0', ...options], 'Q0');
          const decoded = await inPage(page, index, {widen}, false);
          if (q0 === null) {
            check(decoded.error && decoded.error.isError && decoded.error.message.length > 0,
              `${label}: the converter refuses it, decode must reject with an Error (${JSON.stringify(decoded)})`);
          } else if (decoded.error) {
            check(false, `${label}: decode rejected (${decoded.error.message}), the converter writes it`);
          } else {
            check(decoded.rgb.isUint8Array && decoded.rgb.length === q0.length && decoded.rgb.sha256 === sha256(q0),
              `${label}: decode's rgb (${decoded.rgb.length} bytes) is the converter's Q0 (${q0.length} bytes)`);
            check(decoded.width * decoded.height * 3 === q0.length, `${label}: width x height x 3 is the Q0's size`);
            // A picture whose data ran out says so in the library's words.
            check(decoded.warning === '' || decoded.warning === kMadeUp, `${label}: the warning "${decoded.warning}"`);
            if (decoded.warning !== '') ++warned;
          }
          const report = widen ? null : reported(file);
          const expected = converted(file, ['.png', '-d-', ...options], 'PNG');
          const made = await inPage(page, index, {widen}, true);
          if (expected === null) {
            check(made.error && made.error.isError, `${label}: png must reject with an Error`);
          } else if (made.error) {
            check(false, `${label}: png rejected (${made.error.message})`);
          } else {
            const ours = readPng(Buffer.from(made.png, 'base64'));
            const theirs = readPng(expected);
            check(JSON.stringify(ours.chunks) === JSON.stringify(theirs.chunks),
              `${label}: png has the converter's chunks:\n  ${ours.chunks.join('\n  ')}\nand not\n  ${theirs.chunks.join('\n  ')}`);
            check(ours.rows.equals(theirs.rows), `${label}: png has the converter's rows`);
            if (!decoded.error) {
              // decode's fields are those of the converter's files and report.
              const fields = {width: decoded.width, height: decoded.height, comment: decoded.comment, author: decoded.author};
              const want = {width: theirs.width, height: theirs.height, comment: theirs.texts.Comment || '',
                author: theirs.texts.Author || ''};
              if (report) {
                Object.assign(fields, {depth: decoded.depth, machine: decoded.machine, aspect: decoded.aspect,
                  position: decoded.position});
                Object.assign(want, report);
              }
              check(JSON.stringify(fields) === JSON.stringify(want),
                `${label}: decode's fields ${JSON.stringify(fields)} are the converter's ${JSON.stringify(want)}`);
            }
          }
        }
      }
    }
    check(warned > 0, 'some picture whose data ran out is decoded with the warning');

    // A damaged picture and a hostile header, each rejected with the library's
    // Error, and the next picture decoded whole.
    const sound = ordinary.find((file) => converted(file, ['.q0'], 'Q0') !== null && /x68k_16/.test(file)) || ordinary[0];
    const soundQ0 = converted(sound, ['.q0'], 'Q0');
    const damaged = ordinary.find((file) => path.basename(file) === 'cut_in_data.pic');
    for (const [file, message] of [[damaged, null], [hostile, 'the picture is larger than the limits set for it']]) {
      const name = path.basename(file);
      const rejected = await inPage(page, all.indexOf(file), {}, false);
      check(rejected.error && rejected.error.isError && (message === null || rejected.error.message === message),
        `${name}: rejected with an Error${message ? ` "${message}"` : ''} (${JSON.stringify(rejected)})`);
      const next = await inPage(page, all.indexOf(sound), {}, false);
      check(next.rgb && next.rgb.sha256 === sha256(soundQ0), `${name}: the next picture is decoded after it`);
    }

    // Pictures chosen in the file input are drawn: each canvas holds the decoder's
    // rows (a non-blank picture), and the damaged one says why it is not shown.
    const chosen = [sound, damaged, ...ordinary.filter((file) => /m15_24|m15_4\.|m15_8|x68k_4|m1_pairs\.pic/.test(file))];
    const input = await page.$('#files');
    await input.uploadFile(...chosen);
    await page.waitForFunction((count) => document.querySelectorAll('#pictures li').length === count &&
      / open/.test(document.getElementById('status').textContent), {timeout: 60000}, chosen.length);
    const drawn = await page.evaluate(async () => {
      const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
      const cards = [];
      for (const card of document.querySelectorAll('#pictures li')) {
        const canvas = card.querySelector('canvas');
        const entry = {name: card.querySelector('h2').textContent, error: card.querySelector('.error')?.textContent};
        if (canvas) {
          const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
          const rgb = new Uint8Array(canvas.width * canvas.height * 3);
          let colours = new Set();
          for (let i = 0, j = 0; j < pixels.length; i += 3, j += 4) {
            rgb[i] = pixels[j];
            rgb[i + 1] = pixels[j + 1];
            rgb[i + 2] = pixels[j + 2];
            colours.add((pixels[j] << 16) | (pixels[j + 1] << 8) | pixels[j + 2]);
          }
          entry.colours = colours.size;
          entry.sha256 = hex(await crypto.subtle.digest('SHA-256', rgb));
          const box = canvas.getBoundingClientRect();
          entry.shownWidth = box.width;
          // The shape of a pixel on the screen, width over height.
          entry.pixelShape = (box.width / canvas.width) / (box.height / canvas.height);
        }
        cards.push(entry);
      }
      return cards;
    });
    for (const file of chosen) {
      const name = path.basename(file);
      const card = drawn.find((entry) => entry.name === name);
      const q0 = converted(file, ['.q0'], 'Q0');
      if (q0 === null) {
        check(card && card.error && !('sha256' in card), `${name}: the page says why it is not shown`);
      } else {
        check(card && card.sha256 === sha256(q0) && card.colours > 1 && card.shownWidth > 0,
          `${name}: drawn on its canvas as decoded (${JSON.stringify(card)})`);
        // At the picture's pixel aspect (square for one the decoder does not know).
        const [ax, ay] = reported(file).aspect;
        const shape = ax > 0 && ay > 0 ? ax / ay : 1;
        check(card && Math.abs(card.pixelShape - shape) < 0.01 * shape,
          `${name}: drawn at its pixel aspect ${ax}:${ay} (${card && card.pixelShape})`);
      }
    }

    // Widened as -x, every picture's pixels are square.
    await page.click('#widen');
    const square = await page.waitForFunction((count) => {
      const canvases = Array.from(document.querySelectorAll('#pictures canvas'));
      return canvases.length === count && canvases.every((canvas) => {
        const box = canvas.getBoundingClientRect();
        return Math.abs((box.width / canvas.width) / (box.height / canvas.height) - 1) < 0.01;
      });
    }, {timeout: 60000}, chosen.length - 1).then(() => true, () => false);
    check(square, 'widened pictures are drawn square');
    await page.click('#widen');
    await page.waitForFunction(() => / open/.test(document.getElementById('status').textContent), {timeout: 60000});

    // The keyboard alone: Tab to "Choose files…", Enter opens the file chooser, and
    // the picture chosen there is drawn too.
    // From the page's heading, where a click puts the start of the Tab order.
    await page.click('h1');
    let tabs = 0;
    while (tabs < 10 && await page.evaluate(() => document.activeElement.id) !== 'choose-files') {
      await page.keyboard.press('Tab');
      ++tabs;
    }
    check(tabs === 1, `one Tab from the heading reaches "Choose files…" (${tabs})`);
    if (tabs < 10) {
      // The interception of the chooser is set in the page before the key comes
      // (the page takes input before other messages, so a round trip to it waits).
      const choosing = page.waitForFileChooser({timeout: 60000});
      await page.evaluate(() => 0);
      await page.keyboard.press('Enter');
      const chooser = await choosing;
      await chooser.accept([sound]);
      await page.waitForFunction((count) => document.querySelectorAll('#pictures canvas').length === count,
        {timeout: 60000}, chosen.length);  // the damaged one has no canvas
    }

    // "Download all as ZIP" saves one archive with the PNG file of every picture
    // shown, each the converter's (Python's zipfile reads it and checks its CRCs);
    // the picture opened twice gets a second name.
    const downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    await page.click('#save-all');
    const zip = path.join(downloads, 'pictures.zip');
    for (let waited = 0; !fs.existsSync(zip) && waited < 200; ++waited) await new Promise((ok) => setTimeout(ok, 100));
    const unpacked = path.join(scratch, 'unpacked');
    const unzip = childProcess.spawnSync('python3', ['-c', `import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
z.extractall(sys.argv[2])
print(' '.join(z.namelist()))`, zip, unpacked]);
    check(unzip.status === 0, `pictures.zip is a whole ZIP archive (${unzip.stderr})`);
    const names = unzip.stdout.toString().trim().split(' ').sort();
    const entries = chosen.filter((file) => converted(file, ['.q0'], 'Q0') !== null)
      .map((file) => [`${path.basename(file, '.pic')}.png`, file]);
    entries.push([`${path.basename(sound, '.pic')}-2.png`, sound]);
    check(JSON.stringify(names) === JSON.stringify(entries.map(([name]) => name).sort()),
      `pictures.zip holds a PNG file for each picture shown: ${names}`);
    for (const [name, file] of entries) {
      if (!fs.existsSync(path.join(unpacked, name))) continue;
      const ours = readPng(fs.readFileSync(path.join(unpacked, name)));
      const theirs = readPng(converted(file, ['.png', '-d-'], 'PNG'));
      check(JSON.stringify(ours.chunks) === JSON.stringify(theirs.chunks) && ours.rows.equals(theirs.rows),
        `${name} in pictures.zip is the converter's PNG file`);
    }

    // decode's rows into the caller's buffer when it is large enough, into a new
    // array when it is not.
    const into = await page.evaluate(async (index) => {
      const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
      const bytes = new Uint8Array(await (await fetch(`/pictures/${index}`)).arrayBuffer());
      const large = new Uint8Array(1 << 20);
      const inLarge = await window.tovix.decode(bytes, {into: large});
      const small = new Uint8Array(3);
      const inSmall = await window.tovix.decode(bytes, {into: small});
      return {large: inLarge.rgb.buffer === large.buffer && inLarge.rgb.byteOffset === 0,
        small: inSmall.rgb.buffer !== small.buffer, sha256: hex(await crypto.subtle.digest('SHA-256', inLarge.rgb)),
        smallSha256: hex(await crypto.subtle.digest('SHA-256', inSmall.rgb))};
    }, all.indexOf(sound));
    check(into.large && into.small && into.sha256 === sha256(soundQ0) && into.smallSha256 === sha256(soundQ0),
      `decode's rows into the caller's buffer (${JSON.stringify(into)})`);

    for (const url of requests) check(url.startsWith(`${origin}/`), `a request to another origin: ${url}`);
    for (const wasm of ['tovix-wasm.wasm', 'tovix-wasm-basic.wasm'])
      check(requests.some((url) => url.endsWith(`/${wasm}`)), `the page loads ${wasm} when it runs that build`);
    // The whole page, as any static host serves it.
    const bytes = fs.readdirSync(args.page).reduce((sum, name) => sum + fs.statSync(path.join(args.page, name)).size, 0);
    check(bytes <= 600 * 1024, `the page's files come to ${bytes} bytes, at most 600 KB`);
    console.log(`the page: ${bytes} bytes in ${fs.readdirSync(args.page).length} files`);
    for (const problem of problems) check(false, problem);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
  console.log(`FAILED: ${error.stack || error}`);
  process.exitCode = 1;
});
