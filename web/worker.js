// The worker's side of d88extract in the browser. This file is linked into d88extract.js ahead of
// the tool's own start-up code, and d88extract.js runs as a Web Worker of the page: the tool is the
// native d88extract compiled as it is, run through Module.callMain, so the page stays responsive
// while it runs.
//
// The chosen files are not copied into memory: they are mounted under /in with Emscripten's
// WORKERFS, which reads slices of the File objects in place, and its read goes through a cache of
// blocks, so the tool reads only what it needs and each block is read once per set of files. The
// tool writes into /out, in memory; what it wrote is posted back to the page and removed.
//
// One message from the page, {id, files: [File...], language}, does all the work for a set of files: they
// are mounted under /in (in place of the set before), the tool lists them (--list --json), and
// when the listing recognised a disk, or could not be read, the tool runs once more over all of
// them to extract. A file that is an archive is read by the tool as its members, each an image of
// its own named ARCHIVE#MEMBER; the listing has one element per image, members included. Folders
// come as {id, files, paths: [each file's path, "FOLDER/sub/file"], roots: [the folders, and files
// beside them, in order]}: the files are mounted at their paths, the roots are the tool's
// arguments, and the tool walks each folder as it does on the command line; while it runs, its
// progress goes to the page as {id, progress: {run ('list' or 'extract'), filesRead, filesFound,
// bytesRead, name}}. language ('en' or 'ja') is the page's: the tool reads Module.d88Language at the
// start of each run and says its own lines on standard error in it. The answer:
//   {id, images: [the files' names under /in, as the tool saw them],
//    names: [each image's name as the tool prints it, one per part: the listing's images, or the
//            files when there is no listing],
//    inFolder: [for each name, whether the image is below a folder given],
//    listing: {status, json, err, document (the parsed JSON, or null)},
//    extraction: null | {status, out, err, closing (the run's verdict, after a folder's count of files read, or ''),
//                        parts: [{out, err} per name]},
//    outputs: [{name, data}], toolRuns, bytesRead, reads, readMs, aheadMs, listMs, extractMs, runMs}
// or {id, error} when the worker itself failed. The extraction's messages are split per image at
// the lines "IMAGE:" the tool prints before an image's messages: before each plain file's when it
// is given several, and before a member's once a disk in it is recognised (a member in which none
// is says nothing). What it prints on standard error goes with the image whose line came last,
// or, for an image that has no such line (a member that could not be read, say), with the image
// that the line of standard error names first.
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
  // A folder may hold far more than memory does: what is cached of a set stays under CACHE_BYTES,
  // the blocks of the file read longest ago dropped first (the tool's second run reads them again),
  // and at most AHEAD_BYTES of files are read whole ahead of the tool, AHEAD_FILES at a time.
  var CACHE_BYTES = 256 * 1024 * 1024;
  var AHEAD_BYTES = 64 * 1024 * 1024;
  var AHEAD_FILES = 16;

  // The program name the tool sees as argv[0]; its usage lines print it.
  Module.thisProgram = 'd88extract';

  // Standard output and error arrive byte by byte, as UTF-8 (the tool is run with
  // --encoding=utf-8). They are kept per image, a line at a time: a line of standard output that
  // is the "IMAGE:" line of an image further on starts that image's part, and so does a line of
  // standard error that begins with "IMAGE: " for an image further on that has no such line, when
  // no image with one comes between.
  var capture = null;
  Module.stdout = function (byte) {
    if (!capture)
      return;
    byte &= 0xFF;
    capture.out.push(byte);
    capture.line.push(byte);
    if (byte !== 10)
      return;
    var next = capture.next;
    while (next < capture.headings.length && !capture.headings[next].heading)
      next++;
    if (next < capture.headings.length && sameBytes(capture.line, capture.headings[next].heading)) {
      capture.current = next;
      capture.next = next + 1;
    } else {
      append(capture.parts[capture.current].out, capture.line);
    }
    capture.line = [];
  };
  Module.stderr = function (byte) {
    if (!capture)
      return;
    byte &= 0xFF;
    capture.err.push(byte);
    capture.errLine.push(byte);
    if (byte !== 10)
      return;
    for (var k = capture.next; k < capture.headings.length && !capture.headings[k].heading; k++) {
      if (startsWith(capture.errLine, capture.headings[k].prefix)) {
        capture.current = k;
        capture.next = k + 1;
        break;
      }
    }
    append(capture.parts[capture.current].err, capture.errLine);
    capture.errLine = [];
  };

  function append(to, bytes) {
    for (var i = 0; i < bytes.length; i++)
      to.push(bytes[i]);
  }

  function startsWith(bytes, prefix) {
    if (bytes.length < prefix.length)
      return false;
    for (var i = 0; i < prefix.length; i++) {
      if (bytes[i] !== prefix[i])
        return false;
    }
    return true;
  }

  function sameBytes(a, b) {
    if (a.length !== b.length)
      return false;
    for (var i = 0; i < a.length; i++) {
      if (a[i] !== b[i])
        return false;
    }
    return true;
  }

  var utf8 = new TextDecoder('utf-8', {fatal: true});
  var encoder = new TextEncoder();
  // How the tool's lines about the run as a whole begin.
  var TOOL_PREFIX = encoder.encode(Module.thisProgram + ': ');

  // The tool's messages: UTF-8 whole, its Japanese words included, as --encoding=utf-8 writes them
  // (standard output is a terminal here, so the tool's own choice would not be the page's).
  var messages = new TextDecoder('utf-8');
  function decodeLines(bytes) {
    return messages.decode(new Uint8Array(bytes));
  }
  var mounted = false;      // a set of files is mounted under /in
  var images = [];          // their names under /in, in the order given
  var reader = null;        // a FileReaderSync, made on the first read
  var stats = {bytes: 0, reads: 0, ms: 0, aheadMs: 0}; // reads of the set mounted
  var caches = new Map();   // the set's files' caches holding blocks, the one read longest ago first
  var cachedBytes = 0;      // what they hold

  // The blocks of one mounted file read so far, for as long as it is mounted (and they fit).
  function BlockCache(file) {
    this.file = file;
    this.size = file.size;
    this.blocks = new Map();    // block index -> Uint8Array (the last block may be shorter)
    this.bytes = 0;             // what blocks holds
    this.next = -1;             // the block after the last one read
    this.ahead = MIN_READ;      // blocks to read at the next miss
  }

  // This file is the one read last: the last whose blocks are dropped.
  BlockCache.prototype.used = function () {
    caches.delete(this);
    caches.set(this, true);
  };

  // Drops the blocks of the files read longest ago, this one's last, until the set's fit.
  BlockCache.prototype.makeRoom = function () {
    var keys = caches.keys();
    for (var step = keys.next(); !step.done && cachedBytes > CACHE_BYTES && step.value !== this; step = keys.next()) {
      var older = step.value;
      cachedBytes -= older.bytes;
      older.bytes = 0;
      older.blocks.clear();
      caches.delete(older);
    }
  };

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

  // Keeps the bytes of blocks first.. (as read from the file) and counts them; the time of a read
  // the tool waited for, since started.
  BlockCache.prototype.keep = function (first, bytes, started) {
    stats.bytes += bytes.length;
    if (started !== null)
      stats.ms += performance.now() - started;
    for (var b = 0; b * BLOCK_SIZE < bytes.length; b++) {
      var block = bytes.subarray(b * BLOCK_SIZE, Math.min((b + 1) * BLOCK_SIZE, bytes.length));
      var had = this.blocks.get(first + b);
      this.bytes += block.length - (had ? had.length : 0);
      cachedBytes += block.length - (had ? had.length : 0);
      this.blocks.set(first + b, block);
    }
    this.used();
    this.makeRoom();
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
    stats.reads += 1;
    this.keep(first, bytes, started);
    this.next = end + 1;
  };

  // Reads the missing blocks that the byte ranges [from, to) lie in, without waiting. Each run of
  // missing blocks is a slice of the file; the slices are read as READ_GROUPS Blobs made of them,
  // at once: Chromium reads the slices of one such Blob in one request, which costs far less than
  // a request per slice, and a few requests side by side go faster than one.
  var READ_GROUPS = 4;

  BlockCache.prototype.readAsync = function (ranges) {
    var runs = [];
    var wanted = new Set();
    var cache = this;
    ranges.forEach(function (range) {
      var first = Math.floor(range[0] / BLOCK_SIZE);
      var last = Math.floor((Math.min(range[1], cache.size) - 1) / BLOCK_SIZE);
      for (var b = first; b <= last; b++) {
        if (cache.blocks.has(b) || wanted.has(b))
          continue;
        wanted.add(b);
        var previous = runs[runs.length - 1];
        if (previous && previous.end === b - 1)
          previous.end = b;
        else
          runs.push({first: b, end: b});
      }
    });
    var perGroup = Math.ceil(runs.length / READ_GROUPS);
    var reads = [];
    for (var g = 0; g < runs.length; g += perGroup) {
      reads.push(this.readRuns(runs.slice(g, g + perGroup)));
    }
    return Promise.all(reads);
  };

  BlockCache.prototype.readRuns = function (runs) {
    var cache = this;
    var slices = runs.map(function (run) {
      return cache.file.slice(run.first * BLOCK_SIZE, Math.min((run.end + 1) * BLOCK_SIZE, cache.size));
    });
    return new Blob(slices).arrayBuffer().then(function (buffer) {
      stats.reads += 1;
      var at = 0;
      slices.forEach(function (slice, k) {
        cache.keep(runs[k].first, new Uint8Array(buffer, at, slice.size), null);
        at += slice.size;
      });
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
    cache.used();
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
  // the tool runs they are made one after the other; beforehand, many are made at once. A file of
  // at most WHOLE_READ bytes (an image of a disk or two of the smaller kinds) is read in one slice,
  // which costs less than the few reads the tool would make in it. In a larger one, what the tool
  // reads first of a D88 image is known: the disks follow one another from the start of the file,
  // each starting with a 688-byte header whose bytes 0x1C-0x1F (little-endian) give the disk's size,
  // and the tool reads each disk's header, then a block of 16 KB from its start (the header and the
  // first track behind it). So the chain of disks is followed here, guessing that the disks ahead
  // are as large as the last one and reading all the guessed places at once, more of them each time
  // the guesses were right. A wrong guess costs a read; what the tool reads is what it reads either
  // way.
  var WHOLE_READ = 1024 * 1024;
  var D88_HEADER = 688;
  var D88_SIZE_AT = 0x1C;
  var D88_MAX_DISKS = 64;
  var D88_DISK_START = 16384;   // the header and the first track's start, as the tool reads them

  function readAhead(cache) {
    if (cache.size <= WHOLE_READ)
      return cache.readAsync([[0, cache.size]]);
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
      var ranges = [];
      for (var k = 0; k < guesses && offset + k * diskSize + D88_HEADER <= cache.size; k++) {
        var at = offset + k * diskSize;
        ranges.push([at, at + D88_DISK_START]);
      }
      var before = offset;
      return cache.readAsync(ranges).then(function () {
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
    name = name.replace(/[\/\x00-\x1F\x7F]/g, '_');
    if (name === '' || name === '.' || name === '..')
      name = 'image.d88';
    var unique = name;
    for (var n = 2; taken[unique]; n++)
      unique = name.replace(/(\.[^.]*)?$/, ' (' + n + ')$1');
    taken[unique] = true;
    return unique;
  }

  // Folders' files at their paths under /in, as they were: WORKERFS makes the folders of a name
  // with '/' in it. Each part of a path is named as imageName names a file, told apart from the
  // other names in its folder; roots are the tool's arguments, named the same way.
  function folderBlobs(files, paths, roots) {
    var folders = new Map();    // a folder's path under /in -> Map of its parts as given -> as named
    function part(parent, given) {
      var names = folders.get(parent);
      if (!names) {
        names = new Map();
        names.taken = {};
        folders.set(parent, names);
      }
      if (!names.has(given))
        names.set(given, imageName(given, names.taken));
      return names.get(given);
    }
    var blobs = Array.prototype.map.call(files, function (file, i) {
      var path = '';
      paths[i].split('/').forEach(function (given) {
        path += (path ? '/' : '') + part(path, given);
      });
      return {name: path, data: file};
    });
    return {blobs: blobs, roots: roots.map(function (root) { return part('', root); })};
  }

  // At most `limit` of fn(item) at a time, over items in order.
  function eachAtMost(items, limit, fn) {
    var next = 0;
    function more() {
      return next < items.length ? fn(items[next++]).then(more) : Promise.resolve();
    }
    var runs = [];
    for (var k = 0; k < Math.min(limit, items.length); k++)
      runs.push(more());
    return Promise.all(runs);
  }

  // Mounts the files under /in, in place of the set mounted before, and reads ahead in them. With
  // paths, the files are folders' (folderBlobs), and a root that holds no file is an empty folder.
  function mount(files, paths, roots) {
    var FS = Module.FS;
    var WORKERFS = FS.filesystems.WORKERFS;
    if (mounted)
      FS.unmount(IN_DIR);
    mounted = false;
    images = [];
    stats = {bytes: 0, reads: 0, ms: 0, aheadMs: 0};
    caches = new Map();
    cachedBytes = 0;
    var blobs;
    if (paths) {
      var laid = folderBlobs(files, paths, roots);
      blobs = laid.blobs;
      images = laid.roots;
    } else {
      var taken = {};
      blobs = Array.prototype.map.call(files, function (file) {
        return {name: imageName(file.name, taken), data: file};
      });
      images = blobs.map(function (blob) { return blob.name; });
    }
    FS.mount(WORKERFS, {blobs: blobs}, IN_DIR);
    mounted = true;
    var top = FS.lookupPath(IN_DIR).node;
    images.forEach(function (name) {
      if (!Object.prototype.hasOwnProperty.call(top.contents, name))
        WORKERFS.createNode(top, name, WORKERFS.DIR_MODE, 0);
    });
    var started = performance.now();
    var ahead = AHEAD_BYTES;
    return eachAtMost(blobs, AHEAD_FILES, function (blob) {
      var cache = new BlockCache(blob.data);
      FS.lookupPath(IN_DIR + '/' + blob.name).node.d88Cache = cache;
      if (cache.size <= WHOLE_READ) {
        if (cache.size > ahead)
          return Promise.resolve();
        ahead -= cache.size;
      }
      return readAhead(cache);
    }).then(function () {
      stats.aheadMs = performance.now() - started;
    });
  }

  // The tool's progress through a folder (platform/progress_web.cpp calls this for each file), for
  // the page: a note at most every PROGRESS_MS, and the run's last one when it ends, so that a
  // folder of many small files costs the page a few dozen updates a second, not one a file.
  var PROGRESS_MS = 50;
  var noting = null;        // while the tool runs for a folder: {id, run, last, posted, at}
  Module.d88Progress = function (filesRead, filesFound, bytesRead, name) {
    if (!noting)
      return;
    noting.last = {run: noting.run, filesRead: filesRead, filesFound: filesFound, bytesRead: bytesRead, name: name};
    noting.posted = false;
    if (performance.now() - noting.at >= PROGRESS_MS)
      postProgress();
  };

  function postProgress() {
    self.postMessage({id: noting.id, progress: noting.last});
    noting.posted = true;
    noting.at = performance.now();
  }

  var progressId = null;    // the request whose progress the page hears, when it is folders'
  var language = 'en';      // the language of the request handled, for the tool

  // Runs the tool with args, then the files' names under /in. Returns its status, what it
  // printed, and its messages split per image of `names` (one part when there is none). run
  // names the run in the notes of progress.
  function runTool(args, names, run) {
    names = names || [];
    capture = {out: [], err: [], line: [], errLine: [], current: 0, next: 0, headings: names,
               parts: names.map(function () { return {out: [], err: []}; })};
    if (capture.parts.length === 0)
      capture.parts.push({out: [], err: []});
    var status;
    var captured;
    noting = progressId === null ? null : {id: progressId, run: run, last: null, posted: true, at: -Infinity};
    try {
      Module.d88Language = language;
      status = Module.callMain(['--encoding=utf-8'].concat(args, images));
    } finally {
      captured = capture;
      capture = null;
      if (noting && !noting.posted)
        postProgress();
      noting = null;
    }
    var current = captured.parts[captured.current];
    append(current.out, captured.line);
    append(current.err, captured.errLine);
    // A run over more than one image ends with its verdict (over a folder, after its count of the
    // files read), on a line of standard error of the tool's own: it is the run's, not the last
    // image's.
    var closing = [];
    var last = current.err.lastIndexOf(10, current.err.length - 2) + 1;
    if (startsWith(current.err.slice(last), TOOL_PREFIX))
      closing = current.err.splice(last, current.err.length - last);
    return {status: status, out: captured.out, err: captured.err, parts: captured.parts, closing: closing};
  }

  // A member's name as the tool prints it: each control character as \xNN.
  function shownMember(member) {
    return member.replace(/[\x00-\x1F\x7F-\x9F]/g, function (c) {
      var code = c.charCodeAt(0);
      return '\\x' + (code < 16 ? '0' : '') + code.toString(16).toUpperCase();
    });
  }

  // The images of the set, as the extraction names them: from the listing, one per element (a
  // plain file, an archive's member, or a member of an archive inside it), else the files. Each with its name as printed, its
  // "IMAGE:" line when the tool prints one before its messages (null otherwise), and the start of
  // the lines of standard error that name it.
  function imagesOf(document) {
    var several = images.length > 1;
    var names = !document ? images.map(function (name) { return {name: name, archive: null, listed: null}; })
      : document.images.map(function (image) {
        var archive = image.archive;
        // An archive's own element (one that ends the rest of it) names no member; a member of an
        // archive inside the archive is named by the chain, OUTER#INNER#MEMBER.
        var member = archive && archive.member !== null ? '#' + shownMember(archive.member) : '';
        if (archive && archive.inner)
          member += '#' + shownMember(archive.inner.member);
        return {name: archive ? archive.path + member : image.path, archive: archive, listed: image,
                // The arguments' names hold no '/': a path with one is below a folder given.
                inFolder: (archive ? archive.path : image.path).indexOf('/') >= 0};
      });
    return names.map(function (entry) {
      // A member, and an image in a folder, is announced once a disk in it is recognised.
      var headed = entry.archive || entry.inFolder ? entry.listed.error === null && entry.listed.recognised > 0
        : several;
      return {name: entry.name, inFolder: !!entry.inFolder,
              heading: headed ? encoder.encode(entry.name + ':\n') : null, prefix: encoder.encode(entry.name + ': ')};
    });
  }

  // The listing of the set, as JSON; null if it is not a whole document.
  function list() {
    var run = runTool(['--list', '--json', '--'], [], 'list');
    var json = '';
    var document = null;
    try {
      json = utf8.decode(new Uint8Array(run.out));
      document = JSON.parse(json);
    } catch (error) {
      document = null;
    }
    if (document && !Array.isArray(document.images))
      document = null;
    return {status: run.status, json: json, err: decodeLines(run.err), document: document};
  }

  // Extraction is needed when a disk was recognised, or when the listing did not go through (the
  // extraction's messages then say why); not when every image was read and holds neither disk.
  function needsExtraction(document) {
    return !document || document.images.some(function (image) {
      return image.recognised > 0 || image.error !== null;
    });
  }

  function extract(names) {
    var run = runTool(['-o', OUT_DIR, '--'], names, 'extract');
    return {status: run.status, out: decodeLines(run.out), err: decodeLines(run.err), closing: decodeLines(run.closing),
            parts: run.parts.map(function (part) { return {out: decodeLines(part.out), err: decodeLines(part.err)}; })};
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
    var reply = {id: message.id, names: [], inFolder: [], listing: null, extraction: null, outputs: [], toolRuns: 0,
                 listMs: 0, extractMs: 0};
    progressId = message.paths ? message.id : null;
    language = message.language === 'ja' ? 'ja' : 'en';
    return mount(message.files, message.paths, message.roots).then(function () {
      try {
        var at = performance.now();
        reply.listing = list();
        reply.toolRuns = 1;
        reply.listMs = performance.now() - at;
        var names = imagesOf(reply.listing.document);
        reply.names = names.map(function (entry) { return entry.name; });
        reply.inFolder = names.map(function (entry) { return entry.inFolder; });
        if (needsExtraction(reply.listing.document)) {
          at = performance.now();
          reply.extraction = extract(names);
          reply.outputs = collectOutputs();
          reply.toolRuns = 2;
          reply.extractMs = performance.now() - at;
        }
      } catch (error) {
        reply.error = String(error);
        reply.outputs = [];
      }
    }, function (error) {
      reply.error = String(error);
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
      // Standard output counts as a terminal, as on a console: the tool then flushes it at each
      // line, so what it prints on standard error (unbuffered) stays in order with it. Standard
      // error stays a pipe, as the native tool's is in the browser test: on a terminal the tool
      // would draw its own progress line there over a folder, where the page shows d88Progress's.
      [1].forEach(function (fd) {
        var stream = FS.getStream(fd);
        if (stream && !stream.tty)
          stream.tty = {ops: {}};
      });
      FS.mkdir(IN_DIR);
      FS.mkdir(OUT_DIR);
      FS.chdir(IN_DIR);
      self.postMessage({ready: true});
      resolve();
    };
  });

  // Started by the one-file page (d88extract.html), the worker's script is a blob: URL with no
  // d88extract.wasm beside it: the page posts the WebAssembly's bytes as its first message.
  var wasmArrived = null;
  if (self.location.protocol === 'blob:') {
    var wasm = new Promise(function (resolve) { wasmArrived = resolve; });
    Module.instantiateWasm = function (imports, receive) {
      wasm.then(function (bytes) {
        return WebAssembly.instantiate(bytes, imports);
      }).then(function (result) {
        receive(result.instance, result.module);
      }, function (error) {
        self.postMessage({abort: String(error)});
      });
      return {};
    };
  }

  self.onmessage = function (event) {
    if (event.data.wasm !== undefined && wasmArrived) {
      wasmArrived(event.data.wasm);
      return;
    }
    queue = queue.then(function () { return handle(event.data); });
  };

  Module.onAbort = function (what) {
    self.postMessage({abort: String(what)});
  };
})();
