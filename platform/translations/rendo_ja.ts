<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>rendo-export</name>
    <message>
        <source>pending</source>
        <translation>未処理</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失敗</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>スキップ</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>中止</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Company</source>
        <translation>会社名</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>結果</translation>
    </message>
    <message>
        <source>File / message</source>
        <translation>ファイル / メッセージ</translation>
    </message>
    <message>
        <source>%1 (see rendo-export --help)</source>
        <translation>%1（rendo-export --help を参照）</translation>
    </message>
    <message>
        <source>cannot read the password file %1</source>
        <translation>パスワードファイル %1 を読めません</translation>
    </message>
    <message>
        <source>the password file %1 has no line within its first %2 bytes</source>
        <translation>パスワードファイル %1 の先頭 %2 バイトに行がありません</translation>
    </message>
    <message>
        <source>the password file %1 holds a NUL byte in its first line</source>
        <translation>パスワードファイル %1 の1行目に NUL バイトがあります</translation>
    </message>
    <message>
        <source>cannot write the report file %1: %2</source>
        <translation>レポートファイル %1 に書き込めません: %2</translation>
    </message>
    <message>
        <source>cannot create the output folder %1: %2</source>
        <translation>出力フォルダ %1 を作成できません: %2</translation>
    </message>
    <message>
        <source>cannot create the output folder %1</source>
        <translation>出力フォルダ %1 を作成できません</translation>
    </message>
    <message>
        <source>
stopping after the data set being exported ...
</source>
        <translation>
処理中のデータを終えてから止まります ...
</translation>
    </message>
    <message>
        <source>data list number %1: no corporate data set of this number passes the selection</source>
        <translation>データ一覧の番号 %1: この番号の法人・医療法人のデータで条件に合うものはありません</translation>
    </message>
    <message>
        <source>no data set of the data list matches the selection: nothing was exported</source>
        <translation>データ一覧に条件に合うデータがありません。何も書き出していません</translation>
    </message>
    <message>
        <source>%1 of %2 data sets written</source>
        <translation>%2 件中 %1 件のデータを書き出しました</translation>
    </message>
    <message>
        <source> (%1 with a warning)</source>
        <translation>（うち警告 %1 件）</translation>
    </message>
    <message>
        <source>; the batch was interrupted</source>
        <translation>。一括処理は中断されました</translation>
    </message>
    <message>
        <source>; the connection to the database was lost</source>
        <translation>。データベースとの接続が切れました</translation>
    </message>
    <message>
        <source>; the report is incomplete</source>
        <translation>。レポートは不完全です</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 には値が必要です</translation>
    </message>
    <message>
        <source>--operator takes the operator&apos;s code, a positive whole number</source>
        <translation>--operator にはオペレータのコード（正の整数）を指定してください</translation>
    </message>
    <message>
        <source>--jobs takes a number from 1 to 64</source>
        <translation>--jobs には 1 から 64 までの数を指定してください</translation>
    </message>
    <message>
        <source>%1 takes a positive number</source>
        <translation>%1 には正の数を指定してください</translation>
    </message>
    <message>
        <source>--numbers takes positive numbers separated by commas</source>
        <translation>--numbers にはコンマで区切った正の数を指定してください</translation>
    </message>
    <message>
        <source>--kind takes corporation or medical</source>
        <translation>--kind には corporation または medical を指定してください</translation>
    </message>
    <message>
        <source>--period takes full or half</source>
        <translation>--period には full または half を指定してください</translation>
    </message>
    <message>
        <source>--tax takes own, inclusive or exclusive</source>
        <translation>--tax には own, inclusive, exclusive のいずれかを指定してください</translation>
    </message>
    <message>
        <source>the password is never taken from the command line: use RENDO_PASSWORD, --password-file or the prompt</source>
        <translation>パスワードはコマンドラインからは受け付けません。RENDO_PASSWORD、--password-file または端末での入力を使ってください</translation>
    </message>
    <message>
        <source>unknown argument: %1</source>
        <translation>不明な引数です: %1</translation>
    </message>
    <message>
        <source>--operator is needed</source>
        <translation>--operator が必要です</translation>
    </message>
    <message>
        <source>--batch takes --output-dir and filters, not --data, --number or --output</source>
        <translation>--batch には --output-dir と条件を指定します。--data, --number, --output は指定できません</translation>
    </message>
    <message>
        <source>--batch needs --output-dir</source>
        <translation>--batch には --output-dir が必要です</translation>
    </message>
    <message>
        <source>--all takes no other filter</source>
        <translation>--all は他の条件と一緒に指定できません</translation>
    </message>
    <message>
        <source>one of --data and --number is needed</source>
        <translation>--data と --number のどちらか一方が必要です</translation>
    </message>
    <message>
        <source>--output is needed</source>
        <translation>--output が必要です</translation>
    </message>
    <message>
        <source>no password: set RENDO_PASSWORD, give --password-file or run on a terminal</source>
        <translation>パスワードがありません。RENDO_PASSWORD を設定するか、--password-file を指定するか、端末で実行してください</translation>
    </message>
    <message>
        <source>cannot make PDFs: %1</source>
        <translation>PDF を作成できません: %1</translation>
    </message>
    <message>
        <source>
