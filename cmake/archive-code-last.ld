/* The statically linked tool on Linux: the code and constants that a run over one plain image never
 * uses (the archive libraries, the allocator that counts for them, text/'s Shift_JIS table and
 * decoder, the raw 2D reader, the best copy of several dumps, the listing, the walk over folders and its
 * progress, the walk over an archive's members) are placed after
 * everything else, so that such a run finds the tool and the C library's start-up code together
 * in as few pages as before the libraries came. Added to the default linker script (INSERT), not a
 * replacement for it. */
SECTIONS
{
  .text.rare : {
    *libd88archive.a:*(.text .text.*)
    *libd88libarchive.a:*(.text .text.*)
    *libd88archivecharset.a:*(.text .text.*)
    *libd88lzma.a:*(.text .text.*)
    *libd88zlib.a:*(.text .text.*)
    *libd88archivememory.a:*(.text .text.*)
    *libd88text.a:*(.text .text.*)
    *libd88image.a:raw_2d_image.cpp.o(.text .text.*)
    *libd88job.a:best_copy.cpp.o(.text .text.*)
    *libd88job.a:survey.cpp.o(.text .text.*)
    *libd88report.a:listing.cpp.o(.text .text.*)
    *libd88report.a:json_listing.cpp.o(.text .text.*)
    *libd88report.a:json_writer.cpp.o(.text .text.*)
    *libd88report.a:progress.cpp.o(.text .text.*)
    *libd88report.a:text_out_status.cpp.o(.text .text.*)
    *libd88job.a:folder_walk.cpp.o(.text .text.*)
    *libd88job.a:inputs_archive.cpp.o(.text .text.*)
  }
}
INSERT AFTER .fini;
SECTIONS
{
  .rodata.rare : {
    *libd88archive.a:*(.rodata .rodata.*)
    *libd88libarchive.a:*(.rodata .rodata.*)
    *libd88archivecharset.a:*(.rodata .rodata.*)
    *libd88lzma.a:*(.rodata .rodata.*)
    *libd88zlib.a:*(.rodata .rodata.*)
    *libd88archivememory.a:*(.rodata .rodata.*)
    *libd88text.a:*(.rodata .rodata.*)
    *libd88image.a:raw_2d_image.cpp.o(.rodata .rodata.*)
    *libd88job.a:best_copy.cpp.o(.rodata .rodata.*)
    *libd88job.a:survey.cpp.o(.rodata .rodata.*)
    *libd88report.a:listing.cpp.o(.rodata .rodata.*)
    *libd88report.a:json_listing.cpp.o(.rodata .rodata.*)
    *libd88report.a:json_writer.cpp.o(.rodata .rodata.*)
    *libd88report.a:progress.cpp.o(.rodata .rodata.*)
    *libd88report.a:text_out_status.cpp.o(.rodata .rodata.*)
    *libd88job.a:folder_walk.cpp.o(.rodata .rodata.*)
    *libd88job.a:inputs_archive.cpp.o(.rodata .rodata.*)
  }
}
INSERT AFTER .gcc_except_table;
