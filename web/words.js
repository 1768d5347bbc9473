// Every word the page says, in English (en) and in Japanese (ja): one table per language, the same
// keys in both (the browser test checks that they are, with the same placeholders in each string).
// A string's placeholders are {name}; in English {name:word} writes a count as a word ("eleven"),
// {name:Word} capitalised ("Eleven"). A string that depends on a count is an object of forms, by
// the count ({count}): a form for an exact number ("1", "2") where the language has one, else
// "other"; a form for an exact number may leave {count} out. In Japanese a number and its counter
// ("11\u00a0個", "ディスク\u00a00") are joined by a no-break space, which keeps a line from parting
// them. Not here: the names of the images and files, what else the JSON listing says (its values
// are shown as they are, but for what a disk is recognised as, why a sector is marked and the
// reasons the tool gives in its own words, which are said here), and the tool's own lines.
var d88Words = {
  en: {
    pageTitle: 'd88extract in the browser',
    languageGroup: 'Language',
    intro: 'Copies the eleven files of the game\u2019s program disk and data disk out of D88 floppy-disk images: ' +
           'one image holding both disks, or one image per disk, chosen together, or the archive that holds them ' +
           'as it is (.zip, .lzh, .rar, .7z, .tar, .gz), or a raw .2d disk, or a whole folder of them. The images ' +
           'never leave this computer: d88extract runs inside the page.',
    chooseImages: 'Choose D88 images',
    chooseFolder: 'Choose a folder',
    dropHint: 'or drop them here, one or several at once, archives and folders too: a folder is read with ' +
              'everything below it.',
    setHint: 'Images you add join the set; dumps of one disk are combined.',
    dropLine: '{hint} {set} {button}',
    startOver: 'Start over',
    results: 'Results',
    messagesHeading: 'Messages',
    disksHeading: 'Disks',
    filesHeading: 'Files',
    sourcesHeading: 'Sectors from several images',
    sourcesIntro: 'Files that more than one of the images give: each is built from the best copy of each sector, ' +
                  'and this is where those came from.',
    mapsHeading: 'The disks, sector by sector',
    mapsIntro: 'Each disk recognised, one square a sector: cylinders from left to right, the two heads\u2019 ' +
               'sectors R1 to R16 from top to bottom, and under each head\u2019s R16 what else its tracks hold ' +
               '(other IDs, and second copies of an ID, each in its own state). The files\u2019 sectors are framed. ' +
               'Point at a sector, tap it, or focus a map (Tab) and move with the arrow keys: what it holds shows ' +
               'under the map.',
    columnImage: 'Image',
    columnDisk: 'Disk',
    columnName: 'Name',
    columnMedia: 'Media',
    columnKind: 'Recognised as',
    columnFile: 'File',
    columnLength: 'Length (bytes)',
    columnState: 'State',
    columnDownload: 'Download',
    columnSectors: 'Sectors',
    legendGood: 'good',
    legendDeleted: 'deleted (a deleted-data mark)',
    legendMarked: 'marked (read badly: a CRC error, another bad status, or two copies that differ)',
    legendShort: 'short (stored shorter than its size)',
    legendMissing: 'missing (not on its track)',
    legendExtra: 'extra (an ID the track does not have in the 2D layout)',
    listingLink: 'The listing as JSON',
    listingLine: '{link} (what {command} says of these images)',

    // Lists, and sentences one after another.
    listTwo: '{first} and {last}',
    listMore: '{first}, {next}',
    listLast: '{first} and {last}',
    sentenceGap: ' ',

    // The summary, before and between runs, and when the tool cannot run.
    loading: 'Loading d88extract\u2026',
    ready: 'Ready: choose one image or several, an archive of them, or a folder.',
    setEmpty: 'The set is empty: choose one image or several, an archive of them, or a folder.',
    stillStarting: 'd88extract is still starting: try again in a moment.',
    emptyFolderChosen: 'The folder chosen holds no files: there is nothing in it to read.',
    reading: 'Reading {what}\u2026',
    folderDescribed: {1: 'the folder {names} ({count} file)', other: 'the folder {names} ({count} files)'},
    foldersDescribed: {1: '{names} ({count} file)', other: '{names} ({count} files)'},
    readFailed: '{what} could not be read: {why}',
    showFailed: 'The extraction stopped unexpectedly ({why}). Reload the page and try again.',
    listFailed: 'd88extract could not list {images}.',
    listFailedWhy: 'd88extract could not list {images}: {why}',
    noWorkers: 'd88extract cannot run in this browser: it has no Web Workers, which d88extract runs in. Open this ' +
               'page in a current version of Firefox, Chrome or Edge.',
    noWasm: 'd88extract cannot run in this browser: WebAssembly, which d88extract is made of, is turned off or ' +
            'missing. Turn it on (a setting or an administrator\'s policy may have turned it off), or open this ' +
            'page in a current version of Firefox, Chrome or Edge.',
    workerFromFile: 'd88extract cannot start: the browser does not start its worker ({script}) for a page opened ' +
                    'as a file. Open d88extract.html instead, the page in one file, which works opened from disk; ' +
                    'or serve this folder through a web server (make web-serve).',
    workerRefused: 'd88extract cannot start: the browser refused to start its worker ({why}). A setting or policy ' +
                   'may forbid workers here; open this page in a current version of Firefox, Chrome or Edge.',
    workerFailed: 'an error in its worker',
    workerMissing: 'its worker, {script}, could not be loaded',
    toolStopped: 'd88extract stopped ({why}). Reload the page and choose the images again.',
    toolDidNotStart: 'd88extract could not start ({why}). Reload the page; if it says this again, the browser or a ' +
                     'policy may forbid WebAssembly or workers here: open this page in a current version of ' +
                     'Firefox, Chrome or Edge.',

    // How far the tool has come through a folder.
    progressStarting: {1: 'Starting on {count} file\u2026', other: 'Starting on {count} files\u2026'},
    progressListing: 'Looking through the files',
    progressExtracting: 'Extracting',
    progressNote: {1: '{phase}: {read} of {count} file read, {found} with a disk recognised{last}.',
                   other: '{phase}: {read} of {count} files read, {found} with a disk recognised{last}.'},
    progressLast: '; just read {name}',

    // The summary after a run: what came of the set (the verdict), then where the disks were found.
    readyFiles: {1: '{count:Word} file is ready to download', other: '{count:Word} files are ready to download'},
    verdictComplete: {1: '{ready}, complete.', other: '{ready}, all complete.'},
    verdictPlain: '{ready}.',
    completeCount: {0: 'none', other: '{count:word}'},
    verdictShort: {1: '{ready}, {complete} of them complete; one is short: {list}, written as zeros.',
                   other: '{ready}, {complete} of them complete; {count:word} are short: {list}; what they lack ' +
                          'is written as zeros.'},
    shortSeparator: '; ',
    shortFile: '{name} lacks {lack}',
    lackWith: '{sectors} ({bytes})',
    lackPart: 'part of {sectors}',
    lackMore: {1: '{count} more sector', other: '{count} more sectors'},
    anotherDump: {1: 'Adding another dump of the same disk to the set gives it the good sectors that dump holds.',
                  other: 'Adding another dump of the same disk to the set gives them the good sectors that dump ' +
                         'holds.'},
    stillMissing: {1: 'Still missing: {list}, the {kind} disk\u2019s file, which no image in the set gives.',
                   other: 'Still missing: the {kind} disk\u2019s {count:word} files, {list}, which no image in the ' +
                          'set gives.'},
    markedFiles: {1: '{count:Word} file holds sectors that the image marks as read badly: {list}; written as ' +
                     'stored, so a better dump of the disk may be worth looking for.',
                  other: '{count:Word} files hold sectors that the image marks as read badly: {list}; written as ' +
                         'stored, so a better dump of the disk may be worth looking for.'},
    markedFile: {1: '{name} ({count} sector)', other: '{name} ({count} sectors)'},
    combined: 'Built from several dumps, each sector from the best copy: {list}.',
    combinedSeparator: '; ',
    combinedFile: '{name} from {images}',
    found: 'Found {found}.',
    foundIn: 'Found {found} in {name}.',
    foundKind: {1: 'the {kind} disk ({places})', 2: 'the {kind} disk twice ({places})',
                other: 'the {kind} disk {count:word} times ({places})'},
    foundFirst: 'first as {place}',
    diskOf: 'disk {disk} of {name}',
    diskAlone: 'disk {disk}',
    kindProgram: 'program',
    kindData: 'data',
    diskKind: '{kind}',
    seeWarnings: 'See the warnings with the messages below.',
    quietFiles: {1: '{count:Word} file in the folder holds neither the program disk nor the data disk.',
                 other: '{count:Word} files in the folder hold neither the program disk nor the data disk.'},
    quietOtherFiles: {1: '{count:Word} other file in the folder holds neither the program disk nor the data disk.',
                      other: '{count:Word} other files in the folder hold neither the program disk nor the data ' +
                             'disk.'},
    folderHoldsNothing: 'The folder holds no files.',
    nothingExtracted: 'Nothing was extracted.',
    notGiven: {1: 'The browser would not give {paths}, so it was not read.',
               other: 'The browser would not give {paths}, so they were not read.'},
    imageUnreadable: '{name} could not be read: {reason}.',
    imageEmpty: '{name} is empty, so it is not a D88 image.',
    imageTooShort: {1: '{name} is not a D88 image: at {count} byte it is shorter than the 688-byte header that ' +
                       'every disk starts with.',
                    other: '{name} is not a D88 image: at {count} bytes it is shorter than the 688-byte header that ' +
                           'every disk starts with.'},
    imageHoldsNeither: {1: '{name} holds neither the program disk nor the data disk: d88extract found {count} disk ' +
                           'in it and recognised none; a file that is not a D88 image at all reads this way too.',
                        other: '{name} holds neither the program disk nor the data disk: d88extract found {count} ' +
                               'disks in it and recognised none; a file that is not a D88 image at all reads this ' +
                               'way too.'},

    // The tables, the messages and the ZIP.
    kindNeither: 'neither',
    neitherImages: {1: '{count:Word} image holds neither the program disk nor the data disk',
                    other: '{count:Word} images hold neither the program disk nor the data disk'},
    neitherDisks: {1: 'the {count:word} disk found in them', other: 'the {count} disks found in them'},
    neitherLine: '{images}; {disks} (show)',
    fileComplete: 'complete',
    fileMissingBytes: {1: '{count} byte missing', other: '{count} bytes missing'},
    fileMarked: {1: '{state}, {count} sector marked', other: '{state}, {count} sectors marked'},
    notWritten: 'not written',
    downloadZip: {1: 'Download the {count:word} file as {name}', other: 'Download all {count:word} files as {name}'},
    warnings: 'Warnings',
    sourceSectors: {1: '{count} sector: {sectors}', other: '{count} sectors: {sectors}'},
    sourceMarked: '(marked)',
    sourceMissing: '(missing)',
    sourceZeros: {1: '{count} byte, written as zeros', other: '{count} bytes, written as zeros'},
    markedSector: '{id} ({why})',
    markedSeparator: '; ',

    // The maps: their headings, and what a sector holds.
    mapHeading: '{name}, disk {disk}: the {kind} disk',
    mapLabel: 'The sectors of {where}',
    mapKeys: '{label}: use the arrow keys to go from sector to sector',
    mapWhere: '{name}, disk {disk}',
    bestHeading: 'The best copy of the {kind} disk\u2019s files that several images give',
    bestLabel: 'The best copy of the {kind} disk\u2019s files',
    bestFrom: 'from {name}, disk {disk}',
    bestNowhere: 'in no image',
    mapHint: 'Point at a sector, tap it, or focus the map and use the arrow keys: what it holds shows here.',
    mapRun: '{name}: {first} to {last}',
    mapRunOne: '{name}: {first}',
    sectorDetails: '{id} (track {track}, {where}): {state}{copy}; status {status}{deleted}; {bytes}; {file}',
    sectorMissing: '{id} (track {track}, {where}): missing (the track holds no such sector); {file}',
    bestMissing: '{id} (track {track}): missing from every image; {file}',
    sectorCopy: ', a second copy of this ID (a lookup finds the first)',
    sectorDeletedMark: ', deleted mark {mark}',
    sectorBytes: {1: '{count} byte', other: '{count} bytes'},
    sectorOfFile: '{name}, sector {sector} of {count}',
    sectorNoFile: 'no file',
    stateWhy: '{state} ({why})',
    whySeparator: ', ',
    stateGood: 'good',
    stateDeleted: 'deleted',
    stateMarked: 'marked as read badly',
    stateShort: 'short',
    stateExtra: 'extra',
    statusDeleted: 'deleted data',
    statusIdCrc: 'ID CRC error',
    statusDataCrc: 'data CRC error',
    statusNoAddress: 'no address mark',
    statusNoData: 'no data mark',
    statusByte: 'status {status}',
    copiesDiffer: 'stored twice, copies differ',
    storedShort: '{stored} of {size} bytes stored',
    cutOff: 'cut off by the end of the image',
    extraId: 'an ID the 2D layout does not have on this track',

    // The reasons the tool gives in its own words why an image was not read (the listing's
    // images[].error.reason): in English as the listing says them, the words by which the page
    // knows each (the browser test checks them against the tool's English table). A reason of the
    // system's or of the archive library's is shown as it is.
    reasonMemberTooLarge: 'larger than 256 MiB',
    reasonArchiveExhausted: 'more than 1 GiB unpacked',
    reasonTooDeep: 'an archive inside an archive inside an archive',
    reasonNoSuchMember: 'no such member',
    reasonFolderLoop: 'a link back to a folder above it',
    reasonFolderTooLarge: 'too many names in the folders open at once (262,144, or 4 MiB)',
    reasonFolderSeen: 'the folder already read',
    reasonFolderTooMany: 'too many folders in one walk (65,536, or 4 MiB of their paths)',
    reasonPassedOver: 'nothing to extract',
    reasonNotRegularFile: 'not a regular file',
    reasonSymbolicLink: 'a symbolic link',
    reasonHardLink: 'a hard link',
    reasonDevice: 'a device',
    reasonFifo: 'a FIFO',
    reasonEarlierVolume: 'begins in an earlier volume',
    reasonLaterVolume: 'goes on in a later volume',
    reasonEncrypted: 'encrypted',
    reasonDamagedArchive: 'damaged archive',
    reasonNeedsMoreMemory: 'needs more memory than a 256 MiB image may'
  },

  ja: {
    pageTitle: 'd88extract（ブラウザ版）',
    languageGroup: '言語',
    intro: 'D88 形式のフロッピーディスクイメージから、ゲームのプログラムディスクとデータディスクにある 11\u00a0個の' +
           'ファイルを取り出します。両方のディスクが入ったイメージ\u00a01\u00a0つでも、ディスクごとのイメージをまとめて選んでも、' +
           'それらを収めたアーカイブ（ZIP、LZH、RAR、7z、tar、gz）をそのまま選んでも、ベタイメージ（.2d）でも、' +
           'それらの入ったフォルダごとでもかまいません。イメージがこのコンピュータの外に送られることはありません。' +
           'd88extract はこのページの中で動きます。',
    chooseImages: 'D88 イメージを選ぶ',
    chooseFolder: 'フォルダを選ぶ',
    dropHint: 'または、ここにドロップしてください。1\u00a0つでも複数でも、アーカイブやフォルダでもかまいません。' +
              'フォルダは中にあるものがすべて読まれます。',
    setHint: '追加したイメージはセットに加わり、同じディスクのダンプは 1\u00a0つにまとめられます。',
    dropLine: '{hint}{set} {button}',
    startOver: '最初からやり直す',
    results: '結果',
    messagesHeading: 'メッセージ',
    disksHeading: 'ディスク',
    filesHeading: 'ファイル',
    sourcesHeading: '複数のイメージから集めたセクタ',
    sourcesIntro: '複数のイメージに入っていたファイルです。どれもセクタごとに最も良いコピーから組み立てており、' +
                  'それぞれのセクタをどのイメージから取ったかをここに示します。',
    mapsHeading: 'ディスクのセクタマップ',
    mapsIntro: '認識したディスクごとに、1\u00a0セクタを 1\u00a0マスで描いています。横はシリンダ（左から右へ）、縦は 2\u00a0つのヘッドの' +
               'セクタ R1〜R16（上から下へ）です。各ヘッドの R16 の下には、そのトラックにあるほかのもの（ほかの ID や、' +
               '同じ ID の 2\u00a0つ目のコピー。それぞれの状態で表示）が並びます。ファイルのセクタは枠で囲んであります。' +
               'セクタにマウスを合わせるかタップするか、マップにフォーカスを移して（Tab）矢印キーで動かすと、' +
               'その内容がマップの下に表示されます。',
    columnImage: 'イメージ',
    columnDisk: 'ディスク',
    columnName: '名前',
    columnMedia: 'メディア',
    columnKind: '認識結果',
    columnFile: 'ファイル',
    columnLength: 'バイト数',
    columnState: '状態',
    columnDownload: 'ダウンロード',
    columnSectors: 'セクタ',
    legendGood: '正常',
    legendDeleted: '削除（削除データマーク付き）',
    legendMarked: '不良（読み取り不良：CRC エラー、その他のエラー状態、または内容の異なる 2\u00a0つのコピー）',
    legendShort: '不足（本来のサイズより短く格納されている）',
    legendMissing: '欠落（トラック上にない）',
    legendExtra: '余分（2D のレイアウトではこのトラックにない ID）',
    listingLink: 'JSON 形式の一覧',
    listingLine: '{link}（{command} がこれらのイメージについて出力する内容）',

    listTwo: '{first}、{last}',
    listMore: '{first}、{next}',
    listLast: '{first}、{last}',
    sentenceGap: '',

    loading: 'd88extract を読み込んでいます…',
    ready: '準備ができました。イメージ（1\u00a0つでも複数でも）、それらのアーカイブ、またはフォルダを選んでください。',
    setEmpty: 'セットは空です。イメージ（1\u00a0つでも複数でも）、それらのアーカイブ、またはフォルダを選んでください。',
    stillStarting: 'd88extract はまだ起動中です。少し待ってから、もう一度試してください。',
    emptyFolderChosen: '選んだフォルダにはファイルがなく、読み込むものがありません。',
    reading: '{what} を読み込んでいます…',
    folderDescribed: 'フォルダ {names}（ファイル\u00a0{count}\u00a0個）',
    foldersDescribed: '{names}（ファイル\u00a0{count}\u00a0個）',
    readFailed: '{what} を読み込めませんでした：{why}',
    showFailed: '取り出しが予期せず止まりました（{why}）。ページを再読み込みして、もう一度試してください。',
    listFailed: 'd88extract は {images} の一覧を作れませんでした。',
    listFailedWhy: 'd88extract は {images} の一覧を作れませんでした：{why}',
    noWorkers: 'このブラウザでは d88extract を実行できません。d88extract の実行に必要な Web Worker がありません。' +
               'このページを最新の Firefox、Chrome、Edge で開いてください。',
    noWasm: 'このブラウザでは d88extract を実行できません。d88extract を動かす WebAssembly がオフになっているか、' +
            'ありません。WebAssembly をオンにするか（設定や管理者のポリシーでオフにされている場合があります）、' +
            'このページを最新の Firefox、Chrome、Edge で開いてください。',
    workerFromFile: 'd88extract を起動できません。ファイルとして開いたページでは、ブラウザが d88extract のワーカー' +
                    '（{script}）を起動しません。代わりに、ディスクから開いても動く 1 ファイル版のページ ' +
                    'd88extract.html を開くか、このフォルダを Web サーバで配信してください（make web-serve）。',
    workerRefused: 'd88extract を起動できません。ブラウザがワーカーの起動を拒否しました（{why}）。設定やポリシーで' +
                   'ワーカーが禁止されている可能性があります。このページを最新の Firefox、Chrome、Edge で開いて' +
                   'ください。',
    workerFailed: 'ワーカー内でエラーが発生しました',
    workerMissing: 'ワーカー {script} を読み込めませんでした',
    toolStopped: 'd88extract が停止しました（{why}）。ページを再読み込みして、イメージを選び直してください。',
    toolDidNotStart: 'd88extract を起動できませんでした（{why}）。ページを再読み込みしてください。それでも同じ表示に' +
                     'なる場合は、ブラウザかポリシーによって WebAssembly またはワーカーが禁止されている可能性があり' +
                     'ます。このページを最新の Firefox、Chrome、Edge で開いてください。',

    progressStarting: 'ファイル\u00a0{count}\u00a0個の処理を始めています…',
    progressListing: 'ファイルを調べています',
    progressExtracting: '取り出しています',
    progressNote: '{phase}：{count}\u00a0個中 {read}\u00a0個を読み込み、ディスクを認識したもの {found}\u00a0個{last}。',
    progressLast: '（直前に読み込んだファイル：{name}）',

    readyFiles: 'ダウンロードできるファイルは {count}\u00a0個です',
    verdictComplete: {1: '{ready}。ファイルは完全です。', other: '{ready}。すべて完全です。'},
    verdictPlain: '{ready}。',
    completeCount: {0: '完全なものはなく', other: '完全なのは {count}\u00a0個で'},
    verdictShort: '{ready}。そのうち{complete}、{count}\u00a0個が不完全です。{list}。欠けている部分はゼロで書き込みました。',
    shortSeparator: '。',
    shortFile: '{name} は {lack}が欠けています',
    lackWith: '{sectors}（{bytes}）',
    lackPart: '{sectors} の一部',
    lackMore: 'ほか\u00a0{count}\u00a0セクタ',
    anotherDump: '同じディスクの別のダンプをセットに加えると、そのダンプにある正常なセクタで補われます。',
    stillMissing: {1: '{kind}ディスクのファイル {list} は、セットのどのイメージにも入っていません。',
                   other: '{kind}ディスクのファイル\u00a0{count}\u00a0個（{list}）は、セットのどのイメージにも入っていません。'},
    markedFiles: '{count}\u00a0個のファイルに、イメージで読み取り不良とされたセクタがあります：{list}。そのまま書き込んだ' +
                 'ので、そのディスクのより良いダンプを探す価値があるかもしれません。',
    markedFile: '{name}（不良セクタ\u00a0{count}\u00a0個）',
    combined: '複数のダンプから、セクタごとに最も良いコピーを使って組み立てたファイル：{list}。',
    combinedSeparator: '、',
    combinedFile: '{name}（{images} から）',
    found: '{found}が見つかりました。',
    foundIn: '{name} に{found}が見つかりました。',
    foundKind: {1: '{kind}ディスク（{places}）', other: '{kind}ディスク\u00a0{count}\u00a0枚（{places}）'},
    foundFirst: '最初は {place}',
    diskOf: '{name} のディスク\u00a0{disk}',
    diskAlone: 'ディスク\u00a0{disk}',
    kindProgram: 'プログラム',
    kindData: 'データ',
    diskKind: '{kind}ディスク',
    seeWarnings: '下のメッセージにある警告を確認してください。',
    quietFiles: 'フォルダ内のファイル\u00a0{count}\u00a0個には、プログラムディスクもデータディスクも入っていません。',
    quietOtherFiles: 'フォルダ内のほかのファイル\u00a0{count}\u00a0個には、プログラムディスクもデータディスクも入っていません。',
    folderHoldsNothing: 'フォルダにはファイルがありません。',
    nothingExtracted: '何も取り出しませんでした。',
    notGiven: 'ブラウザが {paths} を渡さなかったため、読み込んでいません。',
    imageUnreadable: '{name} を読み込めませんでした：{reason}。',
    imageEmpty: '{name} は空のファイルなので、D88 イメージではありません。',
    imageTooShort: '{name} は D88 イメージではありません。{count}\u00a0バイトしかなく、どのディスクも先頭に持つ 688\u00a0バイトの' +
                   'ヘッダより短いためです。',
    imageHoldsNeither: '{name} にはプログラムディスクもデータディスクも入っていません。ディスクが {count}\u00a0枚' +
                       '見つかりましたが、どれも認識できませんでした（D88 イメージでないファイルも、このように' +
                       '読まれます）。',

    kindNeither: 'なし',
    neitherImages: 'プログラムディスクもデータディスクも入っていないイメージ\u00a0{count}\u00a0個',
    neitherDisks: 'その中のディスク\u00a0{count}\u00a0枚',
    neitherLine: '{images}（{disks}を表示）',
    fileComplete: '完全',
    fileMissingBytes: '{count}\u00a0バイト欠落',
    fileMarked: '{state}、不良セクタ\u00a0{count}\u00a0個',
    notWritten: '書き込まれていません',
    downloadZip: 'すべてのファイル（{count}\u00a0個）を {name} としてダウンロード',
    warnings: '警告',
    sourceSectors: '{count}\u00a0セクタ：{sectors}',
    sourceMarked: '（不良）',
    sourceMissing: '（欠落）',
    sourceZeros: '{count}\u00a0バイト、ゼロで書き込み',
    markedSector: '{id}（{why}）',
    markedSeparator: '、',

    mapHeading: '{name} のディスク\u00a0{disk}：{kind}ディスク',
    mapLabel: '{where} のセクタ',
    mapKeys: '{label}（矢印キーでセクタからセクタへ移動できます）',
    mapWhere: '{name} のディスク\u00a0{disk}',
    bestHeading: '複数のイメージに入っていた{kind}ディスクのファイルの、最も良いコピー',
    bestLabel: '{kind}ディスクのファイルの最も良いコピー',
    bestFrom: '{name} のディスク\u00a0{disk} から',
    bestNowhere: 'どのイメージにもない',
    mapHint: 'セクタにマウスを合わせるかタップするか、マップにフォーカスを移して矢印キーを使うと、その内容が' +
             'ここに表示されます。',
    mapRun: '{name}：{first}〜{last}',
    mapRunOne: '{name}：{first}',
    sectorDetails: '{id}（トラック\u00a0{track}、{where}）：{state}{copy} / ステータス\u00a0{status}{deleted} / {bytes} / {file}',
    sectorMissing: '{id}（トラック\u00a0{track}、{where}）：欠落（トラックにこのセクタはない） / {file}',
    bestMissing: '{id}（トラック\u00a0{track}）：どのイメージにもない / {file}',
    sectorCopy: '、この ID の 2\u00a0つ目のコピー（検索で見つかるのは 1\u00a0つ目）',
    sectorDeletedMark: '、削除マーク {mark}',
    sectorBytes: '{count}\u00a0バイト',
    sectorOfFile: '{name} の {count}\u00a0セクタ中 {sector}\u00a0番目',
    sectorNoFile: 'どのファイルにも属さない',
    stateWhy: '{state}（{why}）',
    whySeparator: '、',
    stateGood: '正常',
    stateDeleted: '削除',
    stateMarked: '不良',
    stateShort: '不足',
    stateExtra: '余分',
    statusDeleted: '削除データ',
    statusIdCrc: 'ID の CRC エラー',
    statusDataCrc: 'データの CRC エラー',
    statusNoAddress: 'アドレスマークなし',
    statusNoData: 'データマークなし',
    statusByte: 'ステータス\u00a0{status}',
    copiesDiffer: '二重に記録され内容が違う',
    storedShort: '{size}\u00a0バイト中 {stored}\u00a0バイトのみ格納',
    cutOff: 'イメージの終わりで途切れている',
    extraId: '2D のレイアウトではこのトラックにない ID',

    reasonMemberTooLarge: '256\u00a0MiB を超えています',
    reasonArchiveExhausted: '展開すると 1\u00a0GiB を超えます',
    reasonTooDeep: 'アーカイブの中のアーカイブの中のアーカイブです',
    reasonNoSuchMember: 'アーカイブにそのメンバーはありません',
    reasonFolderLoop: '上のフォルダへ戻るリンクです',
    reasonFolderTooLarge: '同時に開いているフォルダの名前が多すぎます（262,144\u00a0個、または 4\u00a0MiB）',
    reasonFolderSeen: '読み込み済みのフォルダです',
    reasonFolderTooMany: '1\u00a0回にたどるフォルダが多すぎます（65,536\u00a0個、またはパスで 4\u00a0MiB）',
    reasonPassedOver: '取り出すものがありません',
    reasonNotRegularFile: '通常のファイルではありません',
    reasonSymbolicLink: 'シンボリックリンクです',
    reasonHardLink: 'ハードリンクです',
    reasonDevice: 'デバイスです',
    reasonFifo: 'FIFO です',
    reasonEarlierVolume: '前の分割ボリュームから始まっています',
    reasonLaterVolume: '後の分割ボリュームに続いています',
    reasonEncrypted: '暗号化されています',
    reasonDamagedArchive: 'アーカイブが壊れています',
    reasonNeedsMoreMemory: '256\u00a0MiB のイメージに許されるより多くのメモリが要ります'
  }
};