stopping: a build under way is finished, the data set released ...
</source>
        <translation>
中止します。作成中のファイルを作り終え、データを解放します ...
</translation>
    </message>
    <message>
        <source>data list number %1: the data list could not be read: %2</source>
        <translation>データ一覧の番号 %1: データ一覧を読めませんでした: %2</translation>
    </message>
    <message>
        <source>data list number %1: no row of the data list has this number</source>
        <translation>データ一覧の番号 %1: この番号の行はデータ一覧にありません</translation>
    </message>
    <message>
        <source>data list number %1: a free row (%2), no data set</source>
        <translation>データ一覧の番号 %1: 空き行（%2）で、データがありません</translation>
    </message>
    <message>
        <source>%1 elapsed</source>
        <translation>経過 %1</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>残り %1</translation>
    </message>
    <message>
        <source>cannot write the overview file %1: %2</source>
        <translation>一覧ファイル %1 に書き込めません: %2</translation>
    </message>
    <message>
        <source>; the overview is incomplete</source>
        <translation>。一覧ファイルは不完全です</translation>
    </message>
    <message>
        <source>--output-dir, --report, --overview, --pdf, --jobs, --all and the filters belong to --batch (one file&apos;s PDF: rendo-inspect --pdf)</source>
        <translation>--output-dir, --report, --overview, --pdf, --jobs, --all と条件は --batch で使います（1つのファイルの PDF は rendo-inspect --pdf）</translation>
    </message>
    <message>
        <source>the combined PDF %1 was not made: the batch was interrupted</source>
        <translation>まとめた PDF %1 は作りませんでした: 一括処理が中断されました</translation>
    </message>
    <message>
        <source>the combined PDF %1 was not made: no file was written</source>
        <translation>まとめた PDF %1 は作りませんでした: 書き出したファイルがありません</translation>
    </message>
    <message>
        <source>cannot write the combined PDF %1: %2</source>
        <translation>まとめた PDF %1 に書き込めません: %2</translation>
    </message>
    <message>
        <source>combined PDF of %1 files: %2</source>
        <translation>%1 件のファイルをまとめた PDF: %2</translation>
    </message>
    <message>
        <source>--statements belongs to --pdf or --pdf-combined</source>
        <translation>--statements は --pdf または --pdf-combined とともに使います</translation>
    </message>
    <message>
        <source>--pdf-combined and --statements belong to --batch (one file&apos;s PDF: rendo-inspect --pdf)</source>
        <translation>--pdf-combined と --statements は --batch で使います（1つのファイルの PDF は rendo-inspect --pdf）</translation>
    </message>
    <message>
        <source>usage: rendo-export --operator CODE (--data FOLDER | --number N) --output FILE
                    [--server] [--period full|half] [--tax own|inclusive|exclusive]
                    [--password-file FILE]
       rendo-export --operator CODE --batch --output-dir DIR [--report FILE] [--pdf]
                    [--overview FILE.csv]
                    [--pdf-combined FILE] [--statements LIST]
                    [--all | --kind corporation|medical --year N --company TEXT --code PREFIX
                     --numbers N,N,...] [--jobs N] [--server] [--period ...] [--tax ...]
                    [--password-file FILE]

