// The page's side of d88extract in the browser. The tool is the native d88extract compiled as it
// is, in d88extract.js, which runs as a Web Worker (its own side is worker.js): the page hands it
// the chosen files, all of them at once, and the worker reads them in place, lists them with
// --list --json and, when a disk was recognised, extracts them all in one run into its in-memory
// /out. The page shows what the tool said, per image, and offers what it wrote. An archive chosen
// is its members to the tool, each an image named ARCHIVE#MEMBER: the page shows them as images.
// A folder, chosen or dropped, is its files with their paths below it: the worker lays them out
// as the folder was, and the tool walks it as it walks a folder on the command line.
//
// The page comes in two forms built from the same files (web/CMakeLists.txt): five files served
// together (index.html, style.css, this script, d88extract.js, d88extract.wasm), where the worker
// is d88extract.js and fetches d88extract.wasm beside it; and d88extract.html, one file that works
// opened from disk, which holds d88extract.js and the WebAssembly (base64) in two data blocks: the
// worker is started from the first through a blob: URL, and the page hands it the second.
//
// What the images hold comes from the JSON listing only (format 1: images[].disks[].files[], each
// file with its length, its unreadable bytes, the sectors it lacks and those the image marks, and
// each recognised disk's tracks, every sector record with its state; and files[], what the run
// writes, built from the best copy of each sector when several dumps of one disk give a file, with
// the sectors each image gave it); the page does not read the tool's sentences, it shows them.
//
// Its own words are words.js's (d88Words), in English and in Japanese: the language is chosen at
// load from the browser's languages, then by the switch on the page, which also decides the
// language the tool is run in (Module.d88Language, in the worker). Switching shows the last results
// again in the new language at once, and runs the tool again over the set for its own lines.
(function () {
  'use strict';

  var page = {};       // elements, by id
  var worker = null;   // d88extract.js
  var ready = false;   // the tool is up in the worker
  var failure = null;  // what kept the tool from running (says it, for showSummary); null while it runs or starts
  var generation = 0;  // the files being handled; a newer choice abandons an older one
  var requests = 0;    // the worker's requests, by id
  var pending = {};    // id -> the function taking its answer
  var progress = {};   // id -> the function taking its notes of progress (a folder's runs)
  // The set of images: what was chosen or dropped since the page opened or started over, each
  // choice's roots (a folder, or a file alone) in order, and its files, each once: a file is the
  // same when its path within what was chosen (webkitRelativePath, or its name for a plain pick),
  // its size and its time of change are.
  var set = emptySet();
  var cleared = 0;     // how many times the set was emptied: a folder walked meanwhile joins no set

  function emptySet() {
    return {roots: [], taken: {}, missed: []};
  }

  // Asks the worker to list the files and extract what they hold, in one trip. request: {files},
  // or for folders {files, paths, roots} (see handleFolders), and the language the tool is to speak;
  // noted hears how far the tool is.
  function runTool(request, noted) {
    return new Promise(function (resolve, reject) {
      var id = ++requests;
      pending[id] = function (reply) {
        delete progress[id];
        if (reply.error !== undefined)
          reject(new Error(reply.error));
        else
          resolve(reply);
      };
      if (noted)
        progress[id] = noted;
      worker.postMessage({id: id, files: request.files, paths: request.paths, roots: request.roots,
                          language: request.language});
    });
  }

  function element(tag, text, className) {
    var node = document.createElement(tag);
    if (text !== undefined)
      node.textContent = text;
    if (className)
      node.className = className;
    return node;
  }

  // A table row's cells; each cell names its column (data-label), which a phone's narrow page shows
  // beside it, the row being a card there.
  function cells(row, values, labels) {
    values.forEach(function (value, k) {
      var cell = typeof value === 'object' ? value : element('td', String(value));
      if (typeof value === 'number')
        cell.className = 'number';
      if (labels)
        cell.dataset.label = labels[k];
      row.appendChild(cell);
    });
    return row;
  }

  // A row of the table whose body has the id `id`, its cells labelled with their columns' headings.
  function addRow(id, values) {
    var headings = Array.prototype.map.call(page[id].parentNode.tHead.rows[0].cells, function (cell) {
      return cell.textContent;
    });
    page[id].appendChild(cells(element('tr'), values, headings));
  }

  // ---- The page's words ---------------------------------------------------------------------------
  // 'en' or 'ja': at load, the first of the browser's languages that is Japanese or English decides
  // (English when none is); then the switch on the page. The choice is not kept: the page stores
  // nothing between visits.
  var language = preferredLanguage(navigator.languages || [navigator.language || '']);

  function preferredLanguage(languages) {
    for (var k = 0; k < languages.length; k++) {
      var tag = String(languages[k]).toLowerCase();
      if (/^ja(-|$)/.test(tag))
        return 'ja';
      if (/^en(-|$)/.test(tag))
        return 'en';
    }
    return 'en';
  }

  // The string `key` of the language's table (of the English one, should the other lack it), its
  // placeholders filled from `values`: a string of forms by count takes the form for values.count
  // (see words.js).
  function say(key, values) {
    var entry = d88Words[language][key] !== undefined ? d88Words[language][key] : d88Words.en[key];
    values = values || {};
    if (typeof entry === 'object')
      entry = entry[values.count] !== undefined ? entry[values.count] : entry.other;
    return entry.replace(/\{(\w+)(?::(word|Word))?\}/g, function (_, name, form) {
      if (!form)
        return String(values[name]);
      var word = countWord(values[name]);
      return form === 'Word' ? capitalised(word) : word;
    });
  }

  // The same said later, in the language of the moment: what the summary keeps, to say it again
  // when the language changes.
  function sayLater(key, values) {
    return function () { return say(key, values); };
  }

  // English counts in words, for {count:word}.
  var COUNT_WORDS = ['no', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten',
                     'eleven', 'twelve'];

  function countWord(count) {
    return COUNT_WORDS[count] || String(count);
  }

  function capitalised(text) {
    return text.charAt(0).toUpperCase() + text.slice(1);
  }

  // "a", "a and b", "a, b and c"; in Japanese "a、b、c".
  function listed(items) {
    if (items.length <= 1)
      return items.length === 1 ? items[0] : '';
    if (items.length === 2)
      return say('listTwo', {first: items[0], last: items[1]});
    var text = items[0];
    for (var k = 1; k < items.length - 1; k++)
      text = say('listMore', {first: text, next: items[k]});
    return say('listLast', {first: text, last: items[items.length - 1]});
  }

  // The chosen files' names, as the worker names them for the tool: control characters and slashes
  // shown as _.
  function shownNames(files) {
    return listed(files.map(function (file) { return file.name.replace(/[\/\x00-\x1F\x7F]/g, '_'); }));
  }

  // ---- What the JSON listing says, as the page shows it -------------------------------------------

  var shiftJis = new TextDecoder('shift_jis');

  // A disk's name: as listed when it is printable ASCII, else its bytes read as Shift_JIS.
  function diskName(disk) {
    if (disk.name !== null)
      return disk.name;
    var bytes = new Uint8Array(disk.nameBytes.length / 2);
    for (var i = 0; i < bytes.length; i++)
      bytes[i] = parseInt(disk.nameBytes.substr(2 * i, 2), 16);
    return shiftJis.decode(bytes);
  }

  function hexByte(value) {
    return '0x' + (value < 16 ? '0' : '') + value.toString(16).toUpperCase();
  }

  function mediaLabel(disk) {
    return disk.media !== null ? disk.media : hexByte(disk.mediaByte);
  }

  // What a disk is recognised as, in the page's words ("program", プログラムディスク; "neither").
  function kindLabel(disk) {
    return disk.recognisedAs ? say('diskKind', {kind: kindWord(disk.recognisedAs)}) : say('kindNeither');
  }

  // A kind of disk in the page's sentences.
  function kindWord(kind) {
    return kind === 'program' ? say('kindProgram') : kind === 'data' ? say('kindData') : kind;
  }

  // The state column: complete or how many bytes are missing, and how many sectors the image marks.
  function fileState(file) {
    var state = file.complete ? say('fileComplete') : say('fileMissingBytes', {count: file.unreadableBytes});
    if (file.marked.length > 0)
      state = say('fileMarked', {state: state, count: file.marked.length});
    return state;
  }

  // The marked sectors as the tool's own line names them, in the page's words: C3 H0 R5 (data CRC
  // error); ...
  function markDetail(file) {
    return file.marked.map(function (mark) {
      var why = markWords(mark.status, mark.deleted, mark.copiesDiffer);
      return say('markedSector', {id: sectorId(mark.c, mark.h, mark.r), why: why.join(say('whySeparator'))});
    }).join(say('markedSeparator'));
  }

  // Why an image was not read: a reason the tool gives in its own words (the listing says them in
  // English) in the page's, found by its English words among the reason* strings; a reason of the
  // system's or of the archive library's as it is.
  function reasonWords(reason) {
    var keys = Object.keys(d88Words.en);
    for (var k = 0; k < keys.length; k++) {
      if (/^reason[A-Z]/.test(keys[k]) && d88Words.en[keys[k]] === reason)
        return say(keys[k]);
    }
    return reason;
  }

  // The eleven files, in the catalogue's order, each with the kind of disk that holds it and where
  // it starts, track index and R: it runs over length / 256 sectors, R 1 to 16 of a track, then R 1
  // of the next track index (the other head, or head 0 of the next cylinder).
  var CATALOGUE = [['OP', 'program', 42, 1], ['VOICE', 'program', 1, 1], ['MUS100P', 'program', 2, 9],
                   ['MUS100F', 'program', 2, 1], ['MUS101F', 'program', 1, 5], ['MUS102F', 'program', 1, 9],
                   ['MUS103F', 'program', 1, 13], ['MUS104F', 'program', 3, 1],
                   ['VOICE2', 'data', 29, 5], ['MUS201F', 'data', 29, 9], ['MUS202F', 'data', 29, 16]];

  function cataloguePlace(name) {
    for (var k = 0; k < CATALOGUE.length; k++) {
      if (CATALOGUE[k][0] === name)
        return k;
    }
    return CATALOGUE.length;
  }

  // Every file of every disk of every image, in the catalogue's order, each once: where two disks give the same
  // name, the file written last (by the later disk or image) is the one shown and offered, as the
  // run leaves it (the document's files: from several dumps of one disk, the best copy of each
  // sector); `images` counts the images that give it.
  function filesOf(doc, names) {
    var all = [];
    var givers = {};
    doc.images.forEach(function (image, i) {
      image.disks.forEach(function (disk) {
        disk.files.forEach(function (file) {
          all.push({file: file, image: names[i], disk: disk});
          givers[file.name] = givers[file.name] || {};
          givers[file.name][i] = true;
        });
      });
    });
    var written = {};
    (doc.files || []).forEach(function (file) { written[file.name] = file; });
    var last = {};
    all.forEach(function (entry, k) { last[entry.file.name] = k; });
    var shown = all.filter(function (entry, k) { return last[entry.file.name] === k; }).map(function (entry) {
      return {file: written[entry.file.name] || entry.file, image: entry.image, disk: entry.disk,
              images: Object.keys(givers[entry.file.name]).length};
    });
    return shown.sort(function (a, b) { return cataloguePlace(a.file.name) - cataloguePlace(b.file.name); });
  }

  // Sectors as ranges along a track, each {text: "C21 H0 R1-R4", count: 4}.
  function rangesOf(sectors) {
    var ranges = [];
    for (var k = 0; k < sectors.length; k++) {
      var end = k;
      while (end + 1 < sectors.length && sectors[end + 1].c === sectors[k].c && sectors[end + 1].h === sectors[k].h &&
             sectors[end + 1].r === sectors[end].r + 1)
        end++;
      ranges.push({text: 'C' + sectors[k].c + ' H' + sectors[k].h + ' R' + sectors[k].r +
                         (end > k ? '-R' + sectors[end].r : ''), count: end - k + 1});
      k = end;
    }
    return ranges;
  }

  // Sectors as ranges along a track: C21 H0 R1-R4, C21 H1 R9.
  function sectorRanges(sectors) {
    return rangesOf(sectors).map(function (range) { return range.text; }).join(', ');
  }

  // What a file lacks, in short: its sectors missing as ranges along a track, then those stored
  // short ("part of"), up to LACK_RANGES of them and a count of the rest's sectors, with the bytes
  // missing in all: "C21 H0 R1-R3, C21 H1 R7 and part of C21 H1 R9 (1124 bytes)".
  var LACK_RANGES = 4;

  function lackText(file) {
    var whole = file.missing.filter(function (sector) { return sector.bytes >= (128 << sector.n); });
    var part = file.missing.filter(function (sector) { return sector.bytes < (128 << sector.n); });
    var ranges = [];
    [whole, part].forEach(function (sectors, k) {
      rangesOf(sectors).forEach(function (range) {
        ranges.push({text: k === 0 ? range.text : say('lackPart', {sectors: range.text}), count: range.count});
      });
    });
    var named = ranges.length > LACK_RANGES ? ranges.slice(0, LACK_RANGES) : ranges;
    var items = named.map(function (range) { return range.text; });
    var rest = ranges.slice(named.length).reduce(function (sum, range) { return sum + range.count; }, 0);
    if (rest > 0)
      items.push(say('lackMore', {count: rest}));
    var bytes = say('sectorBytes', {count: file.unreadableBytes});
    return items.length > 0 ? say('lackWith', {sectors: listed(items), bytes: bytes}) : bytes;
  }

  // For each file that several images give: the sectors each image's disk gave it, then the
  // sectors no image holds well (marked, as the tool names them) or at all (the bytes missing).
  function showSources(shown, names) {
    shown.forEach(function (entry) {
      var file = entry.file;
      if (entry.images < 2 || !file.from)
        return;
      file.from.forEach(function (part) {
        addRow('source-rows', [file.name, names[part.image], part.disk,
                               say('sourceSectors', {count: part.sectors.length,
                                                     sectors: sectorRanges(part.sectors)})]);
      });
      if (file.marked.length > 0) {
        addRow('source-rows', [file.name, say('sourceMarked'), '', markDetail(file)]);
      }
      if (!file.complete) {
        addRow('source-rows', [file.name, say('sourceMissing'), '', say('sourceZeros', {count: file.unreadableBytes})]);
      }
    });
    page['sources-section'].hidden = page['source-rows'].rows.length === 0;
  }

  // ---- The map of each disk -----------------------------------------------------------------------
  // Each recognised disk drawn from the JSON listing's tracks, one cell a sector, as --map draws it
  // in text: cylinders as columns, head and R as rows (R 1 to 16 of the 2D layout, the sector a
  // lookup finds; then, under each head's R 16, what else its tracks hold, in stored order), the
  // eleven files' sectors outlined. For the files several images give, a map of the best copy:
  // each of their sectors with the key of the image it came from. The states are classes (the
  // page's policy allows no inline style); what a cell holds is said under its map, for the cell
  // pointed at, tapped or reached with the arrow keys.

  var SVG = 'http://www.w3.org/2000/svg';
  var LAYOUT_TRACKS = 80;
  var LAYOUT_SECTORS = 16;
  var SECTOR_SIZE = 256;
  // Where each file starts, [track, R], from the catalogue.
  var FILE_STARTS = {};
  CATALOGUE.forEach(function (entry) { FILE_STARTS[entry[0]] = [entry[2], entry[3]]; });
  // The images of a best copy, in image order, as --map keys them.
  var IMAGE_KEYS = '123456789abcdefghijklmnopqrstuvwxyz';
  // The grid, in the SVG's own units: a cell and the step from one to the next, the room for the
  // row labels on the left and the cylinder numbers on top, and the gap between the two heads.
  var GRID = {cell: 8, pitch: 10, left: 30, top: 11, headGap: 6};

  function svgElement(tag, attributes, className) {
    var node = document.createElementNS(SVG, tag);
    Object.keys(attributes || {}).forEach(function (name) { node.setAttribute(name, String(attributes[name])); });
    if (className)
      node.setAttribute('class', className);
    return node;
  }

  function sectorId(c, h, r, n) {
    return 'C' + c + ' H' + h + ' R' + r + (n === undefined ? '' : ' N' + n);
  }

  // The sectors of each of a disk's files: the index of its first sector along the disk (track *
  // 16 + R - 1) and how many it has.
  function fileRuns(files) {
    var runs = [];
    files.forEach(function (file, place) {
      var start = FILE_STARTS[file.name];
      if (start) {
        runs.push({name: file.name, place: place, first: start[0] * LAYOUT_SECTORS + start[1] - 1,
                   count: Math.ceil(file.length / SECTOR_SIZE)});
      }
    });
    return runs;
  }

  // The file whose sector R `r` of track `track` is, as {run, sector (from 1)}, or null.
  function fileAt(runs, track, r) {
    var here = track * LAYOUT_SECTORS + r - 1;
    for (var k = 0; k < runs.length; k++) {
      if (here >= runs[k].first && here < runs[k].first + runs[k].count)
        return {run: runs[k], sector: here - runs[k].first + 1};
    }
    return null;
  }

  // The status byte's high four bits in words, as the tool's messages say them (the keys of the
  // words); a record's state in words.
  var STATUS_WORDS = {0x10: 'statusDeleted', 0xA0: 'statusIdCrc', 0xB0: 'statusDataCrc', 0xE0: 'statusNoAddress',
                      0xF0: 'statusNoData'};
  var STATE_WORDS = {good: 'stateGood', deleted: 'stateDeleted', marked: 'stateMarked', short: 'stateShort',
                     extra: 'stateExtra'};

  // Why a sector is marked, in words, as the tool says it: its status byte's kind (or the byte), a
  // deleted-data mark, and two copies that differ. copiesDiffer: as a file's marked sector says
  // it; undefined for a track's record, which does not, and which is marked for that when it is
  // marked for nothing else.
  function markWords(status, deleted, copiesDiffer) {
    var why = [];
    var kind = STATUS_WORDS[status & 0xF0];
    if (kind)
      why.push(say(kind));
    else if (status !== 0)
      why.push(say('statusByte', {status: hexByte(status)}));
    if (deleted !== 0 && (status & 0xF0) !== 0x10)
      why.push(say('statusDeleted'));
    if (copiesDiffer || (copiesDiffer === undefined && why.length === 0))
      why.push(say('copiesDiffer'));
    return why;
  }

  // What a record's state is, in words: the state and why.
  function stateWords(record) {
    var why = [];
    if (record.state === 'marked' || record.state === 'deleted') {
      why = markWords(record.status, record.deleted, undefined);
    } else if (record.state === 'short') {
      why.push(record.size < (128 << record.n) ? say('storedShort', {stored: record.size, size: 128 << record.n})
        : say('cutOff'));
    } else if (record.state === 'extra') {
      why.push(say('extraId'));
    }
    var state = STATE_WORDS[record.state] ? say(STATE_WORDS[record.state]) : record.state;
    return why.length > 0 ? say('stateWhy', {state: state, why: why.join(say('whySeparator'))}) : state;
  }

  function fileWords(at) {
    return at ? say('sectorOfFile', {name: at.run.name, sector: at.sector, count: at.run.count}) : say('sectorNoFile');
  }

  // A record's details, or those of a sector its track lacks (record null).
  function recordDetails(c, h, r, n, track, record, copy, at, where) {
    var values = {id: sectorId(c, h, r, n), track: track, where: where, file: fileWords(at)};
    if (!record)
      return say('sectorMissing', values);
    values.state = stateWords(record);
    values.copy = copy ? say('sectorCopy') : '';
    values.status = hexByte(record.status);
    values.deleted = record.deleted !== 0 ? say('sectorDeletedMark', {mark: hexByte(record.deleted)}) : '';
    values.bytes = say('sectorBytes', {count: record.size});
    return say('sectorDetails', values);
  }

  // A disk's cells from its tracks: the sixteen of the layout for each of tracks 0 to 79 (the
  // first record of each ID, as a lookup finds it, or the sector missing), then each track's
  // other records in stored order, as rows of their own under its head.
  function diskGrid(disk, where) {
    var runs = fileRuns(disk.files);
    var cells = [];
    var extraRows = [0, 0];
    var columns = LAYOUT_TRACKS / 2;
    disk.tracks.forEach(function (track) {
      var t = track.index;
      var c = t >> 1;
      var h = t & 1;
      columns = Math.max(columns, c + 1);
      var found = {};
      var extras = 0;
      track.sectors.forEach(function (record, k) {
        var copy = record.state !== 'extra' && found[record.r];
        var layout = record.state !== 'extra' && !copy;
        var at = layout ? fileAt(runs, t, record.r) : null;
        if (layout)
          found[record.r] = true;
        cells.push({column: c, head: h, r: layout ? record.r : 0, extra: layout ? 0 : ++extras, state: record.state,
                    id: [record.c, record.h, record.r], track: t, record: k, file: at && at.run,
                    details: recordDetails(record.c, record.h, record.r, record.n, t, record, copy, at, where)});
      });
      track.missing.forEach(function (gap) {
        var at = fileAt(runs, t, gap.r);
        cells.push({column: c, head: h, r: gap.r, extra: 0, state: 'missing', id: [gap.c, gap.h, gap.r], track: t,
                    record: null, file: at && at.run,
                    details: recordDetails(gap.c, gap.h, gap.r, gap.n, t, null, false, at, where)});
      });
      extraRows[h] = Math.max(extraRows[h], extras);
    });
    var rows = [];
    [0, 1].forEach(function (h) {
      for (var r = 1; r <= LAYOUT_SECTORS; r++)
        rows.push({head: h, r: r, extra: 0});
      for (var e = 1; e <= extraRows[h]; e++)
        rows.push({head: h, r: 0, extra: e});
    });
    return {columns: columns, rows: rows, cells: cells, runs: runs};
  }

  // The best copy of the files of one kind of disk that several images give: each of their
  // sectors, with the state it has in the image it came from (missing where none gave it) and
  // that image, keyed by its place among `keyed` (the images of every best copy, in image order);
  // only the rows that hold one.
  function bestCopyGrid(entries, doc, names, keyed) {
    var runs = [];
    var cells = [];
    var sources = [];
    entries.forEach(function (entry) {
      var start = FILE_STARTS[entry.file.name];
      if (!start)
        return;
      var run = {name: entry.file.name, place: runs.length, first: start[0] * LAYOUT_SECTORS + start[1] - 1,
                 count: Math.ceil(entry.file.length / SECTOR_SIZE)};
      runs.push(run);
      var from = {};
      entry.file.from.forEach(function (part) {
        part.sectors.forEach(function (sector) {
          from[sectorId(sector.c, sector.h, sector.r)] = part;
        });
        if (sources.indexOf(part.image) < 0)
          sources.push(part.image);
      });
      for (var s = 0; s < run.count; s++) {
        var t = Math.floor((run.first + s) / LAYOUT_SECTORS);
        var r = (run.first + s) % LAYOUT_SECTORS + 1;
        var c = t >> 1;
        var h = t & 1;
        var part = from[sectorId(c, h, r)];
        var record = part ? foundRecord(doc, part, t, r) : null;
        var at = {run: run, sector: s + 1};
        var where = part ? say('bestFrom', {name: names[part.image], disk: part.disk}) : say('bestNowhere');
        cells.push({column: c, head: h, r: r, extra: 0, state: record ? record.state : 'missing', id: [c, h, r],
                    track: t, record: null, file: run, from: part ? part.image : null,
                    details: record ? recordDetails(c, h, r, record.n, t, record, false, at, where)
                      : say('bestMissing', {id: sectorId(c, h, r, 1), track: t, file: fileWords(at)})});
      }
    });
    sources.sort(function (a, b) { return a - b; });
    cells.forEach(function (cell) {
      if (cell.from !== null)
        cell.key = imageKey(keyed, cell.from);
    });
    var rows = [];
    [0, 1].forEach(function (h) {
      for (var r = 1; r <= LAYOUT_SECTORS; r++) {
        if (cells.some(function (cell) { return cell.head === h && cell.r === r; }))
          rows.push({head: h, r: r, extra: 0});
      }
    });
    return {columns: LAYOUT_TRACKS / 2, rows: rows, cells: cells, runs: runs, sources: sources};
  }

  function imageKey(keyed, image) {
    return IMAGE_KEYS.charAt(keyed.indexOf(image)) || '*';
  }

  // The record a lookup finds for sector R `r` of track `t` of the disk a best copy's part names.
  function foundRecord(doc, part, t, r) {
    var disk = doc.images[part.image].disks.filter(function (d) { return d.index === part.disk; })[0];
    var track = disk && disk.tracks && disk.tracks.filter(function (tr) { return tr.index === t; })[0];
    var records = track ? track.sectors : [];
    for (var k = 0; k < records.length; k++) {
      if (records[k].r === r && records[k].state !== 'extra')
        return records[k];
    }
    return null;
  }

  // A grid drawn: an SVG that scales to its box (viewBox), one rect a cell with its state as a
  // class and its ID, state, track, record, file and image as data-*, and each file's sectors
  // framed; under it the details of the cell last pointed at, tapped or reached with the arrow
  // keys. The SVG is one tab stop: its cells take no focus of their own.
  function gridFigure(grid, label, className) {
    var figure = element('figure', undefined, 'map ' + className);
    var rowOf = {};
    var y = [];
    var at = GRID.top;
    grid.rows.forEach(function (row, k) {
      if (k > 0 && row.head !== grid.rows[k - 1].head)
        at += GRID.headGap;
      y.push(at);
      rowOf[row.head + ':' + row.r + ':' + row.extra] = k;
      at += GRID.pitch;
    });
    var width = GRID.left + grid.columns * GRID.pitch;
    var svg = svgElement('svg', {viewBox: '0 0 ' + width + ' ' + (at - GRID.pitch + GRID.cell + 1), tabindex: 0,
                                 role: 'img',
                                 'aria-label': say('mapKeys', {label: label})});
    var xOf = function (column) { return GRID.left + column * GRID.pitch; };
    for (var c = 0; c < grid.columns; c += 5) {
      var number = svgElement('text', {x: xOf(c) + GRID.cell / 2, y: GRID.top - 3}, 'axis column');
      number.textContent = String(c);
      svg.appendChild(number);
    }
    grid.rows.forEach(function (row, k) {
      var first = k === 0 || row.head !== grid.rows[k - 1].head;
      var text = svgElement('text', {x: GRID.left - 3, y: y[k] + GRID.cell - 1}, 'axis row');
      text.textContent = (first ? 'H' + row.head + ' ' : '') + (row.extra ? '+' + row.extra : 'R' + row.r);
      svg.appendChild(text);
    });

    var layer = document.createDocumentFragment();
    var elements = [];
    var indexOf = new Map();  // rect -> the cell's index
    var place = {};  // "column:row" -> the cell's index
    grid.cells.forEach(function (cell, k) {
      var row = rowOf[cell.head + ':' + cell.r + ':' + cell.extra];
      var rect = svgElement('rect', {x: xOf(cell.column), y: y[row], width: GRID.cell, height: GRID.cell},
                            'cell ' + cell.state);
      rect.dataset.c = String(cell.id[0]);
      rect.dataset.h = String(cell.id[1]);
      rect.dataset.r = String(cell.id[2]);
      rect.dataset.state = cell.state;
      rect.dataset.track = String(cell.track);
      if (cell.record !== null)
        rect.dataset.record = String(cell.record);
      if (cell.file)
        rect.dataset.file = cell.file.name;
      if (cell.from !== undefined && cell.from !== null)
        rect.dataset.from = String(cell.from);
      layer.appendChild(rect);
      if (cell.key) {
        var key = svgElement('text', {x: xOf(cell.column) + GRID.cell / 2, y: y[row] + GRID.cell - 1.5}, 'key');
        key.textContent = cell.key;
        key.dataset.from = String(cell.from);
        layer.appendChild(key);
      }
      indexOf.set(rect, elements.length);
      elements.push(rect);
      place[cell.column + ':' + row] = k;
    });
    svg.appendChild(layer);

    // Each file's sectors, a frame around each column's run of them.
    grid.runs.forEach(function (run) {
      var group = svgElement('g', {}, 'run file-' + run.place);
      group.dataset.file = run.name;
      var spans = {};
      grid.cells.forEach(function (cell) {
        if (cell.file !== run)
          return;
        var row = rowOf[cell.head + ':' + cell.r + ':' + cell.extra];
        var span = spans[cell.column + ':' + cell.head] = spans[cell.column + ':' + cell.head] ||
                                                          {column: cell.column, top: row, bottom: row};
        span.top = Math.min(span.top, row);
        span.bottom = Math.max(span.bottom, row);
      });
      Object.keys(spans).forEach(function (name) {
        var span = spans[name];
        // A stroke of 1 just outside the cells: two runs side by side show as two lines that touch.
        group.appendChild(svgElement('rect', {x: xOf(span.column) - 0.5, y: y[span.top] - 0.5, width: GRID.cell + 1,
                                              height: y[span.bottom] - y[span.top] + GRID.cell + 1}, 'frame'));
      });
      svg.appendChild(group);
    });

    var cursor = svgElement('rect', {x: 0, y: 0, width: GRID.cell + 3, height: GRID.cell + 3}, 'cursor');
    svg.appendChild(cursor);
    figure.appendChild(svg);
    var details = element('p', say('mapHint'), 'map-details');
    details.setAttribute('aria-live', 'polite');
    figure.appendChild(details);

    var current = -1;
    function select(k) {
      if (k < 0 || k === current)
        return;
      if (current >= 0)
        elements[current].classList.remove('current');
      current = k;
      var cell = grid.cells[k];
      elements[k].classList.add('current');
      cursor.setAttribute('x', String(xOf(cell.column) - 1.5));
      cursor.setAttribute('y', String(Number(elements[k].getAttribute('y')) - 1.5));
      cursor.classList.add('shown');
      details.textContent = cell.details;
    }
    function cellOf(target) {
      if (indexOf.has(target))
        select(indexOf.get(target));
    }
    // A pointer that moves over a cell selects it; one that stays where it is while the page
    // scrolls under it (as the focus or the arrow keys scroll it) does not.
    var pointer = null;
    svg.addEventListener('pointermove', function (event) {
      var at = event.screenX + ',' + event.screenY;
      if (at !== pointer) {
        pointer = at;
        cellOf(event.target);
      }
    });
    svg.addEventListener('click', function (event) { cellOf(event.target); });
    // Reached from the keyboard, the map starts at its first cell: when it takes the focus, or, where
    // no focus event comes (a window without the system's focus), at the first key on it (the
    // Tab that reached it, released there).
    function start() {
      if (current < 0 && elements.length > 0)
        select(0);
    }
    svg.addEventListener('focus', start);
    svg.addEventListener('keyup', start);
    // An arrow key moves to the nearest cell that way in the same row or column, past the places
    // that hold none; Home and End to the row's first and last cell.
    var moves = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1]};
    svg.addEventListener('keydown', function (event) {
      if (event.altKey || event.ctrlKey || event.metaKey)
        return;
      start();
      if (current < 0)
        return;
      var cell = grid.cells[current];
      var column = cell.column;
      var row = rowOf[cell.head + ':' + cell.r + ':' + cell.extra];
      var move = moves[event.key];
      var found = -1;
      if (move) {
        for (var c = column + move[0], r = row + move[1];
             c >= 0 && c < grid.columns && r >= 0 && r < grid.rows.length && found < 0; c += move[0], r += move[1]) {
          if (place[c + ':' + r] !== undefined)
            found = place[c + ':' + r];
        }
      } else if (event.key === 'Home' || event.key === 'End') {
        for (var k = 0; k < grid.columns; k++) {
          var at = place[(event.key === 'Home' ? k : grid.columns - 1 - k) + ':' + row];
          if (at !== undefined && found < 0)
            found = at;
        }
      } else {
        return;
      }
      event.preventDefault();
      select(found);
    });
    return figure;
  }

  // The key of a grid's files: each file's frame and its sectors' first and last ID.
  function filesKey(runs) {
    var list = element('ul', undefined, 'map-files');
    runs.forEach(function (run) {
      var first = run.first;
      var last = run.first + run.count - 1;
      var id = function (at) {
        var t = Math.floor(at / LAYOUT_SECTORS);
        return sectorId(t >> 1, t & 1, at % LAYOUT_SECTORS + 1);
      };
      var item = element('li');
      item.appendChild(element('span', undefined, 'frame-swatch file-' + run.place));
      item.appendChild(document.createTextNode(
        run.count > 1 ? say('mapRun', {name: run.name, first: id(first), last: id(last)})
          : say('mapRunOne', {name: run.name, first: id(first)})));
      list.appendChild(item);
    });
    return list;
  }

  function showMaps(doc, names, shown) {
    var maps = page['maps'];
    doc.images.forEach(function (image, i) {
      image.disks.forEach(function (disk) {
        if (!disk.tracks || !disk.recognisedAs)
          return;
        var where = say('mapWhere', {name: names[i], disk: disk.index});
        var section = element('section', undefined, 'disk-map');
        section.dataset.image = String(i);
        section.dataset.disk = String(disk.index);
        section.appendChild(element('h3', say('mapHeading', {name: names[i], disk: disk.index,
                                                             kind: kindWord(disk.recognisedAs)})));
        var grid = diskGrid(disk, where);
        section.appendChild(gridFigure(grid, say('mapLabel', {where: where}), 'disk'));
        section.appendChild(filesKey(grid.runs));
        maps.appendChild(section);
      });
    });
    // The files several images give, and the images their sectors came from, keyed alike in
    // every best copy.
    var several = shown.filter(function (entry) { return entry.images >= 2 && entry.file.from; });
    var keyed = [];
    several.forEach(function (entry) {
      entry.file.from.forEach(function (part) {
        if (keyed.indexOf(part.image) < 0)
          keyed.push(part.image);
      });
    });
    keyed.sort(function (a, b) { return a - b; });
    ['program', 'data'].forEach(function (kind) {
      var entries = several.filter(function (entry) { return entry.disk.recognisedAs === kind; });
      if (entries.length === 0)
        return;
      var grid = bestCopyGrid(entries, doc, names, keyed);
      var section = element('section', undefined, 'disk-map best');
      section.dataset.kind = kind;
      section.appendChild(element('h3', say('bestHeading', {kind: kindWord(kind)})));
      section.appendChild(gridFigure(grid, say('bestLabel', {kind: kindWord(kind)}), 'best'));
      var key = element('ul', undefined, 'map-sources');
      grid.sources.forEach(function (image) {
        var item = element('li');
        item.appendChild(element('span', imageKey(keyed, image), 'source-key'));
        item.appendChild(document.createTextNode(' ' + names[image]));
        item.dataset.from = String(image);
        key.appendChild(item);
      });
      section.appendChild(key);
      section.appendChild(filesKey(grid.runs));
      maps.appendChild(section);
    });
    page['maps-section'].hidden = maps.childNodes.length === 0;
  }

  // ---- Showing the results ------------------------------------------------------------------------

  // Forgets the previous files' results and downloads.
  function clearPrevious() {
    lastShown = null;
    ['messages', 'disk-rows', 'neither-rows', 'file-rows', 'source-rows', 'maps'].forEach(function (id) {
      page[id].textContent = '';
    });
    page['neither'].open = false;
    ['zip', 'listing'].forEach(function (id) {
      page[id].removeAttribute('href');
      page[id].removeAttribute('download');
    });
    page['results'].hidden = true;
    page['zip-section'].hidden = true;
  }

  // A download's address: the bytes themselves, in a data: URL. An object URL (blob:) costs a
  // round trip to the browser each, a millisecond or so; the files are a few KB each.
  function downloadUrl(bytes, type) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return 'data:' + type + ';base64,' + btoa(text);
  }

  // The summary: sentences, and under it, when there is something to take, the ZIP of it all.
  // `sentences` says them, in the language of the moment: it is asked again when the language
  // changes.
  var summaryShown = null;  // {sentences, problem}

  function showSummary(sentences, problem) {
    summaryShown = {sentences: sentences, problem: problem};
    page['summary'].textContent = sentences();
    page['outcome'].className = problem ? 'summary problem' : 'summary';
  }

  // The files chosen: each joins the set.
  function handleFiles(fileList) {
    addToSet(Array.prototype.map.call(fileList, function (file) {
      return {name: file.name, folder: false, pairs: [{path: file.name, file: file}]};
    }), []);
  }

  // Roots chosen or dropped ({name, folder, pairs}, see walkDropped) join the set, less the files
  // it holds already, and the tool reads the whole set again; missed: the paths the browser would
  // not give.
  function addToSet(roots, missed) {
    if (!usable())
      return;
    roots.forEach(function (root) {
      var pairs = root.pairs.filter(function (pair) {
        var key = pair.path + '\u0000' + pair.file.size + '\u0000' + pair.file.lastModified;
        if (set.taken[key])
          return false;
        set.taken[key] = true;
        return true;
      });
      // A folder that holds no file is one root, however often it is given.
      var emptyFolder = root.folder && root.pairs.length === 0;
      if (emptyFolder && set.roots.some(function (had) { return had.folder && had.name === root.name; }))
        return;
      if (pairs.length > 0 || emptyFolder)
        set.roots.push({name: root.name, folder: root.folder, pairs: pairs});
    });
    missed.forEach(function (path) {
      if (set.missed.indexOf(path) < 0)
        set.missed.push(path);
    });
    page['start-over'].hidden = set.roots.length === 0;
    if (set.roots.length > 0)
      readSet(false);
  }

  // The tool reads the whole set; again: the same set read again (in another language), which
  // leaves the summary as it is until the tool has done.
  function readSet(again) {
    if (set.roots.some(function (root) { return root.folder; })) {
      handleFolders(set.roots, set.missed, again);
    } else {
      var files = set.roots.map(function (root) { return root.pairs[0].file; });
      handleRequest({files: files, described: function () { return shownNames(files); }, missed: set.missed,
                     again: again});
    }
  }

  // The set emptied, and what the tool said of it forgotten; a run under way is abandoned.
  function startOver() {
    set = emptySet();
    cleared++;
    var run = ++generation;
    clearPrevious();
    page['progress-section'].hidden = true;
    page['start-over'].hidden = true;
    if (usable())
      showSummary(sayLater('setEmpty'), false);
    var results = page['results'].dataset;
    delete results.progress;
    results.ms = '0';
    results.phases = '';
    results.state = 'done';
    results.run = String(run);
  }

  // What the tool is given, the whole set: request.files, and for folders their paths and the
  // roots (see handleFolders); request.described() names them in a sentence; request.again, that
  // the set is read again as it is (the summary stays). The tool runs in the page's language.
  function handleRequest(request) {
    if (!usable())
      return;
    var run = ++generation;
    var started = performance.now();
    var results = page['results'].dataset;
    results.state = 'working';
    delete results.progress;
    request.language = language;
    if (!request.again)
      showSummary(function () { return say('reading', {what: request.described()}); }, false);
    var noted = null;
    if (request.paths) {
      results.progressNotes = '0';
      showProgress(null, request.files.length);
      noted = function (note) {
        if (run !== generation)
          return;
        showProgress(note, request.files.length);
        results.progressNotes = String(Number(results.progressNotes) + 1);
        results.progress = JSON.stringify({run: note.run, filesRead: note.filesRead, filesFound: note.filesFound,
                                           bytesRead: note.bytesRead, name: note.name,
                                           max: page['progress'].max, value: page['progress'].value});
      };
    } else {
      page['progress-section'].hidden = true;
    }
    runTool(request, noted).then(function (reply) {
      if (run !== generation)
        return;
      page['progress-section'].hidden = true;
      var phases = ['worker ' + reply.runMs.toFixed(1) + ' ms (reading ahead ' + reply.aheadMs.toFixed(1) +
                    ' ms, list ' + reply.listMs.toFixed(1) + ' ms, extract ' + reply.extractMs.toFixed(1) +
                    ' ms, reads the tool waited for ' + reply.readMs.toFixed(1) + ' ms in ' + reply.reads +
                    ' reads)'];
      var at = performance.now();
      phases.unshift('to the worker and back ' + (at - started - reply.runMs).toFixed(1) + ' ms');
      try {
        show(reply, request);
      } catch (error) {
        clearPrevious();
        showSummary(sayLater('showFailed', {why: String(error)}), true);
      }
      phases.push('tables, ZIP and summary ' + (performance.now() - at).toFixed(1) + ' ms');
      results.bytesRead = String(reply.bytesRead);
      results.reads = String(reply.reads);
      results.toolRuns = String(reply.toolRuns);
      finish(run, started, phases);
    }).catch(function (error) {
      if (run !== generation)
        return;
      page['progress-section'].hidden = true;
      clearPrevious();
      showSummary(failure || function () {
        return say('readFailed', {what: request.paths ? capitalised(request.described()) : request.described(),
                                  why: error.message});
      }, true);
      finish(run, started, []);
    });
  }

  // Whether the tool can take files now; if not, the summary says why.
  function usable() {
    if (failure) {
      showSummary(failure, true);
      return false;
    }
    if (!ready) {
      showSummary(sayLater('stillStarting'), true);
      return false;
    }
    return true;
  }

  // How far the tool has come through the folder's files: a bar of the files read out of those
  // chosen, and a line saying so. note: {run ('list' or 'extract'), filesRead, filesFound,
  // bytesRead, name}, or null before the first.
  var progressShown = null;  // the last note shown and the files' count, to say again in another language

  function showProgress(note, total) {
    progressShown = {note: note, total: total};
    var bar = page['progress'];
    bar.max = Math.max(total, 1);
    bar.value = note ? Math.min(note.filesRead, total) : 0;
    page['progress-text'].textContent = !note ? say('progressStarting', {count: total})
      : say('progressNote', {phase: say(note.run === 'list' ? 'progressListing' : 'progressExtracting'),
                             read: note.filesRead, count: total, found: note.filesFound,
                             last: note.name ? say('progressLast', {name: note.name}) : ''});
    page['progress-section'].hidden = false;
  }

  // Tells the browser test that the files chosen are handled, and how long it took.
  function finish(run, started, phases) {
    var results = page['results'].dataset;
    results.ms = (performance.now() - started).toFixed(1);
    results.phases = phases.join(', ');
    results.state = 'done';
    results.run = String(run);
  }

  // Each image's messages: what the tool printed for it, and apart, its warnings; of the images in
  // a folder, only those the tool said something of (it is quiet about the rest, which may be
  // many). Then what it said of the run as a whole: its verdict, after a folder's count of the files
  // read. The tool's fixed lines on standard output are Japanese; what it says on standard error
  // is in the language it was run in (`spoken`).
  function showMessages(names, extraction, inFolder, roots, spoken) {
    names.forEach(function (name, i) {
      var part = extraction ? extraction.parts[i] : {out: '', err: ''};
      if (part.out === '' && part.err === '')
        return;
      var section = element('section', undefined, 'image');
      section.dataset.image = name;
      section.appendChild(element('h3', name));
      section.appendChild(element('pre', part.out, 'messages')).lang = 'ja';
      if (part.err !== '') {
        var warnings = element('div', undefined, 'warnings');
        warnings.appendChild(element('h4', say('warnings')));
        warnings.appendChild(element('pre', part.err)).lang = spoken;
        section.appendChild(warnings);
      }
      page['messages'].appendChild(section);
    });
    if (extraction && extraction.closing) {
      var run = element('section', undefined, 'run');
      run.appendChild(element('h3', listed(roots)));
      run.appendChild(element('pre', extraction.closing, 'messages')).lang = spoken;
      page['messages'].appendChild(run);
    }
    page['messages-section'].hidden = page['messages'].childNodes.length === 0;
  }

  // The name of the ZIP of the results and of the JSON listing, without its extension: the file's
  // or folder's own when one was chosen (not the same as that file when it is a ZIP itself), else
  // d88extract.
  function downloadBase(files, folder) {
    if (folder)
      return folder;
    if (files.length !== 1)
      return 'd88extract';
    var base = files[0].replace(/\.[^.]*$/, '') || 'd88extract';
    return (base + '.zip').toLowerCase() === files[0].toLowerCase() ? base + '-extracted' : base;
  }

  // What the tool said of the set (the worker's reply to `request`), in the tables, the maps and the
  // summary, in the page's language; shown again when the language changes.
  var lastShown = null;  // {reply, request}

  function show(reply, request) {
    clearPrevious();
    lastShown = {reply: reply, request: request};
    // One name per image: a plain file's, or an archive's member's, ARCHIVE#MEMBER.
    var names = reply.names;
    var inFolder = reply.inFolder;
    var doc = reply.listing.document;
    var extraction = reply.extraction;
    showMessages(names, extraction, inFolder, reply.images, request.language);
    page['results'].hidden = false;
    if (!doc) {
      page['list-section'].hidden = true;
      var why = (extraction && extraction.err) || reply.listing.err;
      showSummary(function () {
        return why ? say('listFailedWhy', {images: listed(reply.images), why: why.split('\n')[0]})
          : say('listFailed', {images: listed(reply.images)});
      }, true);
      return;
    }

    // The disks of the images that hold the program disk or the data disk; those of the others
    // (a folder may hold thousands) in a table of their own, shown on demand, after a line that
    // counts them.
    var neither = 0;
    doc.images.forEach(function (image, i) {
      if (image.recognised === 0)
        neither++;
      image.disks.forEach(function (disk) {
        addRow(image.recognised === 0 ? 'neither-rows' : 'disk-rows',
               [names[i], disk.index, diskName(disk), mediaLabel(disk), kindLabel(disk)]);
      });
    });
    var others = page['neither-rows'].rows.length;
    page['neither'].hidden = others === 0;
    page['neither-count'].textContent = say('neitherLine', {images: say('neitherImages', {count: neither}),
                                                            disks: say('neitherDisks', {count: others})});
    page['disk-table'].hidden = page['disk-rows'].rows.length === 0;

    // What the tool wrote, by name.
    var written = {};
    reply.outputs.forEach(function (output) { written[output.name] = output.data; });
    var shown = filesOf(doc, names);
    var members = [];
    shown.forEach(function (entry) {
      var file = entry.file;
      var state = element('td', fileState(file), file.complete ? '' : 'short');
      if (file.marked.length > 0) {
        state.classList.add('marked');
        state.title = markDetail(file);
      }
      var download = element('td');
      var data = written[file.name];
      if (data) {
        members.push({name: file.name, data: data});
        var link = element('a', file.name);
        link.href = downloadUrl(data, 'application/octet-stream');
        link.download = file.name;
        download.appendChild(link);
      } else {
        download.textContent = say('notWritten');
      }
      addRow('file-rows', [file.name, entry.image, entry.disk.index, file.length, state, download]);
    });

    var base = downloadBase(reply.images, request.folder && reply.images[0]);
    page['zip-section'].hidden = members.length === 0;
    if (members.length > 0) {
      page['zip'].href = downloadUrl(d88Zip.storedZip(members), 'application/zip');
      page['zip'].download = base + '.zip';
      page['zip'].textContent = say('downloadZip', {count: members.length, name: base + '.zip'});
    }
    page['listing'].href = downloadUrl(new TextEncoder().encode(reply.listing.json), 'application/json');
    page['listing'].download = base + '.json';
    page['files-section'].hidden = shown.length === 0;
    showSources(shown, names);
    showMaps(doc, names, shown);
    page['disks-section'].hidden = page['disk-rows'].rows.length === 0 && page['neither'].hidden;
    page['list-section'].hidden = false;
    var problem = (extraction ? extraction.status : reply.listing.status) !== 0;
    var missed = request.missed || [];
    showSummary(function () {
      var sentences = summary(names, inFolder, doc, shown, members, extraction);
      if (missed.length > 0)
        sentences.push(say('notGiven', {count: missed.length, paths: listed(missed)}));
      return sentences.join(say('sentenceGap'));
    }, problem || missed.length > 0);
  }

  // What an image that gave nothing holds, in a sentence of its own.
  function nothingFrom(name, image) {
    if (image.error !== null)
      return say('imageUnreadable', {name: name, reason: reasonWords(image.error.reason)});
    if (image.disksFound === 0)
      return image.size === 0 ? say('imageEmpty', {name: name}) : say('imageTooShort', {name: name, count: image.size});
    return say('imageHoldsNeither', {name: name, count: image.disksFound});
  }

  // Each kind of disk found, in the order first found, with where: "the program disk (disk 0 of
  // a.d88)", "the data disk twice (disk 1 of a.d88 and disk 0 of b.d88)"; a kind found more than
  // three times (a folder may hold many dumps) is counted, with the first place.
  function foundPhrases(found) {
    var kinds = [];
    var places = {};
    found.forEach(function (entry) {
      if (!places[entry.kind]) {
        places[entry.kind] = [];
        kinds.push(entry.kind);
      }
      places[entry.kind].push(entry.where);
    });
    return kinds.map(function (kind) {
      var where = places[kind];
      return say('foundKind', {count: where.length, kind: kindWord(kind),
                               places: where.length <= 3 ? listed(where) : say('foundFirst', {place: where[0]})});
    });
  }

  // What the set gives, from the listing's files (what the run writes), in sentences: how many
  // files are ready and complete, what the short ones lack, which of the catalogue's files no disk
  // gave, which hold sectors marked as read badly, and which were built from several dumps, and
  // from which.
  function verdict(doc, names, members, extraction) {
    var files = doc.files || [];
    var ready = say('readyFiles', {count: members.length});
    var short = files.filter(function (file) { return !file.complete; }).map(function (file) {
      return say('shortFile', {name: file.name, lack: lackText(file)});
    });
    var marked = files.filter(function (file) { return file.marked.length > 0; }).map(function (file) {
      return say('markedFile', {name: file.name, count: file.marked.length});
    });
    // The run's closing line (its verdict, after a folder's count of the files read) is no warning.
    var warnings = extraction && extraction.err.length > (extraction.closing || '').length;
    var sentences = [];
    // Complete whatever the images' warnings said of them (the holes of one dump that another fills).
    if (short.length === 0 && marked.length === 0 && extraction && members.length > 0) {
      sentences.push(say('verdictComplete', {count: members.length, ready: ready}));
    } else if (short.length > 0) {
      // Each file's sectors are a list of their own: the files are told apart by semicolons.
      sentences.push(say('verdictShort', {count: short.length, ready: ready, list: short.join(say('shortSeparator')),
                                          complete: say('completeCount', {count: files.length - short.length})}));
      sentences.push(say('anotherDump', {count: short.length}));
    } else {
      sentences.push(say('verdictPlain', {ready: ready}));
    }
    var given = {};
    files.forEach(function (file) { given[file.name] = true; });
    ['program', 'data'].forEach(function (kind) {
      var absent = CATALOGUE.filter(function (entry) { return entry[1] === kind && !given[entry[0]]; });
      if (absent.length > 0) {
        sentences.push(say('stillMissing', {count: absent.length, kind: kindWord(kind),
                                            list: listed(absent.map(function (entry) { return entry[0]; }))}));
      }
    });
    if (marked.length > 0)
      sentences.push(say('markedFiles', {count: marked.length, list: listed(marked)}));
    var combined = files.filter(function (file) {
      return file.from && file.from.some(function (part) { return part.image !== file.from[0].image; });
    }).map(function (file) {
      var images = [];
      file.from.forEach(function (part) {
        if (images.indexOf(part.image) < 0)
          images.push(part.image);
      });
      return say('combinedFile', {name: file.name,
                                  images: listed(images.map(function (image) { return names[image]; }))});
    });
    if (combined.length > 0)
      sentences.push(say('combined', {list: combined.join(say('combinedSeparator'))}));
    return {sentences: sentences, warnings: warnings};
  }

  // The summary's sentences: what came of the set first; then where its disks were found, and
  // what held none.
  function summary(names, inFolder, doc, shown, members, extraction) {
    var several = names.length > 1;
    var found = [];
    var nothing = [];
    var quiet = 0;   // images in a folder read well that hold neither disk: counted, not named
    doc.images.forEach(function (image, i) {
      if (inFolder[i] && image.error === null && image.recognised === 0)
        quiet++;
      else if (image.recognised === 0 || image.error !== null)
        nothing.push(nothingFrom(names[i], image));
      image.disks.forEach(function (disk) {
        if (disk.recognisedAs) {
          found.push({kind: disk.recognisedAs,
                      where: say(several ? 'diskOf' : 'diskAlone', {disk: disk.index, name: names[i]})});
        }
      });
    });
    found = foundPhrases(found);
    if (quiet > 0)
      nothing.push(say(found.length > 0 ? 'quietOtherFiles' : 'quietFiles', {count: quiet}));
    if (found.length === 0)
      return (nothing.length > 0 ? nothing : [say('folderHoldsNothing')]).concat([say('nothingExtracted')]);

    var outcome = verdict(doc, names, members, extraction);
    var sentences = outcome.sentences.concat([several ? say('found', {found: listed(found)})
      : say('foundIn', {found: listed(found), name: names[0]})], nothing);
    if (outcome.warnings)
      sentences.push(say('seeWarnings'));
    return sentences;
  }

  // ---- Folders ------------------------------------------------------------------------------------
  // A folder reaches the tool as its files, each with its path from the folder's own name, '/'
  // between folders ("disks/sub/game.d88"), as File.webkitRelativePath gives it from the folder
  // picker. Dropped, a folder is walked here: through its FileSystemEntry (webkitGetAsEntry, which
  // current browsers have), else its FileSystemHandle (getAsFileSystemHandle).

  // The files below an entry (a FileSystemDirectoryEntry, or a FileSystemFileEntry's one file) as
  // {path, file} pairs, into pairs; what the browser would not give, by path, into missed.
  function walkEntry(entry, path, pairs, missed) {
    if (entry.isFile) {
      return new Promise(function (resolve, reject) { entry.file(resolve, reject); }).then(function (file) {
        pairs.push({path: path, file: file});
      }, function () { missed.push(path); });
    }
    if (!entry.isDirectory)
      return Promise.resolve();
    // readEntries gives a folder's entries a batch at a time (a hundred in Chromium), then none.
    var reader = entry.createReader();
    var children = [];
    function more() {
      return new Promise(function (resolve, reject) { reader.readEntries(resolve, reject); }).then(function (batch) {
        if (batch.length === 0)
          return undefined;
        Array.prototype.push.apply(children, batch);
        return more();
      });
    }
    return more().then(function () {
      return Promise.all(children.map(function (child) {
        return walkEntry(child, path + '/' + child.name, pairs, missed);
      }));
    }, function () { missed.push(path); });
  }

  // The same through a FileSystemHandle: a folder's handles come from its values(), an async
  // iterator, read here with next() until done.
  function walkHandle(handle, path, pairs, missed) {
    if (handle.kind === 'file') {
      return handle.getFile().then(function (file) {
        pairs.push({path: path, file: file});
      }, function () { missed.push(path); });
    }
    var entries = handle.values();
    var children = [];
    function more() {
      return entries.next().then(function (step) {
        if (step.done)
          return undefined;
        children.push(step.value);
        return more();
      });
    }
    return more().then(function () {
      return Promise.all(children.map(function (child) {
        return walkHandle(child, path + '/' + child.name, pairs, missed);
      }));
    }, function () { missed.push(path); });
  }

  // What was dropped, taken while the drop event lasts (its items are gone after it): each item's
  // entry, or the promise of its handle, and its File (which for a folder is no use).
  function droppedItems(transfer) {
    var items = Array.prototype.filter.call(transfer.items || [], function (item) { return item.kind === 'file'; });
    if (items.length === 0) {
      return Array.prototype.map.call(transfer.files || [], function (file) {
        return {entry: null, handle: null, file: file};
      });
    }
    return items.map(function (item) {
      var entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
      var handle = !entry && item.getAsFileSystemHandle ? item.getAsFileSystemHandle() : null;
      return {entry: entry, handle: handle, file: item.getAsFile()};
    });
  }

  // The dropped items walked: each a root {name, folder, pairs}, a file's pairs itself alone; and
  // the paths the browser would not give.
  function walkDropped(dropped) {
    var missed = [];
    return Promise.all(dropped.map(function (item) {
      var pairs = [];
      function plain(file) {
        if (file)
          pairs.push({path: file.name, file: file});
        return {name: file ? file.name : '', folder: false, pairs: pairs};
      }
      if (item.entry && item.entry.isDirectory) {
        return walkEntry(item.entry, item.entry.name, pairs, missed).then(function () {
          return {name: item.entry.name, folder: true, pairs: pairs};
        });
      }
      if (item.handle) {
        return item.handle.then(function (handle) {
          if (!handle || handle.kind !== 'directory')
            return plain(item.file);
          return walkHandle(handle, handle.name, pairs, missed).then(function () {
            return {name: handle.name, folder: true, pairs: pairs};
          });
        }, function () { return plain(item.file); });
      }
      if (!item.file && item.entry && item.entry.isFile) {
        return walkEntry(item.entry, item.entry.name, pairs, missed).then(function () {
          return {name: item.entry.name, folder: false, pairs: pairs};
        });
      }
      return Promise.resolve(plain(item.file));
    })).then(function (roots) {
      return {roots: roots.filter(function (root) { return root.folder || root.pairs.length > 0; }), missed: missed};
    });
  }

  // The folder picker's files: one folder, each file's path from webkitRelativePath. A folder that
  // holds no file gives no file at all, nor its name.
  function chosenFolder(fileList) {
    var files = Array.prototype.slice.call(fileList);
    if (files.length === 0) {
      if (usable())
        showSummary(sayLater('emptyFolderChosen'), true);
      return;
    }
    var pairs = files.map(function (file) { return {path: file.webkitRelativePath || file.name, file: file}; });
    addToSet([{name: pairs[0].path.split('/')[0], folder: true, pairs: pairs}], []);
  }

  // Folders, and files beside them, for the tool: each root one of its arguments, a folder walked
  // by the tool itself as on the command line, so that its messages name each image
  // FOLDER/sub/file. Roots of the same name (from two places) are told apart as the worker tells
  // files apart. again: see readSet.
  function handleFolders(roots, missed, again) {
    var taken = {};
    var files = [];
    var paths = [];
    var names = roots.map(function (root) {
      var name = root.name;
      for (var n = 2; taken[name]; n++)
        name = root.folder ? root.name + ' (' + n + ')' : root.name.replace(/(\.[^.]*)?$/, ' (' + n + ')$1');
      taken[name] = true;
      root.pairs.forEach(function (pair) {
        files.push(pair.file);
        paths.push(name + pair.path.slice(root.name.length));
      });
      return name;
    });
    handleRequest({files: files, paths: paths, roots: names, missed: missed, again: again,
                   folder: roots.length === 1 ? names[0] : null,
                   described: function () {
                     return say(roots.length === 1 ? 'folderDescribed' : 'foldersDescribed',
                                {names: listed(names), count: files.length});
                   }});
  }

  // ---- The page's language -------------------------------------------------------------------------

  // The page's own words in its HTML, from the language's table: each element with data-words
  // holds its string, the elements in it with data-slot where its placeholders of those names are;
  // data-words-label is an aria-label's string. The switch says which language is on.
  function showWords() {
    document.documentElement.lang = language;
    document.title = say('pageTitle');
    Array.prototype.forEach.call(document.querySelectorAll('[data-words]'), function (node) {
      var slots = {};
      var marks = {};
      Array.prototype.forEach.call(node.querySelectorAll('[data-slot]'), function (slot) {
        if (slot.parentNode.closest('[data-words]') !== node)
          return;
        slots[slot.dataset.slot] = slot;
        marks[slot.dataset.slot] = '\u0001' + slot.dataset.slot + '\u0001';
      });
      var parts = say(node.dataset.words, marks).split('\u0001');
      node.textContent = '';
      parts.forEach(function (part, k) {
        node.appendChild(k % 2 === 1 ? slots[part] : document.createTextNode(part));
      });
    });
    Array.prototype.forEach.call(document.querySelectorAll('[data-words-label]'), function (node) {
      node.setAttribute('aria-label', say(node.dataset.wordsLabel));
    });
    ['en', 'ja'].forEach(function (lang) {
      page['lang-' + lang].setAttribute('aria-pressed', String(lang === language));
    });
  }

  // The switch: the page says everything again in the new language at once, from the last results
  // (the set is kept), and the tool reads the set again, to say its own lines in that language.
  function setLanguage(lang) {
    if (lang === language)
      return;
    language = lang;
    showWords();
    if (lastShown) {
      // While the tool reads a newer set, the summary says so: it stays.
      var working = page['results'].dataset.state === 'working';
      var said = summaryShown;
      try {
        show(lastShown.reply, lastShown.request);
        if (working)
          showSummary(said.sentences, said.problem);
      } catch (error) {
        clearPrevious();
        showSummary(sayLater('showFailed', {why: String(error)}), true);
      }
    } else if (summaryShown) {
      showSummary(summaryShown.sentences, summaryShown.problem);
    }
    if (progressShown && !page['progress-section'].hidden)
      showProgress(progressShown.note, progressShown.total);
    if (set.roots.length > 0 && ready && !failure)
      readSet(true);
  }

  // ---- Start-up -----------------------------------------------------------------------------------

  function start() {
    ['image', 'folder', 'drop', 'outcome', 'summary', 'progress-section', 'progress', 'progress-text', 'results',
     'messages', 'messages-section', 'list-section', 'disks-section', 'disk-table', 'disk-rows', 'neither',
     'neither-count', 'neither-rows',
     'files-section', 'file-rows', 'sources-section', 'source-rows', 'maps-section', 'maps', 'zip-section', 'zip',
     'listing', 'start-over', 'lang-en', 'lang-ja'].forEach(function (id) {
      page[id] = document.getElementById(id);
    });
    page['start-over'].addEventListener('click', startOver);
    ['en', 'ja'].forEach(function (lang) {
      page['lang-' + lang].addEventListener('click', function () { setLanguage(lang); });
    });
    showWords();
    showSummary(sayLater('loading'), false);

    page['image'].addEventListener('change', function () {
      if (page['image'].files.length > 0)
        handleFiles(page['image'].files);
    });
    page['folder'].addEventListener('change', function () {
      chosenFolder(page['folder'].files);
    });

    var drop = page['drop'];
    ['dragenter', 'dragover'].forEach(function (type) {
      drop.addEventListener(type, function (event) {
        event.preventDefault();
        drop.classList.add('over');
      });
    });
    ['dragleave', 'drop'].forEach(function (type) {
      drop.addEventListener(type, function () { drop.classList.remove('over'); });
    });
    drop.addEventListener('drop', function (event) {
      event.preventDefault();
      var dropped = droppedItems(event.dataTransfer);
      if (dropped.length === 0 || !usable())
        return;
      // What was dropped joins the set, unless the set was emptied while it was walked.
      var before = cleared;
      walkDropped(dropped).then(function (walked) {
        if (walked.roots.length > 0 && cleared === before)
          addToSet(walked.roots, walked.missed);
      });
    });
    // A file dropped beside the zone would otherwise replace the page with itself.
    window.addEventListener('dragover', function (event) { event.preventDefault(); });
    window.addEventListener('drop', function (event) { event.preventDefault(); });
    startWorker();
  }

  // ---- The tool, in its worker ----------------------------------------------------------------------

  var WORKER_SCRIPT = 'd88extract.js';

  // The worker: ready when the runtime is up there. Whatever keeps it from starting is said on the
  // page, in words, with what to do about it.
  function startWorker() {
    if (typeof Worker === 'undefined') {
      cannotRun(sayLater('noWorkers'));
      return;
    }
    if (typeof WebAssembly !== 'object') {
      cannotRun(sayLater('noWasm'));
      return;
    }
    var inlined = document.getElementById('d88extract-worker');
    var url = null;
    try {
      if (inlined) {
        url = URL.createObjectURL(new Blob([inlined.textContent], {type: 'text/javascript'}));
        worker = new Worker(url);
        var wasm = wasmBytes(document.getElementById('d88extract-wasm').textContent);
        worker.postMessage({wasm: wasm}, [wasm]);
      } else {
        worker = new Worker(WORKER_SCRIPT);
      }
    } catch (error) {
      worker = null;
      if (!inlined && location.protocol === 'file:') {
        cannotRun(sayLater('workerFromFile', {script: WORKER_SCRIPT}));
      } else {
        cannotRun(sayLater('workerRefused', {why: error.message}));
      }
      return;
    }
    worker.onmessage = function (event) {
      var message = event.data;
      if (message.ready) {
        ready = true;
        if (url)
          URL.revokeObjectURL(url);
        page['image'].disabled = false;
        page['folder'].disabled = false;
        showSummary(sayLater('ready'), false);
        document.body.dataset.readyMs = performance.now().toFixed(1);
        document.body.dataset.state = 'ready';
      } else if (message.abort !== undefined) {
        stopped(message.abort);
      } else if (message.progress) {
        if (progress[message.id])
          progress[message.id](message.progress);
      } else if (pending[message.id]) {
        var answer = pending[message.id];
        delete pending[message.id];
        answer(message);
      }
    };
    worker.onerror = function (event) {
      event.preventDefault();
      stopped(event.message ||
              (inlined ? sayLater('workerFailed') : sayLater('workerMissing', {script: WORKER_SCRIPT})));
    };
  }

  // The WebAssembly of the one-file page, from its base64 text.
  function wasmBytes(base64) {
    var text = atob(base64.replace(/\s+/g, ''));
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++)
      bytes[i] = text.charCodeAt(i);
    return bytes.buffer;
  }

  // The tool cannot run: the page says why, and what to do (`sentences`, as showSummary takes
  // them), and takes no more files.
  function cannotRun(sentences) {
    failure = sentences;
    ready = false;
    page['image'].disabled = true;
    page['folder'].disabled = true;
    showSummary(sentences, true);
    document.body.dataset.state = 'failed';
  }

  // The worker failed or stopped: before it was ready, the tool could not start; after, the run under
  // way, if any, gets no answer but this. what: the browser's words, or the page's (a function
  // that says them).
  function stopped(what) {
    var wasReady = ready;
    var why = typeof what === 'function' ? what : function () { return what; };
    if (worker)
      worker.terminate();
    worker = null;
    cannotRun(function () { return say(wasReady ? 'toolStopped' : 'toolDidNotStart', {why: why()}); });
    Object.keys(pending).forEach(function (id) {
      var answer = pending[id];
      delete pending[id];
      answer({error: why()});
    });
  }

  if (document.readyState === 'loading')
    document.addEventListener('DOMContentLoaded', start);
  else
    start();
})();
