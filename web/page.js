// Tovix in the browser: window.tovix, the PIC decoder compiled to WebAssembly behind
// a small promise API, and the page over it, which opens PIC files chosen or dropped,
// draws each at its pixel aspect and saves them as PNG files, one or all in a ZIP.
// Nothing leaves the page: the files are read and decoded here, and the page loads
// nothing but its own files.
'use strict';

(() => {
  // --- The API -------------------------------------------------------------------

  // The record tovix_web_decode gives (src/web/tovix_web.cpp), by its 32-bit words.
  const Field = {
    error: 0, message: 1, finish: 2, width: 3, height: 4, depth: 5, machine: 6,
    aspectX: 7, aspectY: 8, positionX: 9, positionY: 10, dpiX: 11, dpiY: 12,
    data: 13, size: 14, comment: 15, author: 16,
  };
  const kNoMemory = -5;   // TOVIX_ERROR_NO_MEMORY
  const kTruncated = -6;  // TOVIX_ERROR_TRUNCATED

  // The build with 128-bit vectors where the browser has them (it validates a
  // function that makes a v128 constant), else the basic one; "?wasm=basic" in the
  // page's address asks for the basic one anywhere.
  const kVectorProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 22, 1,
    20, 0, 253, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11]);
  const hasVectors = new URLSearchParams(location.search).get('wasm') !== 'basic' &&
    typeof WebAssembly === 'object' && WebAssembly.validate(kVectorProbe);
  /* global createTovixModule, createTovixModuleBasic */
  const createModule = hasVectors ? createTovixModule : createTovixModuleBasic;

  // The WebAssembly is fetched and compiled once, so that the page needs no network
  // once it has loaded, even to make a new module.
  const wasmFile = hasVectors ? 'tovix-wasm.wasm' : 'tovix-wasm-basic.wasm';
  let compiled = null;
  const compileOnce = () => {
    if (compiled === null) {
      compiled = WebAssembly.compileStreaming(fetch(wasmFile))
        .catch(() => fetch(wasmFile).then((response) => response.arrayBuffer()).then(WebAssembly.compile));
      compiled.catch(() => { compiled = null; });
    }
    return compiled;
  };

  // One module at a time. A call that fails beyond the library's results (the C++
  // runtime giving up, which a build without exception handling turns into a thrown
  // value) leaves it unusable: the next call makes a new one.
  let modulePromise = null;
  const moduleNow = () => {
    if (modulePromise === null) {
      let failed;
      const failure = new Promise((resolve, reject) => { failed = reject; });
      modulePromise = Promise.race([failure, createModule({
        instantiateWasm(imports, done) {
          compileOnce().then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
            .catch(failed);
          return {};
        },
      })]);
      modulePromise.catch(() => { modulePromise = null; });
    }
    return modulePromise;
  };

  const utf8 = new TextDecoder('utf-8');
  const textAt = (heap, at) => {
    let end = at;
    while (heap[end] !== 0) ++end;
    return utf8.decode(heap.subarray(at, end));
  };
  // The library's text for a result code (tovix_strerror).
  const reason = (M, code) => textAt(M.HEAPU8, M._tovix_strerror(code) >>> 0);

  const bytesOf = (data) => {
    if (data instanceof Uint8Array) return data;
    if (data instanceof ArrayBuffer) return new Uint8Array(data);
    if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    throw new TypeError('tovix: the picture must be an ArrayBuffer or a typed array');
  };

  // Runs the library on the bytes: the record's fields with a copy of its data (into
  // the start of `into` when it is a Uint8Array large enough), or an Error with the
  // library's message (and its code).
  async function run(data, widen, png, into) {
    const bytes = bytesOf(data);
    const M = await moduleNow();
    let fields;
    let out = null;
    let comment = '';
    let author = '';
    try {
      const input = M._malloc(Math.max(bytes.length, 1));
      let record = 0;
      if (input !== 0) {
        M.HEAPU8.set(bytes, input);
        record = M._tovix_web_decode(input, bytes.length, widen ? 1 : 0, png ? 1 : 0);
        M._free(input);
      }
      if (record === 0) {
        const error = new Error(reason(M, kNoMemory));
        error.code = kNoMemory;
        throw error;
      }
      // The views of the memory as it is after the call, which may have grown it.
      fields = Array.from(new Int32Array(M.HEAP32.buffer, record, 17));
      fields.message = textAt(M.HEAPU8, fields[Field.message] >>> 0);
      if (fields[Field.error] === 0) {
        const at = fields[Field.data] >>> 0;
        const size = fields[Field.size] >>> 0;
        if (into instanceof Uint8Array && into.length >= size) {
          out = into.subarray(0, size);
          out.set(M.HEAPU8.subarray(at, at + size));
        } else {
          out = M.HEAPU8.slice(at, at + size);
        }
        comment = textAt(M.HEAPU8, fields[Field.comment] >>> 0);
        author = textAt(M.HEAPU8, fields[Field.author] >>> 0);
      }
      M._tovix_web_free(record);
    } catch (failure) {
      if (failure instanceof Error && 'code' in failure) throw failure;
      modulePromise = null;
      throw new Error(`the decoder stopped (${failure}); it starts again with the next picture`);
    }
    if (fields[Field.error] !== 0) {
      const error = new Error(fields.message);
      error.code = fields[Field.error];
      throw error;
    }
    return {
      width: fields[Field.width] >>> 0,
      height: fields[Field.height] >>> 0,
      depth: fields[Field.depth],
      machine: fields[Field.machine],
      aspect: [fields[Field.aspectX], fields[Field.aspectY]],
      position: [fields[Field.positionX], fields[Field.positionY]],
      resolution: [fields[Field.dpiX], fields[Field.dpiY]],
      comment,
      author,
      // The file ran past its end and its last rows were made up, as the converter
      // makes them (it says so too).
      warning: fields[Field.finish] === kTruncated ? `${reason(M, kTruncated)}: its last rows are made up` : '',
      data: out,
    };
  }

  // --- PNG: the library's chunks, the rows deflated by the browser ----------------

  const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();
  const crc32 = (parts) => {
    let crc = 0xFFFFFFFF;
    for (const part of parts)
      for (let i = 0; i < part.length; ++i) crc = crcTable[(crc ^ part[i]) & 0xFF] ^ (crc >>> 8);
    return (crc ^ 0xFFFFFFFF) >>> 0;
  };

  const through = async (parts, transform) =>
    new Uint8Array(await new Response(new Blob(parts).stream().pipeThrough(transform)).arrayBuffer());

  const chunk = (type, data) => {
    const head = new Uint8Array(8);
    const view = new DataView(head.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; ++i) head[4 + i] = type.charCodeAt(i);
    const tail = new Uint8Array(4);
    new DataView(tail.buffer).setUint32(0, crc32([head.subarray(4), data]));
    return [head, data, tail];
  };

  // The library's PNG keeps its rows in stored deflate blocks (there is no zlib in
  // the WebAssembly build): its IDAT stream goes through the browser's inflate and
  // deflate, and every other chunk stays as it was. A browser without compression
  // streams gets the file as the library wrote it, the same picture in more bytes.
  async function deflateRows(file) {
    if (typeof CompressionStream !== 'function' || typeof DecompressionStream !== 'function') return file;
    const view = new DataView(file.buffer, file.byteOffset, file.byteLength);
    const before = [file.subarray(0, 8)];
    const rows = [];
    const after = [];
    for (let at = 8; at + 12 <= file.length;) {
      const length = view.getUint32(at);
      const type = String.fromCharCode(...file.subarray(at + 4, at + 8));
      const whole = file.subarray(at, at + 12 + length);
      if (type === 'IDAT') rows.push(file.subarray(at + 8, at + 8 + length));
      else (rows.length === 0 ? before : after).push(whole);
      at += 12 + length;
    }
    const deflated = await through([await through(rows, new DecompressionStream('deflate'))],
      new CompressionStream('deflate'));
    const parts = [...before];
    const kPiece = 1 << 20;
    for (let at = 0; at < deflated.length; at += kPiece) parts.push(...chunk('IDAT', deflated.subarray(at, at + kPiece)));
    parts.push(...after);
    return new Uint8Array(await new Blob(parts).arrayBuffer());
  }

  const tovix = {
    ready: moduleNow().then(() => undefined),
    // Which build runs: "simd" (128-bit vectors) or "basic".
    build: hasVectors ? 'simd' : 'basic',
    // The picture's rows (rgb: 3 bytes a pixel, top row first, exactly the bytes of
    // the converter's Q0 file; widened as `tovix -x` when options.widen) and its
    // header fields. options.into, a Uint8Array of at least width x height x 3
    // bytes, takes the rows in place of a new array (rgb is then its start), for a
    // caller that goes through many pictures with one buffer.
    async decode(data, options = {}) {
      const picture = await run(data, Boolean(options.widen), false, options.into);
      picture.rgb = picture.data;
      delete picture.data;
      return picture;
    },
    // The picture as the PNG file of `tovix .png -d-`: the same chunks and pixels,
    // its rows deflated by the browser.
    async png(data, options = {}) {
      const picture = await run(data, Boolean(options.widen), true);
      return deflateRows(picture.data);
    },
  };
  window.tovix = tovix;

  // --- ZIP: many PNG files in one download ----------------------------------------

  // A ZIP archive of stored entries (the PNG files are compressed already), names in
  // UTF-8, dated now.
  function zipOf(entries) {
    const encoder = new TextEncoder();
    const now = new Date();
    const time = (now.getHours() << 11) | (now.getMinutes() << 5) | (now.getSeconds() >> 1);
    const date = ((now.getFullYear() - 1980) << 9) | ((now.getMonth() + 1) << 5) | now.getDate();
    const parts = [];
    const directory = [];
    let offset = 0;
    for (const entry of entries) {
      const name = encoder.encode(entry.name);
      const crc = crc32([entry.data]);
      const local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, 0x04034b50, true);  // local file header
      local.setUint16(4, 20, true);           // version needed: 2.0
      local.setUint16(6, 0x0800, true);       // the name is UTF-8
      local.setUint16(8, 0, true);            // stored
      local.setUint16(10, time, true);
      local.setUint16(12, date, true);
      local.setUint32(14, crc, true);
      local.setUint32(18, entry.data.length, true);  // compressed size
      local.setUint32(22, entry.data.length, true);  // size
      local.setUint16(26, name.length, true);
      local.setUint16(28, 0, true);           // no extra field
      parts.push(new Uint8Array(local.buffer), name, entry.data);
      const central = new DataView(new ArrayBuffer(46));
      central.setUint32(0, 0x02014b50, true);  // central directory header
      central.setUint16(4, 20, true);          // made by: 2.0
      central.setUint16(6, 20, true);
      central.setUint16(8, 0x0800, true);
      central.setUint16(10, 0, true);
      central.setUint16(12, time, true);
      central.setUint16(14, date, true);
      central.setUint32(16, crc, true);
      central.setUint32(20, entry.data.length, true);
      central.setUint32(24, entry.data.length, true);
      central.setUint16(28, name.length, true);
      central.setUint32(42, offset, true);     // where its local header is
      directory.push(new Uint8Array(central.buffer), name);
      offset += 30 + name.length + entry.data.length;
    }
    const size = directory.reduce((sum, part) => sum + part.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);         // end of central directory
    end.setUint16(8, entries.length, true);
    end.setUint16(10, entries.length, true);
    end.setUint32(12, size, true);
    end.setUint32(16, offset, true);
    return new Blob([...parts, ...directory, new Uint8Array(end.buffer)], {type: 'application/zip'});
  }

  // --- The page -------------------------------------------------------------------

  const page = document.getElementById('pictures');
  if (page === null) return;  // the API alone, in a page of someone else's
  const status = document.getElementById('status');
  const zoom = document.getElementById('zoom');
  const widen = document.getElementById('widen');
  const saveAll = document.getElementById('save-all');
  const clear = document.getElementById('clear');
  const fileInput = document.getElementById('files');
  const folderInput = document.getElementById('folder');
  const dropZone = document.getElementById('drop');

  // Every file opened: {name, bytes, card, picture or error}.
  let shown = [];
  let busy = Promise.resolve();

  const say = (text) => { status.textContent = text; };
  const machineName = (machine) =>
    machine === 0 ? 'X68000' : machine === 15 ? 'generic machine' : `machine type ${machine}`;
  const pngName = (name) => name.replace(/\.[^./]*$/, '') + '.png';
  const isPic = (name) => /\.pic$/i.test(name);

  const download = (blob, name) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  };

  // A pixel's width and height on the screen, the smaller 1: the rows' resolution
  // says it (90:130 dots per inch for the X68000's 13:9 pixels). Widened rows are
  // square, as -x makes them, tall pixels too (their rows come twice, while the
  // converter's files keep their resolution).
  const pixelShape = (entry) => {
    if (entry.widened) return [1, 1];
    const [dpiX, dpiY] = entry.picture.resolution;
    return dpiY >= dpiX ? [dpiY / dpiX, 1] : [1, dpiX / dpiY];
  };

  // The canvas at the chosen zoom: a whole number of screen pixels a picture pixel
  // high (or wide), drawn without smoothing; "fit" takes the largest whole zoom that
  // fits the page's width (8 at most, for the smallest pictures), and scales down
  // only a picture wider than the page.
  function place(entry) {
    const canvas = entry.canvas;
    if (!canvas) return;
    const [pixelWidth, pixelHeight] = pixelShape(entry);
    const width = entry.picture.width * pixelWidth;
    const height = entry.picture.height * pixelHeight;
    let factor = Number(zoom.value);
    if (!(factor > 0)) {
      const room = Math.max(page.clientWidth - 32, 64);
      factor = Math.min(8, Math.max(1, Math.floor(room / width)));
      if (width > room) factor = room / width;
    }
    canvas.style.width = `${width * factor}px`;
    canvas.style.height = `${height * factor}px`;
  }

  function draw(entry) {
    const {width, height, rgb} = entry.picture;
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', `${entry.name}, ${width} × ${height} pixels`);
    const image = new ImageData(width, height);
    const rgba = image.data;
    for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
      rgba[j] = rgb[i];
      rgba[j + 1] = rgb[i + 1];
      rgba[j + 2] = rgb[i + 2];
      rgba[j + 3] = 255;
    }
    canvas.getContext('2d').putImageData(image, 0, 0);
    entry.canvas = canvas;
    return canvas;
  }

  function line(label, value) {
    const row = document.createElement('div');
    const term = document.createElement('dt');
    const text = document.createElement('dd');
    term.textContent = label;
    text.textContent = value;
    row.append(term, text);
    return row;
  }

  function render(entry) {
    const card = entry.card;
    card.replaceChildren();
    const title = document.createElement('h2');
    title.textContent = entry.name;
    card.append(title);
    if (entry.error) {
      card.classList.add('failed');
      const message = document.createElement('p');
      message.className = 'error';
      message.textContent = `Not shown: ${entry.error.message}`;
      card.append(message);
      return;
    }
    card.classList.remove('failed');
    const picture = entry.picture;
    const frame = document.createElement('div');
    frame.className = 'frame';
    frame.append(draw(entry));
    const facts = document.createElement('dl');
    facts.append(line('Size', `${picture.width} × ${picture.height} pixels`));
    facts.append(line('Colours', `${picture.depth} bits`));
    facts.append(line('Machine', machineName(picture.machine)));
    const [ax, ay] = picture.aspect;
    facts.append(line('Pixel aspect', ax > 0 && ay > 0 ? `${ax}:${ay}` : 'not known (shown square)'));
    if (picture.position[0] !== 0 || picture.position[1] !== 0)
      facts.append(line('Position', `${picture.position[0]}, ${picture.position[1]}`));
    if (picture.comment) facts.append(line('Comment', picture.comment));
    if (picture.author) facts.append(line('Author', picture.author));
    if (picture.warning) facts.append(line('Note', picture.warning));
    const save = document.createElement('button');
    save.type = 'button';
    save.textContent = `Download ${pngName(entry.name.split('/').pop())}`;
    save.addEventListener('click', () => savePng(entry));
    card.append(frame, facts, save);
    place(entry);
  }

  async function decodeEntry(entry) {
    try {
      entry.widened = widen.checked;
      entry.picture = await tovix.decode(entry.bytes, {widen: entry.widened});
      entry.error = null;
    } catch (error) {
      entry.picture = null;
      entry.error = error;
    }
    render(entry);
  }

  async function savePng(entry) {
    try {
      const png = await tovix.png(entry.bytes, {widen: widen.checked});
      download(new Blob([png], {type: 'image/png'}), pngName(entry.name.split('/').pop()));
    } catch (error) {
      say(`${entry.name}: ${error.message}`);
    }
  }

  const queue = (work) => {
    busy = busy.then(work, work);
    return busy;
  };

  // Files in the order of their names, each decoded and shown as it comes.
  function open(files) {
    return queue(async () => {
      if (files.length === 0) {
        say('No PIC files there: their names end in .pic.');
        return;
      }
      files.sort((a, b) => a.name.localeCompare(b.name, undefined, {numeric: true}));
      let count = 0;
      for (const {file, name} of files) {
        ++count;
        say(`Opening ${count} of ${files.length}: ${name}`);
        const card = document.createElement('li');
        card.className = 'picture';
        page.append(card);
        const entry = {name, bytes: new Uint8Array(await file.arrayBuffer()), card, picture: null, error: null};
        shown.push(entry);
        await decodeEntry(entry);
      }
      summary();
    });
  }

  // What is open, once the work on it is done.
  function summary() {
    const failed = shown.filter((entry) => entry.error).length;
    say(`${shown.length} file${shown.length === 1 ? '' : 's'} open` + (failed ? `, ${failed} not shown` : '') + '.');
    saveAll.disabled = clear.disabled = shown.length === 0;
  }

  // A folder's PIC files, at any depth, with their paths below it.
  async function filesOfEntry(entry, path, out) {
    if (entry.isFile) {
      if (isPic(entry.name)) out.push({file: await new Promise((ok, fail) => entry.file(ok, fail)), name: path + entry.name});
      return;
    }
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
      if (batch.length === 0) break;
      for (const child of batch) await filesOfEntry(child, `${path}${entry.name}/`, out);
    }
  }

  fileInput.addEventListener('change', () => {
    open(Array.from(fileInput.files, (file) => ({file, name: file.name})));
    fileInput.value = '';
  });
  folderInput.addEventListener('change', () => {
    open(Array.from(folderInput.files).filter((file) => isPic(file.name))
      .map((file) => ({file, name: file.webkitRelativePath || file.name})));
    folderInput.value = '';
  });
  if (!('webkitdirectory' in folderInput)) document.getElementById('choose-folder').hidden = true;
  document.getElementById('choose-files').addEventListener('click', () => fileInput.click());
  document.getElementById('choose-folder').addEventListener('click', () => folderInput.click());

  for (const type of ['dragenter', 'dragover'])
    document.addEventListener(type, (event) => {
      event.preventDefault();
      dropZone.classList.add('over');
    });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) dropZone.classList.remove('over');
  });
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    dropZone.classList.remove('over');
    const files = [];
    const items = Array.from(event.dataTransfer.items || []);
    const entries = items.map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
    if (entries.length > 0 && entries.every((entry) => entry !== null)) {
      for (const entry of entries) {
        // Files dropped on their own are tried whatever their names; a folder gives its PIC files.
        if (entry.isFile) files.push({file: await new Promise((ok, fail) => entry.file(ok, fail)), name: entry.name});
        else await filesOfEntry(entry, '', files);
      }
    } else {
      for (const file of event.dataTransfer.files) files.push({file, name: file.name});
    }
    open(files);
  });

  zoom.addEventListener('change', () => shown.forEach(place));
  window.addEventListener('resize', () => { if (Number(zoom.value) === 0) shown.forEach(place); });
  widen.addEventListener('change', () => queue(async () => {
    say(widen.checked ? 'Widening…' : 'Back to the pictures\' own pixels…');
    for (const entry of shown) await decodeEntry(entry);
    summary();
  }));
  clear.addEventListener('click', () => queue(async () => {
    shown = [];
    page.replaceChildren();
    say('');
    saveAll.disabled = clear.disabled = true;
    fileInput.focus();
  }));
  saveAll.addEventListener('click', () => queue(async () => {
    const pictures = shown.filter((entry) => entry.picture);
    const entries = [];
    const names = new Set();
    for (const entry of pictures) {
      say(`Making PNG ${entries.length + 1} of ${pictures.length}`);
      let name = pngName(entry.name);
      for (let n = 2; names.has(name.toLowerCase()); ++n) name = pngName(entry.name).replace(/\.png$/, `-${n}.png`);
      names.add(name.toLowerCase());
      try {
        entries.push({name, data: await tovix.png(entry.bytes, {widen: widen.checked})});
      } catch (error) {
        say(`${entry.name}: ${error.message}`);
      }
    }
    download(zipOf(entries), 'pictures.zip');
    say(`${entries.length} PNG file${entries.length === 1 ? '' : 's'} in pictures.zip.`);
  }));

  tovix.ready.then(() => say('Ready: choose or drop PIC files.'),
    (error) => say(`The decoder could not be loaded: ${error}`));
})();