Logs on as the operator, connects the data set in FOLDER (or of the data list&apos;s number N, the
number the data selection dialog shows) and marks it in use, checks the operator&apos;s authority and
the data version, writes the linkage file FILE for the corporate-tax product and releases the
data set again. The installation is found through CORVIX_ROOT (or the real locations); --server
logs on in client/server mode (default: stand-alone).
  --period  full: the whole fiscal year (default); half: the first half (a data set whose books
            start during the year always takes the full year)
  --tax     own: the data set&apos;s own setting (default); inclusive or exclusive amounts
The password comes from the first line of --password-file, else from RENDO_PASSWORD, else from a
prompt on the terminal; never from the command line. Messages are printed on standard error; the
path of the written file on standard output. Ctrl-C or SIGTERM stop at the next safe point (a build
under way is finished); the data set and the logon are always released. Exit status: 0 written,
1 refused, failed or stopped by a signal, 3 stopped with an information (the file was not
written), 2 wrong usage.

--batch logs on once and exports every corporation and medical corporation of the data list (the
system data place) that passes the filters, one after the other, into DIR (created when missing):
  --all              every one (the default without filters)
  --kind KIND        corporation (法人) or medical (医療法人)
  --year N           the fiscal year (期) N
  --company TEXT     the company name contains TEXT (full- and half-width alike)
  --code PREFIX      the data code starts with PREFIX (full- and half-width alike, letter case
                     ignored)
  --numbers N,N,...  these data-list numbers
  --report FILE      one JSON object per data set and line: number, folder, data_code, company,
                     fiscal_year, kind (法人, 医療法人), period_start, period_end (YYYY-MM-DD),
                     status (ok, warning, failed, skipped, stopped), file, pdf, reason, messages,
                     warnings (warning: written, the equity assignments not stored back)
  --overview FILE    one CSV row per data set (UTF-8 with BOM, a header row): number, data code,
                     company, kind, fiscal year, period, status, reason, file and the key figures
                     of the written file (売上高 ... 純資産合計; blank without a file)
  --pdf              also the statements as a PDF beside each file (&lt;name&gt;.pdf, A4); a data set
                     whose PDF cannot be made counts as failed (its file stays)
  --pdf-combined FILE  the statements of every written file in one PDF, in the list&apos;s order,
                     its first page listing them with the page each starts on
  --statements LIST  the PDFs hold only these tables, a comma list of: info (the file&apos;s
                     envelope), bs, pl, cost, equity, notes, appropriation (the medical
                     corporation&apos;s)
  --jobs N           N data sets at a time (default: the number of cores, at most 4; 4 with
                     --server), each on connections of its own; files are named, reported and
                     summed up in the list&apos;s order all the same, and Ctrl-C lets every data set
                     at hand finish
Each file is named &lt;data code&gt;_&lt;company&gt;_&lt;year&gt;期.xml; an existing file is never replaced (-2, -3,
... are added). A data set in use or locked by someone else is skipped with the state message; one
that fails is reported and the batch goes on; each box on standard error starts with the data
set&apos;s number and company ([31 株式会社青葉運輸]). On a terminal a progress line (data sets done, the
company just done, time taken and left) is drawn on standard error; at the end a summary table is
printed on standard output. Ctrl-C or SIGTERM finish the data set being exported, then stop; the
rest is reported as stopped. Exit status: 0 when every selected
data set was written, 1 otherwise (also when nothing was selected, the batch was stopped, the
connection was lost or the report or overview could not be written), 2 wrong usage.
</source>
        <translation>使い方: rendo-export --operator CODE (--data FOLDER | --number N) --output FILE
                    [--server] [--period full|half] [--tax own|inclusive|exclusive]
                    [--password-file FILE]
       rendo-export --operator CODE --batch --output-dir DIR [--report FILE] [--pdf]
                    [--overview FILE.csv]
                    [--pdf-combined FILE] [--statements LIST]
                    [--all | --kind corporation|medical --year N --company TEXT --code PREFIX
                     --numbers N,N,...] [--jobs N] [--server] [--period ...] [--tax ...]
                    [--password-file FILE]

