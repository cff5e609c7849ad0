// The web page's decode against the C library's (bench/web_page.md): each picture
// fetched once into the page, then turns of rounds of `await tovix.decode(bytes)`
// in headless Chromium, the copy of the file into the WebAssembly memory and the
// copy of the rows out of it included, into a new array each round or into one
// buffer given again (into); beside them tovix_decode_all_bench, the library's own
// decode into one buffer, on the same file, with the C library's malloc as it is
// (which gives the same block back each round) and made to map fresh memory for
// each (as a new array in the page is fresh memory). Both builds of the page run.
// Chromium's clock is coarse (0.1 ms), so a turn is timed whole and a round is its
// mean; the C figures are single rounds, the best and the median.
//
// Usage: NODE_PATH=BUILD/web-test/node_modules node bench/web_bench.js BUILD PICTURE...
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [build, ...pictures] = process.argv.slice(2);
const kTurns = 9;
const kRounds = 30;
const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm'};

function nativeTimes(picture, fresh) {
  const env = {...process.env};
  // An explicit threshold keeps glibc from raising it: every block of the rows is
  // then mapped anew and its pages touched for the first time.
  if (fresh) env.MALLOC_MMAP_THRESHOLD_ = '65536';
  const run = childProcess.spawnSync(path.join(build, 'tovix_decode_all_bench'), [picture, String(kTurns * kRounds)],
    {env});
  if (run.status !== 0) throw new Error(`tovix_decode_all_bench ${picture}: ${run.stderr}`);
  const [best, median] = run.stdout.toString().trim().split(/\s+/).map(Number);
  return {best, median};
}

async function main() {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const picture = url.pathname.match(/^\/pictures\/(\d+)$/);
    const file = picture ? pictures[Number(picture[1])]
      : path.join(build, 'web', url.pathname === '/' ? 'index.html' : path.basename(url.pathname));
    if (!file || !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const browser = await puppeteer.launch({
    executablePath: fs.existsSync('/usr/bin/chromium') ? '/usr/bin/chromium' : 'chromium',
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'tovix-web-bench-')),
    args: ['--no-first-run', '--disable-background-networking', ...(process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
  try {
    const page = await browser.newPage();
    // Per picture the C library's rounds, with its malloc as it is and with fresh
    // memory; then per build the page's, into a new array and into one buffer.
    const native = pictures.map((picture) => ({reused: nativeTimes(picture, false), fresh: nativeTimes(picture, true)}));
    const ms = (t) => `${t.best.toFixed(3)} / ${t.median.toFixed(3)}`;
    const ratio = (page, c) => (page.best / c.best).toFixed(2);
    console.log('Best / median round in ms; ratios of the best rounds.\n');
    console.log('| picture | build | C, malloc as it is | C, fresh memory | page, into one buffer | page, a new array ' +
      '| into / C | new array / C fresh | new array / C |');
    console.log('|---|---|---|---|---|---|---|---|---|');
    for (const variant of ['simd', 'basic']) {
      await page.goto(`http://127.0.0.1:${server.address().port}/${variant === 'basic' ? '?wasm=basic' : ''}`);
      await page.evaluate(() => window.tovix.ready);
      for (let index = 0; index < pictures.length; ++index) {
        const times = {};
        for (const reuse of [true, false]) {
          times[reuse ? 'into' : 'fresh'] = await page.evaluate(async (index, turns, rounds, reuse) => {
            const bytes = new Uint8Array(await (await fetch(`/pictures/${index}`)).arrayBuffer());
            const first = await window.tovix.decode(bytes);  // the memory grown once, as for any later picture
            const into = reuse ? new Uint8Array(first.rgb.length) : undefined;
            const times = [];
            for (let turn = 0; turn < turns; ++turn) {
              const start = performance.now();
              for (let round = 0; round < rounds; ++round) await window.tovix.decode(bytes, {into});
              times.push((performance.now() - start) / rounds);
            }
            times.sort((a, b) => a - b);
            return {best: times[0], median: times[turns >> 1]};
          }, index, kTurns, kRounds, reuse);
        }
        const c = native[index];
        console.log(`| ${path.basename(pictures[index])} | ${variant} | ${ms(c.reused)} | ${ms(c.fresh)} | ` +
          `${ms(times.into)} | ${ms(times.fresh)} | ${ratio(times.into, c.reused)} | ` +
          `${ratio(times.fresh, c.fresh)} | ${ratio(times.fresh, c.reused)} |`);
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
