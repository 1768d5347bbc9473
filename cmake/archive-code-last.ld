/* The statically linked tool on Linux: the archive libraries' code and constants are placed after
 * everything else, so that a plain image's run, which never calls them, finds the tool and the C
 * library's start-up code together in as few pages as before the libraries came. Added to the
 * default linker script (INSERT), not a replacement for it. */
SECTIONS
{
  .text.archive : {
    *libd88archive.a:*(.text .text.*)
    *libd88libarchive.a:*(.text .text.*)
    *libd88lzma.a:*(.text .text.*)
    *libd88zlib.a:*(.text .text.*)
  }
}
INSERT AFTER .text;
SECTIONS
{
  .rodata.archive : {
    *libd88archive.a:*(.rodata .rodata.*)
    *libd88libarchive.a:*(.rodata .rodata.*)
    *libd88lzma.a:*(.rodata .rodata.*)
    *libd88zlib.a:*(.rodata .rodata.*)
  }
}
INSERT AFTER .rodata;