オペレータ CODE でログインし、フォルダ FOLDER のデータ（または --number N: データ選択画面が示す
データ一覧の番号 N のデータ）に接続して使用中にし、オペレータの権限とデータバージョンを確かめて、
法人税申告ソフト向けの中間ファイル FILE を書き出し、データを解放します。インストール先は
CORVIX_ROOT（なければ本来の場所）から探します。--server はクライアント/サーバー方式でログインします
（既定はスタンドアロン）。
  --period  full: 事業年度の全期間（既定）、half: 上半期（期中開始のデータは常に全期間）
  --tax     own: データの設定どおり（既定）、inclusive: 税込、exclusive: 税抜
パスワードは --password-file の1行目、なければ環境変数 RENDO_PASSWORD、なければ端末での入力から
取ります。コマンドラインからは取りません。メッセージは標準エラー出力に、書き出したファイルの
パスは標準出力に出ます。Ctrl-C または SIGTERM で次の安全な時点で止まります（作成中のファイルは
作り終えます）。データとログインは必ず解放されます。終了ステータス: 0 書き出した、
1 拒否・失敗・シグナルによる中止、3 情報メッセージで中止（ファイルは書き出されていない）、
2 使い方の誤り。

--batch は一度ログインし、データ一覧（システムデータの保存場所）の法人と医療法人のうち条件に合う
ものを順に DIR（なければ作成）へ書き出します:
  --all              すべて（条件がないときの既定）
  --kind KIND        corporation（法人）または medical（医療法人）
  --year N           期 N
  --company TEXT     会社名に TEXT を含む（全角・半角を区別しない）
  --code PREFIX      データコードが PREFIX で始まる（全角・半角、英字の大小を区別しない）
  --numbers N,N,...  これらのデータ一覧の番号
  --report FILE      データごとに1行の JSON: number, folder, data_code, company,
                     fiscal_year, kind (法人, 医療法人), period_start, period_end (YYYY-MM-DD),
                     status (ok, warning, failed, skipped, stopped), file, pdf, reason, messages,
                     warnings（warning: 書き出したが、株主資本等変動計算書の振り分けを保存
                     できなかった）
  --overview FILE    データごとに1行の CSV（BOM 付き UTF-8、見出し行あり）: 番号、データコード、
                     会社名、区分、期、期間、結果、理由、ファイルと、書き出したファイルの主な金額
                     （売上高 ... 純資産合計。ファイルがなければ空欄）
  --pdf              各ファイルの横に決算書の PDF（&lt;名前&gt;.pdf、A4）も作る。PDF を作れなかった
                     データは失敗とする（ファイルは残る）
  --pdf-combined FILE  書き出したすべてのファイルの決算書を1つの PDF に、データ一覧の順でまとめる。
                     先頭ページに各ファイルとその開始ページを載せる
  --statements LIST  PDF に入れる表だけをカンマ区切りで指定する: info（ファイルの送り状）, bs, pl,
                     cost, equity, notes, appropriation（医療法人のもの）
  --jobs N           同時に N 件（既定: コア数、最大 4。--server のときは 4）、それぞれ専用の接続で
                     処理する。ファイル名・レポート・集計はデータ一覧の順のまま。Ctrl-C のときは
                     処理中のデータをすべて終えてから止まる
ファイル名は &lt;データコード&gt;_&lt;会社名&gt;_&lt;期&gt;期.xml です。既存のファイルは置き換えません（-2, -3, ...
を付けます）。他の人が使用中またはロック中のデータは状態のメッセージとともにスキップし、失敗した
データは報告して続けます。標準エラー出力のメッセージにはデータの番号と会社名を前に付けます
（[31 株式会社青葉運輸]）。端末では標準エラー出力に進行状況の行（済んだ件数、済んだ会社、経過時間と
残り時間）を表示し、最後に標準出力へ一覧表を出します。Ctrl-C または SIGTERM で処理中のデータを終えて
から止まり、残りは中止として報告します。終了ステータス: 0 選んだデータをすべて書き出した、
1 それ以外（対象がない、中止した、接続が切れた、レポートまたは一覧ファイルを書けなかった場合を含む）、
2 使い方の誤り。
</translation>
    </message>
</context>
<context>
    <name>rendo-inspect</name>
    <message>
        <source>unknown option %1</source>
        <translation>不明なオプションです: %1</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>%1 を読めません: %2</translation>
    </message>
    <message>
        <source>%1 is larger than %2 MB: not read (a linkage file is far smaller)</source>
        <translation>%1 は %2 MB を超えているため読みません（中間ファイルはずっと小さいものです）</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 に書き込めません: %2</translation>
    </message>
    <message>
        <source>usage: rendo-inspect --diff [--html | --json] OLD NEW
       rendo-inspect --diff [--html | --json] OLD_DIR NEW_DIR
