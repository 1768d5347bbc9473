// A ZIP archive of stored (uncompressed) members, built in memory: local headers, the members' bytes
// as they are, the central directory and its end record. The tool's files are a few KB each and at
// most eleven, so neither compression nor the ZIP64 extensions are needed.
var d88Zip = (function () {
  'use strict';

  var crcTable = new Uint32Array(256);
  for (var n = 0; n < 256; n++) {
    var c = n;
    for (var k = 0; k < 8; k++)
      c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c >>> 0;
  }

  // CRC-32 as ZIP uses it (reflected, polynomial 0xEDB88320, initial and final value all ones).
  function crc32(bytes) {
    var crc = 0xFFFFFFFF;
    for (var i = 0; i < bytes.length; i++)
      crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
    return (crc ^ 0xFFFFFFFF) >>> 0;
  }

  // MS-DOS date and time, local time, two-second resolution; 1980-01-01 is the earliest it holds.
  function dosDateTime(date) {
    var year = Math.max(date.getFullYear(), 1980);
    return {
      time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
      date: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
    };
  }

  // files: [{name, data: Uint8Array}], names in ASCII. Returns the archive's bytes.
  function storedZip(files, when) {
    var stamp = dosDateTime(when || new Date());
    var encoder = new TextEncoder();
    var parts = [];
    var directory = [];
    var offset = 0;
    files.forEach(function (file) {
      var name = encoder.encode(file.name);
      var crc = crc32(file.data);
      var size = file.data.length;

      var local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, 0x04034B50, true);   // local file header signature
      local.setUint16(4, 10, true);           // version needed: 1.0, stored
      local.setUint16(6, 0, true);            // flags
      local.setUint16(8, 0, true);            // method: stored
      local.setUint16(10, stamp.time, true);
      local.setUint16(12, stamp.date, true);
      local.setUint32(14, crc, true);
      local.setUint32(18, size, true);        // compressed size
      local.setUint32(22, size, true);        // uncompressed size
      local.setUint16(26, name.length, true);
      local.setUint16(28, 0, true);           // extra field length
      parts.push(new Uint8Array(local.buffer), name, file.data);

      var central = new DataView(new ArrayBuffer(46));
      central.setUint32(0, 0x02014B50, true); // central directory header signature
      central.setUint16(4, 10, true);         // version made by
      central.setUint16(6, 10, true);         // version needed
      central.setUint16(8, 0, true);
      central.setUint16(10, 0, true);
      central.setUint16(12, stamp.time, true);
      central.setUint16(14, stamp.date, true);
      central.setUint32(16, crc, true);
      central.setUint32(20, size, true);
      central.setUint32(24, size, true);
      central.setUint16(28, name.length, true);
      // 30: extra length, 32: comment length, 34: disk number, 36: internal attributes,
      // 38: external attributes, all 0.
      central.setUint32(42, offset, true);    // offset of the local header
      directory.push(new Uint8Array(central.buffer), name);

      offset += 30 + name.length + size;
    });

    var directorySize = directory.reduce(function (sum, part) { return sum + part.length; }, 0);
    var end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054B50, true);       // end of central directory signature
    end.setUint16(8, files.length, true);     // entries on this disk
    end.setUint16(10, files.length, true);    // entries in all
    end.setUint32(12, directorySize, true);
    end.setUint32(16, offset, true);          // offset of the central directory
    parts = parts.concat(directory, [new Uint8Array(end.buffer)]);
    var archive = new Uint8Array(parts.reduce(function (sum, part) { return sum + part.length; }, 0));
    var at = 0;
    parts.forEach(function (part) {
      archive.set(part, at);
      at += part.length;
    });
    return archive;
  }

  return {crc32: crc32, storedZip: storedZip};
})();
