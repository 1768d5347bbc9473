// The worker's side of d88extract in the browser. This file is linked into d88extract.js ahead of
// the tool's own start-up code, and d88extract.js runs as a Web Worker of the page: the tool is the
// native d88extract compiled as it is, run through Module.callMain when the page asks, so the page
// stays responsive while it runs.
//
// The chosen files are not copied into memory: they are mounted under /in with Emscripten's
// WORKERFS, which reads slices of the File objects in place, and its read goes through a cache of
// blocks, so the tool reads only what it needs and each block is read once per set of files. The
// tool writes into /out, in memory; what it wrote is posted back to the page and removed.
//
// Messages from the page:
//   {id, files: [File...], args: [...]}  mounts the files under /in (replacing the set mounted
//                                        before) and runs the tool with args and then their names
//   {id, args: [...], collect: true}     runs the tool again on the same set; with collect, what it
//                                        wrote into /out is posted back
// Each is answered with {id, status, out, err, images, outputs, bytesRead, reads, readMs, aheadMs,
// runMs}.
(function () {
  'use strict';

  var IN_DIR = '/in';
  var OUT_DIR = '/out';
  // Slices of a File are read in blocks of this size, and a block is read once per mounted set.
  // Each read of a slice costs a few milliseconds up to a hundred KB or so, so a read that misses
  // reads MIN_READ blocks, and reads that go on where the last one ended grow to MAX_READ blocks.
  var BLOCK_SIZE = 16 * 1024;
  var MIN_READ = 8;
  var MAX_READ = 64;

  // The program name the tool sees as argv[0]; its usage lines print it.
  Module.thisProgram = 'd88extract';

  // Standard output and error arrive byte by byte, undecoded: the recognition lines are Shift_JIS.
  var capture = null;
  Module.stdout = function (byte) { if (capture) capture.out.push(byte & 0xFF); };
  Module.stderr = function (byte) { if (capture) capture.err.push(byte & 0xFF); };

  var shiftJis = new TextDecoder('shift_jis');
  var mounted = false;      // a set of files is mounted under /in
  var images = [];          // their names under /in, in the order given
  var reader = null;        // a FileReaderSync, made on the first read
  var stats = {bytes: 0, reads: 0, ms: 0, aheadMs: 0}; // reads of the set mounted

  // The blocks of one mounted file read so far, for as long as it is mounted.
  function BlockCache(file) {
    this.file = file;
    this.size = file.size;
    this.blocks = new Map();    // block index -> Uint8Array (the last block may be shorter)
    this.next = -1;             // the block after the last one read
    this.ahead = MIN_READ;      // blocks to read at the next miss
  }

  BlockCache.prototype.lastBlock = function () {
    return Math.floor((this.size - 1) / BLOCK_SIZE);
  };

  // Blocks first..last, as far as they are not cached: the end of the first run of missing ones.
  BlockCache.prototype.missingRun = function (first, last) {
    last = Math.min(last, this.lastBlock());
    for (var i = first + 1; i <= last; i++) {
      if (this.blocks.has(i))
        return i - 1;
    }
    return last;
  };

  // Keeps the bytes of blocks first.. (as read from the file) and counts the read; the time of a
  // read the tool waited for, since started.
  BlockCache.prototype.keep = function (first, bytes, started) {
    stats.bytes += bytes.length;
    stats.reads += 1;
    if (started !== null)
      stats.ms += performance.now() - started;
    for (var b = 0; b * BLOCK_SIZE < bytes.length; b++)
      this.blocks.set(first + b, bytes.subarray(b * BLOCK_SIZE, Math.min((b + 1) * BLOCK_SIZE, bytes.length)));
  };

  // Reads the missing blocks from first on, at least to last, in one slice, synchronously: the
  // tool waits for them. A read that goes on where the last one ended reads twice as far ahead.
  BlockCache.prototype.readSync = function (first, last) {
    this.ahead = first === this.next ? Math.min(this.ahead * 2, MAX_READ) : MIN_READ;
    var end = this.missingRun(first, Math.max(last, first + this.ahead - 1));
    var start = first * BLOCK_SIZE;
    var stop = Math.min((end + 1) * BLOCK_SIZE, this.size);
    if (!reader)
      reader = new FileReaderSync();
    var started = performance.now();
    var bytes = null;
    try {
      bytes = new Uint8Array(reader.readAsArrayBuffer(this.file.slice(start, stop)));
    } catch (error) {
      // The file changed or went away since it was chosen: the tool says it cannot read it.
    }
    if (!bytes || bytes.length !== stop - start)
      throw new Module.FS.ErrnoError(29 /* EIO */);
    this.keep(first, bytes, started);
    this.next = end + 1;
  };

  // Reads the missing blocks that bytes [from, to) lie in, in one slice, without waiting.
  BlockCache.prototype.readAsync = function (from, to) {
    var first = Math.floor(from / BLOCK_SIZE);
    var last = Math.floor((Math.min(to, this.size) - 1) / BLOCK_SIZE);
    while (first <= last && this.blocks.has(first))
      first++;
    if (first > last)
      return Promise.resolve();
    var end = this.missingRun(first, last);
    var cache = this;
    return this.file.slice(first * BLOCK_SIZE, Math.min((end + 1) * BLOCK_SIZE, this.size)).arrayBuffer().then(
      function (buffer) {
        cache.keep(first, new Uint8Array(buffer), null);
      }, function () {
        // Not read ahead: the tool's own read finds out why.
      });
  };

  // Bytes [from, to) if they are all cached, else null.
  BlockCache.prototype.peek = function (from, to) {
    if (to > this.size)
      return null;
    var bytes = new Uint8Array(to - from);
    for (var at = from; at < to;) {
      var index = Math.floor(at / BLOCK_SIZE);
      var block = this.blocks.get(index);
      if (!block)
        return null;
      var within = at - index * BLOCK_SIZE;
      var count = Math.min(to - at, block.length - within);
      bytes.set(block.subarray(within, within + count), at - from);
      at += count;
    }
    return bytes;
  };

  // WORKERFS's read, through the file's block cache.
  function cachedRead(stream, buffer, offset, length, position) {
    var cache = stream.node.d88Cache;
    if (position >= cache.size)
      return 0;
    length = Math.min(length, cache.size - position);
    var done = 0;
    while (done < length) {
      var at = position + done;
      var index = Math.floor(at / BLOCK_SIZE);
      var block = cache.blocks.get(index);
      if (!block) {
        cache.readSync(index, Math.floor((position + length - 1) / BLOCK_SIZE));
        block = cache.blocks.get(index);
      }
      var within = at - index * BLOCK_SIZE;
      var count = Math.min(length - done, block.length - within);
      buffer.set(block.subarray(within, within + count), offset + done);
      done += count;
    }
    return done;
  }

  // Reading ahead of the tool, before it runs. Each read of a slice costs milliseconds, and while
  // the tool runs they are made one after the other; beforehand, many are made at once. What the
  // tool reads first of a D88 image is known: the disks follow one another from the start of the
  // file, each starting with a 688-byte header whose bytes 0x1C-0x1F (little-endian) give the
  // disk's size, and the tool reads each disk's header, then the first track's start behind it.
  // So the chain of disks is followed here, guessing that the disks ahead are as large as the last
  // one and reading all the guessed places at once, more of them each time the guesses were right.
  // A wrong guess costs a read; what the tool reads is what it reads either way.
  var D88_HEADER = 688;
  var D88_SIZE_AT = 0x1C;
  var D88_MAX_DISKS = 64;
  var D88_DISK_START = 8192;    // the header and the first track's start

  function readAhead(cache) {
    var offset = 0;
    var disks = 0;
    var diskSize = 0;           // the last disk's size; 0 before the first is known
    var window = 4;             // disks to guess at once
    function step() {
      // Follow the chain through what is cached.
      for (;;) {
        if (disks >= D88_MAX_DISKS || offset + D88_HEADER > cache.size)
          return Promise.resolve();
        var header = cache.peek(offset, offset + D88_HEADER);
        if (!header)
          break;
        var size = (header[D88_SIZE_AT] | header[D88_SIZE_AT + 1] << 8 | header[D88_SIZE_AT + 2] << 16 |
                    header[D88_SIZE_AT + 3] << 24) >>> 0;
        if (size < D88_HEADER)
          return Promise.resolve();
        offset += size;
        diskSize = size;
        disks++;
      }
      // When the rest of the file is a whole number of disks of the last size, all of them are
      // guessed at once.
      var rest = cache.size - offset;
      var guesses = diskSize === 0 ? 1 : rest % diskSize === 0 ? rest / diskSize : window;
      guesses = Math.min(guesses, D88_MAX_DISKS - disks);
      var reads = [];
      for (var k = 0; k < guesses && offset + k * diskSize + D88_HEADER <= cache.size; k++) {
        var at = offset + k * diskSize;
        reads.push(cache.readAsync(at, at + D88_DISK_START));
      }
      var before = offset;
      return Promise.all(reads).then(function () {
        if (!cache.peek(before, before + D88_HEADER))
          return undefined; // not read: the tool's own read finds out why
        window *= 2;
        return step();
      });
    }
    return step();
  }

  // A name for a file under /in: the tool's messages show it. Names are made distinct, since
  // files chosen together may come from different folders.
  function imageName(name, taken) {
    name = name.replace(/[\/\0]/g, '_');
    if (name === '' || name === '.' || name === '..')
      name = 'image.d88';
    var unique = name;
    for (var n = 2; taken[unique]; n++)
      unique = name.replace(/(\.[^.]*)?$/, ' (' + n + ')$1');
    taken[unique] = true;
    return unique;
  }

  // Mounts the files under /in, in place of the set mounted before, and reads ahead in them.
  function mount(files) {
    var FS = Module.FS;
    if (mounted)
      FS.unmount(IN_DIR);
    mounted = false;
    images = [];
    stats = {bytes: 0, reads: 0, ms: 0, aheadMs: 0};
    var taken = {};
    var blobs = Array.prototype.map.call(files, function (file) {
      return {name: imageName(file.name, taken), data: file};
    });
    FS.mount(FS.filesystems.WORKERFS, {blobs: blobs}, IN_DIR);
    mounted = true;
    images = blobs.map(function (blob) { return blob.name; });
    var started = performance.now();
    return Promise.all(blobs.map(function (blob) {
      var cache = new BlockCache(blob.data);
      FS.lookupPath(IN_DIR + '/' + blob.name).node.d88Cache = cache;
      return readAhead(cache);
    })).then(function () {
      stats.aheadMs = performance.now() - started;
    });
  }

  function runTool(args) {
    capture = {out: [], err: []};
    var status;
    try {
      status = Module.callMain(args.concat(images));
    } finally {
      var captured = capture;
      capture = null;
    }
    return {status: status, out: shiftJis.decode(new Uint8Array(captured.out)),
            err: shiftJis.decode(new Uint8Array(captured.err))};
  }

  // What the tool wrote into /out, taken out of it.
  function collectOutputs() {
    var FS = Module.FS;
    var outputs = [];
    FS.readdir(OUT_DIR).forEach(function (name) {
      if (name === '.' || name === '..')
        return;
      var path = OUT_DIR + '/' + name;
      outputs.push({name: name, data: FS.readFile(path)});
      FS.unlink(path);
    });
    return outputs;
  }

  function handle(message) {
    var started = performance.now();
    var reply = {id: message.id};
    var mounting = message.files ? mount(message.files) : Promise.resolve();
    return mounting.then(function () {
      try {
        var result = runTool(message.args);
        reply.status = result.status;
        reply.out = result.out;
        reply.err = result.err;
        reply.outputs = message.collect ? collectOutputs() : [];
      } catch (error) {
        reply.error = String(error);
        reply.outputs = [];
      }
    }, function (error) {
      reply.error = String(error);
      reply.outputs = [];
    }).then(function () {
      reply.images = images;
      reply.bytesRead = stats.bytes;
      reply.reads = stats.reads;
      reply.readMs = stats.ms;
      reply.aheadMs = stats.aheadMs;
      reply.runMs = performance.now() - started;
      self.postMessage(reply, reply.outputs.map(function (output) { return output.data.buffer; }));
    });
  }

  // Messages are handled one at a time, in the order they came, from when the tool is up.
  var queue = new Promise(function (resolve) {
    Module.onRuntimeInitialized = function () {
      var FS = Module.FS;
      FS.filesystems.WORKERFS.stream_ops.read = cachedRead;
      FS.mkdir(IN_DIR);
      FS.mkdir(OUT_DIR);
      FS.chdir(IN_DIR);
      self.postMessage({ready: true});
      resolve();
    };
  });

  self.onmessage = function (event) {
    queue = queue.then(function () { return handle(event.data); });
  };

  Module.onAbort = function (what) {
    self.postMessage({abort: String(what)});
  };
})();