Compares two linkage files statement by statement and item by item: the envelope fields that
differ, every amount changed (old, new, difference), the items added and removed, and a verdict per
statement. Given two folders (two batches&apos; output), it takes in each the newest *.xml file of each
data code (the part of the name before the first &quot;_&quot;) and prints one line per client: 一致,
変更あり with the key figures&apos; differences (else the statements that differ), 前回のみ or 今回のみ.
  --html   print one HTML page instead of text tables
  --json   print one JSON object, for scripts
Exit status: 0 equal, 1 different (or a client on one side only), 2 wrong usage or a file or
folder that cannot be read.
</source>
        <translation>使い方: rendo-inspect --diff [--html | --json] OLD NEW
       rendo-inspect --diff [--html | --json] OLD_DIR NEW_DIR
2つの中間ファイルを決算書ごと・項目ごとに比べます: 異なる送り状の項目、変わった金額（前回、今回、
差額）、追加・削除された項目、決算書ごとの判定を示します。2つのフォルダ（2回の一括処理の出力）を
指定すると、それぞれでデータコード（名前の最初の「_」より前）ごとに最も新しい *.xml ファイルを取り、
顧問先ごとに1行を出力します: 一致、変更あり（主な金額の差。なければ異なる決算書）、前回のみ、今回のみ。
  --html   テキストの表の代わりに1つの HTML ページを出力する
  --json   スクリプト向けに1つの JSON オブジェクトを出力する
終了ステータス: 0 一致、1 差異あり（片方にしかない顧問先を含む）、2 使い方の誤り、読めないファイル
またはフォルダ。
</translation>
    </message>
    <message>
        <source>%1 is a folder: compare two files or two folders</source>
        <translation>%1 はフォルダです: 2つのファイルか2つのフォルダを比べてください</translation>
    </message>
    <message>
        <source>cannot read the folder %1</source>
        <translation>フォルダを読めません: %1</translation>
    </message>
    <message>
        <source>cannot read %1</source>
        <translation>%1 を読めません</translation>
    </message>
    <message>
        <source>usage: rendo-inspect [--html] FILE
       rendo-inspect --diff [--html | --json] OLD NEW
       rendo-inspect --diff [--html | --json] OLD_DIR NEW_DIR
       rendo-inspect --pdf OUT.pdf [--statements LIST] FILE
       rendo-inspect --pdf-combined OUT.pdf [--statements LIST] FILE...
       rendo-inspect --pdf-font
Checks a linkage file (Shift_JIS XML): its form, and the statements&apos; identities as an accountant
checks them (the balance sheet balances, the profit stages, the cost of sales, the equity and
appropriation rows). Prints its envelope and statements, then the verdict line
(検査の結果: 問題はありません。 / 検査の結果: 問題が N 件あります。).
  --html   print one HTML page instead of text tables
  --diff   compare two linkage files, or two batches&apos; folders client by client (below)
  --pdf    print the envelope and statements into OUT.pdf (below)
  --pdf-combined  print the files into one PDF behind a contents page that lists them with
           the page each starts on
  --statements  with --pdf and --pdf-combined, only these tables, a comma list of: info, bs, pl,
           cost, equity, notes, appropriation
  --pdf-font  print the font family the PDFs are printed in (exit 2 when there is none)
  --help   show this help
Exit status: 0 every check passed, 1 a check failed (faults on standard error),
2 wrong usage or a file that cannot be read.
</source>
        <translation>使い方: rendo-inspect [--html] FILE
       rendo-inspect --diff [--html | --json] OLD NEW
       rendo-inspect --diff [--html | --json] OLD_DIR NEW_DIR
       rendo-inspect --pdf OUT.pdf [--statements LIST] FILE
       rendo-inspect --pdf-combined OUT.pdf [--statements LIST] FILE...
       rendo-inspect --pdf-font
中間ファイル（Shift_JIS の XML）を検査します: 形式と、会計士が確かめる決算書の整合（貸借の一致、
利益の各段階、売上原価、株主資本等変動計算書と利益処分の各行）。送り状と決算書を表示し、最後に
判定の行（検査の結果: 問題はありません。 / 検査の結果: 問題が N 件あります。）を出します。
  --html   テキストの表の代わりに1つの HTML ページを出力する
  --diff   2つの中間ファイル、または2回の一括処理のフォルダを顧問先ごとに比べる（下記）
  --pdf    送り状と決算書を OUT.pdf に印刷する（下記）
  --pdf-combined  ファイルを1つの PDF にまとめて印刷する。先頭の目次ページに各ファイルと
           その開始ページを載せる
  --statements  --pdf と --pdf-combined で印刷する表だけをカンマ区切りで指定する: info, bs, pl,
           cost, equity, notes, appropriation
  --pdf-font  PDF に使うフォントファミリーを表示する（ないときは終了ステータス 2）
  --help   この説明を表示する
終了ステータス: 0 すべての検査に合格、1 検査で問題あり（問題は標準エラー出力）、
2 使い方の誤りまたは読めないファイル。
</translation>
    </message>
    <message>
        <source>--statements names no statement (names: %1)</source>
        <translation>--statements に決算書が指定されていません（指定できる名前: %1）</translation>
    </message>
    <message>
        <source>unknown statement &quot;%1&quot; in --statements (names: %2)</source>
        <translation>--statements の「%1」は知らない決算書です（指定できる名前: %2）</translation>
    </message>
    <message>
        <source>usage: rendo-inspect --pdf OUT.pdf [--statements LIST] FILE
       rendo-inspect --pdf-combined OUT.pdf [--statements LIST] FILE...
Checks a linkage file and prints its envelope and statements into OUT.pdf (A4 portrait, the
Japanese font embedded), one table from a new page with the company, the period and the title on
every page; negative amounts and deductions stand with a triangle (△), the balance sheet with its
total lines. --pdf-combined prints the files one after the other into one PDF whose first page
lists them with the page each starts on.
  --statements LIST  only these tables, a comma list of: info (the file&apos;s envelope), bs, pl,
                     cost, equity, notes, appropriation (the medical corporation&apos;s)
Exit status: 0 written and every check passed, 1 a check failed (faults on standard error; with
--pdf-combined also a file that is not well-formed XML, listed without pages), 2 wrong usage, a
file that cannot be read or a PDF that cannot be written.
</source>
        <translation>使い方: rendo-inspect --pdf OUT.pdf [--statements LIST] FILE
       rendo-inspect --pdf-combined OUT.pdf [--statements LIST] FILE...
中間ファイルを検査し、送り状と決算書を OUT.pdf（A4 縦、日本語フォントを埋め込み）に印刷します。
表ごとに新しいページから始め、各ページに会社名・期間・表題を入れます。マイナスの金額と控除項目には
△を付け、貸借対照表には合計線を引きます。--pdf-combined はファイルを順に1つの PDF に印刷し、
先頭ページに各ファイルとその開始ページを載せます。
  --statements LIST  印刷する表だけをカンマ区切りで指定する: info（ファイルの送り状）, bs, pl,
                     cost, equity, notes, appropriation（医療法人のもの）
終了ステータス: 0 書き出し、すべての検査に合格、1 検査で問題あり（問題は標準エラー出力。
--pdf-combined では XML として読めないファイルも含む。そのファイルはページなしで載る）、
2 使い方の誤り、読めないファイルまたは書き出せない PDF。
</translation>
    </message>
    <message>
        <source>Comparing two files or two folders (--diff):</source>
        <translation>2つのファイルまたは2つのフォルダの比較 (--diff):</translation>
    </message>
    <message>
        <source>Printing into a PDF (--pdf, --pdf-combined):</source>
        <translation>PDF への印刷 (--pdf, --pdf-combined):</translation>
    </message>
</context>
<context>
    <name>rendo-standin</name>
    <message>
        <source>usage: rendo-standin --root DIR [--server] [--host HOST] [--db-user USER] [--db-password PASSWORD]
                     [--iterations N] [--many N]
       rendo-standin --relocate DIR

Creates under DIR (which must be empty or missing) the registry file, AppInfo.ini, the local
settings, the system database with operators and data list, the file-management database and the
demo data sets. --server writes a client/server installation: the local settings choose the server
(HOST, default localhost) and the database files are handed to the server&apos;s user.
--many N writes, instead of the demo data sets, N corporate data sets numbered 1 to N (varied
companies on the demo&apos;s books, every tenth a medical corporation) for batches and their benchmark.
The database password may also come from RENDO_DB_PASSWORD.
--relocate DIR rewrites the paths of an installation copied or moved to DIR (its local settings,
the other settings and information files, the data list, the data places) so that they name DIR
instead of the place it was made in; without it a copy works on the original&apos;s databases.

When done it prints the installation&apos;s folder, then how to log on to it: the operators&apos; codes and
passwords (10 admin, the administrator; 11 hanako; 12 jiro, granted no data set), the data sets
(data list number, data code, kind, company) and the commands that use them.
</source>
        <translation>使い方: rendo-standin --root DIR [--server] [--host HOST] [--db-user USER] [--db-password PASSWORD]
                     [--iterations N] [--many N]
       rendo-standin --relocate DIR

DIR（空か、まだないフォルダ）の下に、レジストリファイル、AppInfo.ini、ローカル設定、オペレータと
データ一覧を持つシステムデータベース、ファイル管理データベースとデモのデータを作ります。
--server はクライアント/サーバー方式のインストールを作ります: ローカル設定がサーバー（HOST、既定は
localhost）を指し、データベースファイルはサーバーのユーザーに渡されます。
--many N はデモのデータの代わりに、番号 1 から N の法人のデータ N 件（デモの帳簿に様々な会社名、
10 件ごとに医療法人）を作ります。一括処理とそのベンチマーク用です。
データベースのパスワードは環境変数 RENDO_DB_PASSWORD からも取ります。
--relocate DIR は DIR にコピーまたは移動したインストールのパス（ローカル設定、その他の設定・情報
ファイル、データ一覧、データの保存場所）を DIR を指すように書き換えます。書き換えないと、コピーは
元のデータベースを使います。

作り終えると、インストール先のフォルダと、そこへのログインの仕方を表示します: オペレータのコードと
パスワード（10 admin 管理者、11 hanako、12 jiro はデータの許可なし）、データ（データ一覧の番号、
データコード、種類、会社名）と、それを使うコマンドです。
</translation>
    </message>
    <message>
        <source>database error %1: %2</source>
        <translation>データベースのエラー %1: %2</translation>
    </message>
    <message>
        <source>Log on with an operator&apos;s code and password (the programs find the installation through CORVIX_ROOT=%1):
</source>
        <translation>オペレータのコードとパスワードでログインします（プログラムは CORVIX_ROOT=%1 でインストール先を見つけます）:
</translation>
    </message>
    <message>
        <source>the administrator: every data set</source>
        <translation>管理者: すべてのデータ</translation>
    </message>
    <message>
        <source>every data set</source>
        <translation>すべてのデータ</translation>
    </message>
    <message>
        <source>granted no data set</source>
        <translation>許可されたデータなし</translation>
    </message>
    <message>
        <source>%1 data sets</source>
        <translation>%1 件のデータ</translation>
    </message>
    <message>
        <source>  operator %1  %2  password %3  %4
</source>
        <translation>  オペレータ %1  %2  パスワード %3  %4
</translation>
    </message>
    <message>
        <source>Data sets (data list number, data code, kind, company):
</source>
        <translation>データ（データ一覧の番号、データコード、種類、会社名）:
</translation>
    </message>
    <message>
        <source>For example, the wizard and an export of one data set, and of all:
</source>
        <translation>例: ウィザード、1件のデータの書き出し、全件の書き出し:
</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 には値が必要です</translation>
    </message>
    <message>
        <source>%1 needs a positive number</source>
        <translation>%1 には正の数を指定してください</translation>
    </message>
    <message>
        <source>unknown argument: %1</source>
        <translation>不明な引数です: %1</translation>
    </message>
    <message>
        <source>--relocate takes no --root</source>
        <translation>--relocate と --root は一緒に指定できません</translation>
    </message>
    <message>
        <source>%1: the paths already name this installation</source>
        <translation>%1: パスはすでにこのインストール先を指しています</translation>
    </message>
    <message>
        <source>%1: moved from %2 (%3 settings, %4 database rows)</source>
        <translation>%1: %2 から移しました（設定 %3 件、データベースの行 %4 件）</translation>
    </message>
</context>
</TS>
